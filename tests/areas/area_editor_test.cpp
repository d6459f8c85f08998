/*
 * Exercises the area editor's commands against a fake window: adding, applying, deleting,
 * reordering and loading rows. A test builds a fixture, puts rows in through the add command, sets
 * the selection and the entry fields, calls a command and compares captions, selection, fields and
 * error box. The order matters, since a command works on the row selected and the texts present
 * when it is called.
 */
#include "areas/area_editor.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "area_editor_fixture.h"

namespace navareo {
namespace {

using editor_fixture = testing::area_editor_fixture;

TEST(area_editor, add_with_the_initial_fields) {
  editor_fixture f;
  f.editor.Glyxbtn_addClick();
  ASSERT_EQ(f.table.count(), 1);
  EXPECT_EQ(*f.table.row(0), (area_row{"new area", {"0", "0", "0", "0", "0"}}));
  EXPECT_EQ(f.state.area_count, 1);
  EXPECT_EQ(f.ui.zone_label, "file : \"\" zones : 1");
  EXPECT_EQ(f.table.selected(), -1);
  EXPECT_TRUE(f.error_box.empty());  // the half-built row's repaint failure is silenced
}

TEST(area_editor, clamp_of_the_numeric_fields) {
  struct clamp_case {
    const char* typed;
    const char* shown;
  };
  // Text in range keeps its spelling: 007 and $ff are not rewritten as 7 and 255. Text that is no
  // number, such as a lone minus or 12a, becomes 0, and so does a negative one; x100 reads as a
  // number above 255 and ends at 255.
  const clamp_case cases[] = {{"300", "255"}, {"", "0"},      {"-", "0"},     {"-5", "0"},  {"007", "007"},
                              {"255", "255"}, {"256", "255"}, {"$ff", "$ff"}, {"12a", "0"}, {"x100", "255"}};
  for (const auto& c : cases) {
    editor_fixture f;
    // A fresh field already shows 0, so starting from 9 proves that a 0 comes from the typed text.
    f.fields.set_text(field::width, "9");
    f.fields.set_text(field::width, c.typed);
    EXPECT_EQ(f.fields.text(field::width), c.shown) << c.typed;
  }
  editor_fixture f;
  f.fields.set_text(field::name, "");  // the name has no clamp
  EXPECT_EQ(f.fields.text(field::name), "");
}

TEST(area_editor, enter_applies_the_fields_to_the_selected_row_only) {
  editor_fixture f;
  f.add_rows({"a", "b"});
  f.fields.set_text(field::name, "renamed");
  f.fields.set_text(field::left, "12");
  // Counted after the setup, so that the difference below is the key press alone.
  const int repaints = f.ui.repaints;
  f.editor.no_w_Keydown(key_enter);  // nothing selected: nothing written
  EXPECT_EQ(f.names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(f.ui.repaints, repaints + 1);
  f.table.select(1);
  f.editor.no_w_Keydown('A');  // any other key only repaints
  EXPECT_EQ(f.table.row(1)->caption, "b");
  f.editor.no_w_Keydown(key_enter);
  EXPECT_EQ(*f.table.row(1), (area_row{"renamed", {"12", "0", "0", "0", "0"}}));
  EXPECT_EQ(f.table.selected(), 1);
}

TEST(area_editor, delete_button) {
  struct delete_case {
    int selected;
    std::vector<std::string> left;
    int selected_after;
  };
  // The selected index stays where it was and so falls on the next row: with row 2 gone, index 2
  // is r3. After the last row there is no next one, which gives -1.
  const delete_case cases[] = {
      {2, {"r0", "r1", "r3", "r4"}, 2},
      {4, {"r0", "r1", "r2", "r3"}, -1},
      {-1, {"r0", "r1", "r2", "r3", "r4"}, -1},
  };
  for (const auto& c : cases) {
    editor_fixture f;
    f.add_rows({"r0", "r1", "r2", "r3", "r4"});
    f.table.select(c.selected);
    f.editor.Glyxbtn1Click();
    EXPECT_EQ(f.names(), c.left);
    EXPECT_EQ(f.table.selected(), c.selected_after);
    EXPECT_EQ(f.state.area_count, static_cast<int>(c.left.size()));
    // The table gets the focus back even when nothing was selected and no row went.
    EXPECT_EQ(f.ui.table_focus_requests, 1);
  }
}

TEST(area_editor, keys_in_the_table) {
  struct key_case {
    int selected;
    int key;
    std::vector<std::string> left;
    int selected_after;
  };
  const int shift = 16;
  // Both keys step the selection up by one, and from row 0 that step ends at -1. Only Delete takes
  // the row out first.
  const key_case cases[] = {
      {3, key_delete, {"r0", "r1", "r2", "r4"}, 2},         {0, key_delete, {"r1", "r2", "r3", "r4"}, -1},
      {3, shift, {"r0", "r1", "r2", "r3", "r4"}, 2},        {0, shift, {"r0", "r1", "r2", "r3", "r4"}, -1},
      {-1, key_delete, {"r0", "r1", "r2", "r3", "r4"}, -1},
  };
  for (const auto& c : cases) {
    editor_fixture f;
    f.add_rows({"r0", "r1", "r2", "r3", "r4"});
    // A text that no row has, so that a load from a row can be told from a field left alone.
    f.fields.set_text(field::name, "typed");
    f.table.select(c.selected);
    f.editor.ListView1KeyDown(c.key);
    f.editor.ListView1KeyUp();
    EXPECT_EQ(f.names(), c.left);
    EXPECT_EQ(f.table.selected(), c.selected_after);
    // Releasing the key loads the fields from the row now selected.
    EXPECT_EQ(f.fields.text(field::name),
              c.selected_after >= 0 ? c.left[static_cast<std::size_t>(c.selected_after)] : "typed");
  }
}

TEST(area_editor, shift_held_walks_up_and_past_the_first_row) {
  editor_fixture f;
  f.add_rows({"r0", "r1", "r2", "r3"});
  f.table.select(3);
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    f.editor.ListView1KeyDown(16);
    seen.push_back(f.table.selected());
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 1, 0, -1, -1}));
}

