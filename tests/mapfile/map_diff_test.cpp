/*
 * Checks the readable lines that describe how two maps differ and, separately, the search for a
 * common subsequence. The map cases each edit a fresh copy of one sample town, compare it with the
 * untouched town and expect exact lines. The search is held against a simple reference table on
 * short random inputs, and against properties of a correct matching on long ones. The random
 * generators have fixed seeds, so a failing round can be repeated.
 */
#include "mapfile/map_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "map_parts_fixture.h"
#include "mapfile/sequence_match.h"

namespace navareo {
namespace {

using testing::map_builder;
using testing::parts_of;
using testing::small_town;

// Returns a reference into the records, so it must not be kept across an insertion or removal. An
// area of that name must exist, because the search result is dereferenced directly.
nav_record& area(map_builder& m, const std::string& name) {
  return *std::find_if(m.records.begin(), m.records.end(),
                       [&](const nav_record& r) { return r.name == name; });
}

// The target index counts positions after the removal: from 5 to 1 puts the sixth area in second
// place, and an index equal to the remaining count appends it.
void move_area(map_builder& m, std::size_t from, std::size_t to) {
  const nav_record r = m.records[from];
  m.records.erase(m.records.begin() + static_cast<std::ptrdiff_t>(from));
  m.records.insert(m.records.begin() + static_cast<std::ptrdiff_t>(to), r);
}

TEST(map_diff, lines_for_each_kind_of_change) {
  struct case_ {
    const char* what;
    std::function<void(map_builder&)> edit;
    std::vector<std::string> lines;
  };
  // Row numbers in the lines start at 1, and a changed area shows its old and new row. Docks,
  // moved from row 6 to row 2, passes four areas, but the line names just University, which it
  // overlaps. The other data runs from the end of the 28-byte header to 263,376, which is 263,348
  // bytes; a difference from 262,172 to that end is 1,204 bytes. Four more route bytes differ
  // exactly where the shorter data stopped.
  const case_ cases[] = {
      {"same", [](map_builder&) {}, {}},
      {"changed",
       [](map_builder& m) {
         area(m, "University").left = 150;
         area(m, "University").width = 50;
       },
       {"~ row 5 → 5  University: left 156 → 150, width 44 → 50"}},
      {"added",
       [](map_builder& m) {
         m.records.insert(m.records.begin() + 2, {10, 10, 5, 5, 13, "Pier"});
       },
       {"+ row 3  Pier: 10,10,5,5 fxt 13"}},
      {"removed",
       [](map_builder& m) { m.records.erase(m.records.begin() + 3); },
       {"- row 4  Eastbank: 196,0,60,128 fxt 4"}},
      {"moved up past an area it overlaps",
       [](map_builder& m) { move_area(m, 5, 1); },
       {"Docks moved from row 6 to row 2: it now has priority over University"}},
      {"moved down past many",
       [](map_builder& m) { move_area(m, 0, 5); },
       {"Whole City moved from row 1 to row 6: Old Town, Harbour Road, Eastbank and 2 more now have priority "
        "over it"}},
      {"renamed",
       [](map_builder& m) { area(m, "Docks").name = "Harbour Docks"; },
       {"~ row 6 → 6  Harbour Docks: name Docks → Harbour Docks"}},
      {"changed and shifted by an insertion before it",
       [](map_builder& m) {
         m.records.insert(m.records.begin(), {1, 1, 1, 1, 20, "Pier"});
         area(m, "Docks").fxt = 14;
       },
       {"+ row 1  Pier: 1,1,1,1 fxt 20", "~ row 6 → 7  Docks: fxt 12 → 14"}},
      {"a name with a line break cannot forge a line",
       [](map_builder& m) { area(m, "Docks").name = "Docks\n+ row 1  Fake"; },
       {"~ row 6 → 6  Docks\\x0A+ row 1  Fake: name Docks → Docks\\x0A+ row 1  Fake"}},
      {"header", [](map_builder& m) { m.header.style_file = 2; }, {"header: style file 1 → 2"}},
      {"other data",
       [](map_builder& m) { m.filler = 0x5A; },
       {"the map's other data differs: 1,204 bytes from offset 262,172"}},
      {"other data of another length",
       [](map_builder& m) { m.header.route_size = 1100; },
       {"header: size of route data 1096 → 1100",
        "the map's other data differs: 4 bytes from offset 263,376 (263,348 → 263,352 bytes)"}},
      {"a signature after the areas",
       [](map_builder& m) { m.trailer = testing::signature("signed"); },
       {"the bytes after the last area differ (0 → 60 bytes)"}},
  };
  const map_parts old_map = parts_of(small_town());
  for (const case_& c : cases) {
    SCOPED_TRACE(c.what);
    map_builder edited = small_town();
    c.edit(edited);
    const map_difference d = compare_maps(old_map, parts_of(edited));
    EXPECT_EQ(difference_lines(d), c.lines);
    EXPECT_EQ(d.same(), c.lines.empty());
  }
}

// The matching is a longest common subsequence: as long as the one the
// textbook table finds, made of equal elements in increasing order.
TEST(sequence_match, finds_a_longest_common_subsequence) {
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::uniform_int_distribution<std::size_t> length(0, 14);
    // So few distinct values force repeated elements, where a search can easily pair the wrong
    // copies and come out too short.
    std::uniform_int_distribution<std::uint32_t> symbol(0, round % 2 ? 2 : 6);
    std::vector<std::uint32_t> a(length(random)), b(length(random));
    for (auto& x : a) x = symbol(random);
    for (auto& x : b) x = symbol(random);
    // table[i][j] is the best length for a from i on and b from j on; the extra last row and
    // column stay zero for empty tails. Filling from the end has the needed neighbours ready. For
    // a = {1, 2} and b = {2, 1}, table[1][0] and table[0][1] become 1, and so does table[0][0].
    std::vector<std::vector<std::size_t>> table(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;)
      for (std::size_t j = b.size(); j-- > 0;)
        table[i][j] = a[i] == b[j] ? table[i + 1][j + 1] + 1 : std::max(table[i + 1][j], table[i][j + 1]);
    const auto pairs = common_subsequence(a, b);
    // Several matchings can be equally long, so the length is compared here and the pairs are
    // checked by their properties below.
    ASSERT_EQ(pairs.size(), table[0][0]) << "round " << round;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
      ASSERT_EQ(a[pairs[k].first], b[pairs[k].second]);
      if (k > 0) {
        ASSERT_TRUE(pairs[k].first > pairs[k - 1].first && pairs[k].second > pairs[k - 1].second);
      }
    }
  }
}

// Two unrelated orders of many elements are more than the exact search may
// take: the elements are still matched, in increasing order, and the common
// start and end kept.
TEST(sequence_match, unrelated_long_sequences_still_give_a_correct_matching) {
  std::vector<std::uint32_t> a(20000), b(20000);
  for (std::uint32_t k = 0; k < a.size(); ++k) a[k] = b[k] = k;
  std::mt19937 random(11);
  std::shuffle(a.begin() + 1, a.end() - 1, random);
  std::shuffle(b.begin() + 1, b.end() - 1, random);
  const auto pairs = common_subsequence(a, b);
  // Two random orders of 20000 elements share a subsequence of roughly 280, so this bound asks for
  // a real matching but not for the longest.
  ASSERT_GT(pairs.size(), 100u);
  EXPECT_EQ(pairs.front(), (matched_pair{0, 0}));
  EXPECT_EQ(pairs.back(), (matched_pair{19999, 19999}));
  for (std::size_t k = 1; k < pairs.size(); ++k) {
    ASSERT_EQ(a[pairs[k].first], b[pairs[k].second]);
    ASSERT_TRUE(pairs[k].first > pairs[k - 1].first && pairs[k].second > pairs[k - 1].second);
  }
}

}  // namespace
}  // namespace navareo
