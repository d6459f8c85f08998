/*
 * Follows a mouse drag from press to release and on into the table. drag_press stores the start,
 * drag_move gives the labels and the rubber band, and drag_release ends the drag and returns the
 * texts for a new area. Those texts are the raw differences; bringing them into 0 to 255 is left
 * to the entry fields, which set_new_area_fields fills before the editor adds the row. The
 * drag_state is the one thing shared between the calls, so a release without a press yields
 * nothing.
 */
#include "mapview/drag.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "areas/area_editor.h"
#include "support/recording_ui.h"

namespace {

using namespace navareo;

// Checks the order of the fields and then drops their tags, so tests can compare plain texts by
// position: 1 is left, 3 is width.
std::array<std::string, 6> texts_of(const new_area_texts& t) {
  std::array<std::string, 6> out;
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(t.fields[i].first, all_fields[i])
        << "fields are set in the order name, left, top, width, height, fxt";
    out[i] = t.fields[i].second;
  }
  return out;
}

// The band's far corner lies one past the pointer, while the size is the plain difference: from
// (10, 20) to (40, 25) the band ends at 41, 26 but the texts are 30 and 5. A click thus shows a
// band one pixel wide and gives size 0. Corners are not swapped on a leftward drag.
TEST(drag, press_moves_and_release_give_the_band_and_the_new_area) {
  struct step {
    std::pair<int, int> press;
    std::vector<std::pair<int, int>> moves;
    std::pair<int, int> release;
    area_rect last_band;
    std::array<std::string, 6> fields;
  };
  // From small to big the difference is 2^32 - 1, too large for 32 bits, so the width is held at
  // big and the height at small. The band's edges are 64-bit, so big + 1 is still exact there.
  constexpr int big = std::numeric_limits<std::int32_t>::max();
  constexpr int small = std::numeric_limits<std::int32_t>::min();
  const std::vector<step> cases = {
      // A click without movement.
      {{10, 20}, {}, {10, 20}, {10, 20, 11, 21}, {"new area", "10", "20", "0", "0", "0"}},
      {{10, 20}, {{20, 22}, {40, 25}}, {40, 25}, {10, 20, 41, 26}, {"new area", "10", "20", "30", "5", "0"}},
      // Leftward and upward: negative texts, which the fields turn into "0".
      {{50, 60}, {{30, 40}}, {30, 40}, {50, 60, 31, 41}, {"new area", "50", "60", "-20", "-20", "0"}},
      // Out past the box with the button held: beyond 255, clamped by the fields.
      {{0, 0}, {{300, -4}}, {300, -4}, {0, 0, 301, -3}, {"new area", "0", "0", "300", "-4", "0"}},
      // Differences beyond 32 bits are held at the edge instead of wrapping.
      {{small, big},
       {{big, small}},
       {big, small},
       {small, big, std::int64_t{big} + 1, std::int64_t{small} + 1},
       {"new area", std::to_string(small), std::to_string(big), std::to_string(big), std::to_string(small),
        "0"}},
  };
  for (const step& s : cases) {
    drag_state drag;
    drag_press(drag, s.press.first, s.press.second);
    EXPECT_TRUE(drag.dragging);
    std::optional<area_rect> band;
    for (auto [x, y] : s.moves) band = drag_move(drag, x, y).rubber_band;
    // Repeats the release point as a move, so that the click case, which has no moves of its own,
    // gets a band to compare too.
    band = drag_move(drag, s.release.first, s.release.second).rubber_band;
    EXPECT_EQ(band, s.last_band) << s.press.first << "," << s.press.second;
    const auto made = drag_release(drag, s.release.first, s.release.second);
    ASSERT_TRUE(made);
    EXPECT_EQ(texts_of(*made), s.fields);
    EXPECT_FALSE(drag.dragging);
  }
}