TEST(area_editor, move_up_and_down) {
  editor_fixture f;
  f.add_rows({"w", "x", "y", "z"});
  f.table.select(2);
  f.editor.upClick();
  EXPECT_EQ(f.names(), (std::vector<std::string>{"w", "y", "x", "z"}));
  EXPECT_EQ(f.table.selected(), 1);
  EXPECT_EQ(*f.table.row(1), (area_row{"y", {"0", "0", "0", "0", "0"}}));
  f.editor.downClick();
  EXPECT_EQ(f.names(), (std::vector<std::string>{"w", "x", "y", "z"}));
  EXPECT_EQ(f.table.selected(), 2);
  EXPECT_FALSE(f.table.redraw_suspended());
  EXPECT_TRUE(f.error_box.empty());

  // Moves past either end leave the order as it is.
  f.table.select(0);
  f.editor.upClick();
  f.table.select(3);
  f.editor.downClick();
  EXPECT_EQ(f.names(), (std::vector<std::string>{"w", "x", "y", "z"}));
}

TEST(area_editor, move_with_nothing_selected_is_silent_and_reporting_comes_back) {
  editor_fixture f;
  f.add_rows({"a", "b"});
  f.editor.upClick();
  f.editor.downClick();
  EXPECT_EQ(f.names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(f.error_box.empty());
  EXPECT_FALSE(f.reporter.silenced());
  // A report must reach the box again, which shows that silencing ended with the moves.
  f.reporter.report("later failure");
  EXPECT_EQ(f.error_box, std::vector<std::string>{"later failure"});
}

TEST(area_editor, loading_the_fields_takes_a_long_name_whole_and_clamps_numbers) {
  editor_fixture f;
  f.add_rows({"a"});
  f.table.set_caption(0, std::string(40, 'n'));  // edited in place: no length limit
  // Sub-item 2 is the one loaded into the width field, where the clamp turns 300 into 255.
  f.table.set_sub_item(0, 2, "300");
  f.table.select(0);
  f.editor.ListView1Click();
  EXPECT_EQ(f.fields.text(field::name), std::string(40, 'n'));
  EXPECT_EQ(f.fields.text(field::width), "255");
  f.table.clear_selection();
  f.fields.set_text(field::name, "kept");
  f.editor.ListView1Click();
  EXPECT_EQ(f.fields.text(field::name), "kept");
}

}  // namespace
}  // namespace navareo
