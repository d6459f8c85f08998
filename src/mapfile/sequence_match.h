// The longest common subsequence of two sequences of numbers, for comparing
// and merging the ordered areas of map files (map_diff.h, map_merge.h).
// Myers' O(ND) algorithm in its linear-space form, after the common start and
// end are taken off, so memory stays linear in the length of the sequences
// and time follows the number of differences. Its work is bounded: a part
// that would take more than the bound is given no common elements, which is
// still a correct (if longer) account of the differences, so a hostile pair
// of sequences costs no more than a bounded amount of time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace navareo {

// One element of a kept in b: a[first] == b[second].
using matched_pair = std::pair<std::size_t, std::size_t>;

// The matched pairs of a longest common subsequence of a and b, in
// increasing order of both indices. work_bound: the most steps of the search
// (the default bounds a comparison of two million elements to well under a
// second).
std::vector<matched_pair> common_subsequence(std::span<const std::uint32_t> a,
                                             std::span<const std::uint32_t> b,
                                             std::uint64_t work_bound = std::uint64_t{1} << 27);

}  // namespace navareo