// The labels follow the pointer without a press and show positions outside the box as they are,
// negative or above 255.
TEST(drag, labels_show_the_pointer_and_idle_moves_draw_no_band) {
  drag_state drag;
  const pointer_move_view v = drag_move(drag, -3, 300);
  EXPECT_EQ(v.label_x, "x : -3");
  EXPECT_EQ(v.label_y, "y : 300");
  EXPECT_FALSE(v.rubber_band);
  EXPECT_FALSE(drag_release(drag, 5, 5));  // a release while idle does nothing
}

// The second press replaces the start point, so the width is 9 - 7 = 2 and not 9 - 1 = 8. Without
// a release nothing ends the drag.
TEST(drag, a_second_press_restarts_and_a_lost_release_keeps_the_drag_on) {
  drag_state drag;
  drag_press(drag, 1, 2);
  drag_press(drag, 7, 8);
  // The release happened somewhere the box never heard of; later moves still band.
  EXPECT_EQ(drag_move(drag, 9, 9).rubber_band, (area_rect{7, 8, 10, 10}));
  const auto made = drag_release(drag, 9, 9);
  ASSERT_TRUE(made);
  EXPECT_EQ(texts_of(*made)[1], "7");
  EXPECT_EQ(texts_of(*made)[3], "2");
}

TEST(drag, new_area_texts_go_through_the_fields_listeners_in_order) {
  entry_fields fields;
  std::vector<field> changed;
  const auto subscription =
      fields.subscribe([&](const table_change& c) { changed.push_back(changed_field(c)); });
  drag_state drag;
  drag_press(drag, 10, 20);
  // Dereferenced without a check, which holds because the press just above makes the release
  // return texts.
  set_new_area_fields(fields, *drag_release(drag, 40, 25));
  EXPECT_EQ(fields.text(field::name), "new area");
  EXPECT_EQ(fields.text(field::width), "30");
  EXPECT_EQ(fields.text(field::height), "5");
  // name and fxt already held these texts, so only four fields changed.
  EXPECT_EQ(changed, (std::vector<field>{field::left, field::top, field::width, field::height}));
}

// Clamping happens per field, after the subtraction. From 200 to 300 the width stays 100 although
// left + width passes 255, and from -4 to 3 left becomes 0 while the width keeps the full 7.
TEST(drag, a_finished_drag_adds_a_clamped_area_at_the_end_of_the_table) {
  struct row {
    std::pair<int, int> press, release;
    std::vector<std::string> sub_items;
  };
  for (const row& r : std::vector<row>{{{10, 20}, {10, 20}, {"10", "20", "0", "0", "0"}},
                                       {{10, 20}, {40, 25}, {"10", "20", "30", "5", "0"}},
                                       {{50, 60}, {30, 40}, {"50", "60", "0", "0", "0"}},
                                       {{0, 0}, {300, 10}, {"0", "0", "255", "10", "0"}},
                                       {{200, 0}, {300, 10}, {"200", "0", "100", "10", "0"}},
                                       {{-4, 0}, {3, 1}, {"0", "0", "7", "1", "0"}}}) {
    editor_state state;
    area_table table;
    // A row already in the table, so that finding the new one at index 1 proves it was added at
    // the end.
    table.append_rows({area_row{"first", {"1", "1", "1", "1", "1"}}});
    entry_fields fields;
    navareo::testing::recording_ui ui;
    failure_reporter reporter;
    area_editor editor(state, table, fields, ui, reporter);
    drag_state drag;
    drag_press(drag, r.press.first, r.press.second);
    const auto made = drag_release(drag, r.release.first, r.release.second);
    ASSERT_TRUE(made);
    // Must come before the click, since the editor takes the new row from the entry fields, where
    // the clamping has been applied.
    set_new_area_fields(fields, *made);
    editor.Glyxbtn_addClick();
    // Stops here if no row was added, because the next line dereferences row 1.
    ASSERT_EQ(table.count(), 2);
    EXPECT_EQ(*table.row(1), (area_row{"new area", r.sub_items}))
        << r.press.first << " -> " << r.release.first;
  }
}

}  // namespace
