/*
 * Merges two edited versions of a common base map and checks the resulting bytes together with the
 * list of conflicts. Edits are small functions applied to a copy of a map. Where the sides change
 * different things, the expected map is the base with both sets of edits; where they clash, it is
 * our side unchanged. The last test swaps the fixed cases for seeded random maps and edits, and
 * relies on rules that hold whatever the edits were.
 */
#include "mapfile/map_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "map_parts_fixture.h"

namespace navareo {
namespace {

using testing::map_builder;
using testing::parts_of;
using testing::small_town;
using edit_fn = std::function<void(map_builder&)>;

nav_record& area(map_builder& m, const std::string& name) {
  return *std::find_if(m.records.begin(), m.records.end(),
                       [&](const nav_record& r) { return r.name == name; });
}
// Gives the zero-based index, or the number of records when no name matches. The helpers that
// erase or insert by name therefore need the name to be present: erasing at the end position or
// inserting beyond it is undefined behaviour.
std::size_t row_of(const map_builder& m, const std::string& name) {
  return static_cast<std::size_t>(
      std::find_if(m.records.begin(), m.records.end(), [&](const nav_record& r) { return r.name == name; }) -
      m.records.begin());
}
// The target index counts positions after the removal, and the record is copied first because
// erasing destroys the original.
void move_to(map_builder& m, const std::string& name, std::size_t to) {
  const std::size_t from = row_of(m, name);
  const nav_record r = m.records[from];
  m.records.erase(m.records.begin() + static_cast<std::ptrdiff_t>(from));
  m.records.insert(m.records.begin() + static_cast<std::ptrdiff_t>(to), r);
}
void remove(map_builder& m, const std::string& name) {
  m.records.erase(m.records.begin() + static_cast<std::ptrdiff_t>(row_of(m, name)));
}
void insert_after(map_builder& m, const std::string& name, const nav_record& r) {
  m.records.insert(m.records.begin() + static_cast<std::ptrdiff_t>(row_of(m, name) + 1), r);
}

// Edits run in order on a fresh town, so a later one sees the names and positions the earlier ones
// left.
map_builder edited(const std::vector<edit_fn>& edits) {
  map_builder m = small_town();
  for (const auto& e : edits) e(m);
  return m;
}

const nav_record pier{10, 10, 5, 5, 13, "Pier"};
const nav_record mill{20, 20, 5, 5, 14, "Mill"};

// Changes by each side to different areas, insertions at different places
// and reorders that do not cross: all taken, with no conflict.
TEST(map_merge, both_sides_changes_to_different_areas_are_all_taken) {
  const edit_fn change_university = [](map_builder& m) { area(m, "University").left = 150; };
  const edit_fn change_eastbank = [](map_builder& m) { area(m, "Eastbank").fxt = 40; };
  const edit_fn add_pier = [](map_builder& m) { insert_after(m, "Old Town", pier); };
  const edit_fn add_mill = [](map_builder& m) { insert_after(m, "University", mill); };
  const edit_fn append_pier = [](map_builder& m) { m.records.push_back(pier); };
  const edit_fn append_mill = [](map_builder& m) { m.records.push_back(mill); };
  const edit_fn docks_first = [](map_builder& m) { move_to(m, "Docks", 0); };
  const edit_fn docks_fxt = [](map_builder& m) { area(m, "Docks").fxt = 30; };
  const edit_fn remove_eastbank = [](map_builder& m) { remove(m, "Eastbank"); };
  const edit_fn add_after_eastbank = [](map_builder& m) { insert_after(m, "Eastbank", mill); };
  // Index 5 is the last place only in a map of six areas, since five remain once the area is taken
  // out. The combined case keeps six through one insertion and one removal.
  const edit_fn old_town_last = [](map_builder& m) { move_to(m, "Old Town", 5); };
  const edit_fn rename_harbour = [](map_builder& m) { area(m, "Harbour Road").name = "Quay"; };
  const edit_fn style_2 = [](map_builder& m) { m.header.style_file = 2; };
  const edit_fn other_data = [](map_builder& m) { m.filler = 0x11; };
  const edit_fn signature = [](map_builder& m) { m.trailer = testing::signature("signed"); };
  struct case_ {
    const char* what;
    std::vector<edit_fn> ours, theirs;
    // The expected map comes from running both sets of edits in sequence, and edits find areas by
    // name. Where ours removes Eastbank and theirs inserts after it, running ours first would
    // leave no Eastbank to find; the same goes for Docks once ours has renamed it to Quay. The
    // merge itself still gets the sides in their usual order.
    bool theirs_first = false;  // the expectation: their edits made first
  };
  const case_ cases[] = {
      {"neighbouring areas changed", {change_university}, {change_eastbank}},
      {"insertions at different places", {add_pier}, {add_mill}},
      {"both appended", {append_pier}, {append_mill}},
      {"a moved area changed by the other side", {docks_first}, {docks_fxt}},
      {"a removal beside an insertion", {remove_eastbank}, {add_after_eastbank}, true},
      {"moves that do not cross", {docks_first}, {old_town_last}},
      {"a rename and a removal", {rename_harbour}, {remove_eastbank}},
      {"different fields of one area",
       {[](map_builder& m) { area(m, "Docks").name = "Quay"; }},
       {docks_fxt},
       true},
      {"everything at once",
       {change_university, add_pier, remove_eastbank, style_2},
       {docks_fxt, old_town_last, rename_harbour, other_data, signature}},
  };
  const map_parts base = parts_of(small_town());
  for (const case_& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<edit_fn> both = c.theirs_first ? c.theirs : c.ours;
    const auto& second = c.theirs_first ? c.ours : c.theirs;
    both.insert(both.end(), second.begin(), second.end());
    const merged_map merged = merge_maps(base, parts_of(edited(c.ours)), parts_of(edited(c.theirs)));
    EXPECT_EQ(merged.conflicts, std::vector<std::string>{});
    // Comparing bytes also fixes the order of additions: when both sides append, Pier from ours
    // comes before Mill from theirs.
    EXPECT_EQ(merged.map.bytes(), edited(both).build());
  }
}

// Both sides changed one thing differently: the result holds our side, and
// each conflict names both.
TEST(map_merge, conflicts_keep_our_side_and_name_both) {
  struct case_ {
    const char* what;
    edit_fn ours, theirs;
    std::vector<std::string> conflicts;
  };
  // A conflict over a removal or a move names the row in the base, as the area may be gone or sit
  // elsewhere on a side. Moves to index 0 and 2 read as rows 1 and 3. Other data is described by
  // length and CRC-32, and here only the checksums tell the sides apart.
  const case_ cases[] = {
      {"one area changed differently",
       [](map_builder& m) { area(m, "Docks").fxt = 13; },
       [](map_builder& m) {
         area(m, "Docks").left = 130;
         area(m, "Docks").fxt = 14;
       },
       {"conflict: row 6 Docks — ours: 128,208,72,48 fxt 13; theirs: 130,208,72,48 fxt 14"}},
      {"removed by ours, changed by theirs",
       [](map_builder& m) { remove(m, "Docks"); },
       [](map_builder& m) { area(m, "Docks").fxt = 14; },
       {"conflict: base row 6 Docks — ours: removed; theirs: 128,208,72,48 fxt 14"}},
      {"changed by ours, removed by theirs",
       [](map_builder& m) { area(m, "Docks").name = "Quay"; },
       [](map_builder& m) { remove(m, "Docks"); },
       {"conflict: base row 6 Docks — ours: Quay 128,208,72,48 fxt 12; theirs: removed"}},
      {"moved to different places",
       [](map_builder& m) { move_to(m, "Docks", 0); },
       [](map_builder& m) { move_to(m, "Docks", 2); },
       {"conflict: base row 6 Docks — ours: moved to row 1; theirs: moved to row 3"}},
      {"other data changed differently",
       [](map_builder& m) { m.filler = 1; },
       [](map_builder& m) { m.filler = 2; },
       {"conflict: the map's other data — ours: 263,348 bytes, CRC-32 BA838E2A; theirs: 263,348 bytes, "
        "CRC-32 "
        "75BD4C2F"}},
  };
  const map_parts base = parts_of(small_town());
  for (const case_& c : cases) {
    SCOPED_TRACE(c.what);
    const map_builder ours = edited({c.ours});
    const merged_map merged = merge_maps(base, parts_of(ours), parts_of(edited({c.theirs})));
    EXPECT_EQ(merged.conflicts, c.conflicts);
    // Our side is kept for the whole area, not field by field: in the first case only theirs
    // changed left, to 130, yet the result keeps 128 along with our fxt.
    EXPECT_EQ(merged.map.bytes(), ours.build());
  }
}

// A random map: few names and small numbers, so that equal areas and equal
// names come up; now and then bytes after the areas.
map_builder random_map(std::mt19937& random) {
  std::uniform_int_distribution<int> pick(0, 99);
  map_builder m;
  m.header.route_size = pick(random) % 3 * 7;
  const int count = pick(random) % 25;
  for (int k = 0; k < count; ++k) {
    // Values 0 to 3 make equal fields common. The calls sit in a braced list, which C++ evaluates
    // from left to right, so the order of the random draws is fixed.
    const auto v = [&] { return static_cast<std::uint8_t>(pick(random) % 4); };
    m.records.push_back({v(), v(), v(), v(), v(), "n" + std::to_string(pick(random) % 8)});
  }
  if (pick(random) < 20) m.trailer = testing::signature("s");
  // Two bytes are too few for a 35-byte record, so this is a remainder that the merge must carry
  // through.
  if (pick(random) < 10) m.extra_nav_bytes = {1, 2};
  return m;
}

void random_edits(map_builder& m, std::mt19937& random) {
  std::uniform_int_distribution<int> pick(0, 99);
  const int edits = pick(random) % 6;
  for (int e = 0; e < edits; ++e) {
    // With extra 0 this picks an existing row, and the callers first check that there is one,
    // since a remainder by zero is undefined. With extra 1 it may also give the end position,
    // which is valid for an insertion even in an empty map.
    const auto row = [&](std::size_t extra) {
      return static_cast<std::size_t>(pick(random)) % (m.records.size() + extra);
    };
    switch (pick(random) % 9) {
      case 0:
      case 1:
        if (!m.records.empty()) m.records[row(0)].fxt = static_cast<std::uint8_t>(pick(random) % 4);
        break;
      case 2:
        if (!m.records.empty()) m.records[row(0)].name = "n" + std::to_string(pick(random) % 8);
        break;
      case 3:
        m.records.insert(m.records.begin() + static_cast<std::ptrdiff_t>(row(1)),
                         nav_record{1, 2, 3, 0, 1, "new" + std::to_string(pick(random) % 3)});
        break;
      case 4:
        if (!m.records.empty()) m.records.erase(m.records.begin() + static_cast<std::ptrdiff_t>(row(0)));
        break;
      case 5:
        if (!m.records.empty()) {
          const std::size_t from = row(0);
          const nav_record r = m.records[from];
          m.records.erase(m.records.begin() + static_cast<std::ptrdiff_t>(from));
          // The row is drawn after the erase, so its range fits the shortened list and the area
          // may land where it was.
          m.records.insert(m.records.begin() + static_cast<std::ptrdiff_t>(row(1)), r);
        }
        break;
      case 6:
        m.header.sample_number = static_cast<std::uint16_t>(pick(random));
        break;
      case 7:
        m.filler = static_cast<std::uint8_t>(pick(random));
        break;
      case 8:
        m.trailer = m.trailer.empty() ? testing::signature("t") : std::vector<std::uint8_t>{};
        break;
    }
  }
}

// Whatever one side did, merging it with a side that did nothing gives that
// side byte for byte, and so does merging it with itself. Merged with what
// another side did, every area of the result has a name one of the sides has.
TEST(map_merge, merging_with_an_unchanged_side_gives_the_changed_side) {
  std::mt19937 random(2026);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const map_builder base = random_map(random);
    map_builder changed = base;
    random_edits(changed, random);
    const std::vector<std::uint8_t> expected = changed.build();
    const map_parts b = parts_of(base), c = parts_of(expected);
    // In turn: only ours changed, only theirs changed, and both made the same change. The last
    // must not count as a conflict, although both sides differ from the base.
    for (const merged_map& m : {merge_maps(b, c, b), merge_maps(b, b, c), merge_maps(b, c, c)}) {
      ASSERT_EQ(m.conflicts, std::vector<std::string>{});
      ASSERT_EQ(m.map.bytes(), expected);
    }
    map_builder other = base;
    random_edits(other, random);
    const map_parts o = parts_of(other);
    // Compares from byte 5 on, which is the name. Whole records would be too strict, because a
    // merged area can take one field from each side and so equal neither. Conflicts are not
    // checked for this merge, since two independent sets of edits may clash.
    const auto named = [](const map_parts& m, const record_bytes& r) {
      return std::any_of(m.records.begin(), m.records.end(), [&](const record_bytes& x) {
        return std::equal(x.begin() + 5, x.end(), r.begin() + 5);
      });
    };
    for (const record_bytes& r : merge_maps(b, c, o).map.records) ASSERT_TRUE(named(c, r) || named(o, r));
  }
}

}  // namespace
}  // namespace navareo
