// The longest common subsequence of two sequences of numbers, for comparing
// and merging the ordered areas of map files (map_diff.h, map_merge.h).
// Myers' O(ND) algorithm in its linear-space form, after the common start and
// end are taken off, so memory stays linear in the length of the sequences
// and time follows the number of differences. Its work is bounded by a
// multiple of the sequences' length: past that, the elements that occur once
// in each sequence are matched in the longest order they share (patience
// diff) and the stretches between them are matched again the same way. That
// is still a correct (if perhaps longer) account of the differences, and a
// hostile pair of sequences costs time near-linear in their length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace navareo {

// One element of a kept in b: a[first] == b[second].
using matched_pair = std::pair<std::size_t, std::size_t>;

// The matched pairs of a common subsequence of a and b, in increasing order
// of both indices: a longest one whenever the differences are few enough for
// the exact search.
std::vector<matched_pair> common_subsequence(std::span<const std::uint32_t> a,
                                             std::span<const std::uint32_t> b);

}  // namespace navareo
