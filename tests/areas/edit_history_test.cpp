/*
 * Checks that the edit history records table changes as steps and that undo and redo restore rows
 * and selection. The history listens to the table, so changes made directly on it count as well as
 * editor commands, and a step object in scope joins several changes into one. Tests fill the
 * table, clear the history so that the filling is no step, run commands, and then compare
 * snapshots and step counts. Merging, memory use, the saved state and a long random session on a
 * map file are covered too.
 */
#include "areas/edit_history.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <stdexcept>

#include "area_editor_fixture.h"
#include "map_builder.h"
#include "mapfile/load_cmp.h"
#include "mapfile/save_cmp.h"
#include "mapview/drag.h"
#include "support/temp_dir.h"

namespace navareo {
namespace {

using editor_fixture = testing::area_editor_fixture;

// Holds the rows and the first selected row only. Tests that care about a selection of several
// rows compare selected_rows as well.
struct snapshot {
  std::vector<area_row> rows;
  int selected;
  friend bool operator==(const snapshot&, const snapshot&) = default;
};

snapshot snap(const area_table& t) { return {t.rows(), t.selected()}; }

// Uses the value of each field as its array index, so the values have to stay within 0 to 5.
std::array<std::string, 6> field_texts(const entry_fields& fields) {
  std::array<std::string, 6> out;
  for (field f : all_fields) out[static_cast<std::size_t>(f)] = fields.text(f);
  return out;
}

// Five rows whose texts are kept as typed ("007", "$1f"), none selected, and
// an empty history.
void fill(editor_fixture& f) {
  f.table.append_rows({{"r0", {"1", "2", "3", "4", "5"}},
                       {"r1", {"007", "0", "10", "10", "1"}},
                       {"r2", {"$1f", "3", "4", "5", "6"}},
                       {"r3", {"9", "9", "9", "9", "9"}},
                       {"r4", {"0", "0", "255", "255", "0"}}});
  // Adding the rows was itself a recorded change. Without the clearing, step counts would start at
  // 1 and undo could empty the table.
  f.editor.history().clear();
}

// Takes one text for each field in the order of all_fields. The iterator is not checked against
// the end, so a shorter list would be read past its end.
void set_fields(editor_fixture& f, std::initializer_list<const char*> texts) {
  auto t = texts.begin();
  for (field fl : all_fields) f.fields.set_text(fl, *t++);
}

// One command with the row selected beforehand, where -1 selects nothing.
struct command_case {
  const char* name;
  int selected;
  std::function<void(editor_fixture&)> run;
};

TEST(edit_history, each_command_is_one_step_that_undoes_and_redoes_exactly) {
  const command_case cases[] = {
      {"add", -1, [](editor_fixture& f) { f.editor.Glyxbtn_addClick(); }},
      {"add beside a selection", 2, [](editor_fixture& f) { f.editor.Glyxbtn_addClick(); }},
      {"apply on Enter", 1, [](editor_fixture& f) { f.editor.no_w_Keydown(key_enter); }},
      {"delete button", 2, [](editor_fixture& f) { f.editor.Glyxbtn1Click(); }},
      {"delete button on the last row", 4, [](editor_fixture& f) { f.editor.Glyxbtn1Click(); }},
      {"Delete key", 3, [](editor_fixture& f) { f.editor.ListView1KeyDown(key_delete); }},
      {"Delete key on the first row", 0, [](editor_fixture& f) { f.editor.ListView1KeyDown(key_delete); }},
      {"move up", 2, [](editor_fixture& f) { f.editor.upClick(); }},
      {"move down", 2, [](editor_fixture& f) { f.editor.downClick(); }},
      {"map drag", 1,
       [](editor_fixture& f) {
         // A drag gives the fields of a new area, and the add command then makes the row. Filling
         // the fields is no table change, so the step comes from the add alone.
         drag_state d;
         drag_press(d, 10, 20);
         set_new_area_fields(f.fields, *drag_release(d, 40, 25));
         f.editor.Glyxbtn_addClick();
       }},
      {"in-place name", 1, [](editor_fixture& f) { f.editor.ListView1Edited(1, std::string(40, 'n')); }},
      {"whole row", 3,
       [](editor_fixture& f) {
         f.editor.set_row(3, {"moved", {"5", "6", "7", "8", "9"}});
       }},
      {"scattered rows at once", 2,
       [](editor_fixture& f) {
         // Called on the table without a step object around it, and still expected to be a single
         // step.
         f.table.remove_rows_at({4, 0, 2});
       }},
      {"a run of rows at once", 3, [](editor_fixture& f) { f.table.remove_rows(1, 3); }},
      {"scattered rows put in", 3,
       [](editor_fixture& f) {
         const area_row r{"new", {"1", "1", "1", "1", "1"}};
         // The indexes are places in the resulting table of eight rows, which is why 6 is valid
         // although only five rows exist before.
         f.table.insert_rows_at({0, 3, 6}, {r, r, r});
       }},
      {"rows in one group", 3,
       [](editor_fixture& f) {
         // The group ends when this object goes out of scope at the end of the function. Until
         // then both row changes go into the same step.
         edit_history::step group(f.editor.history());
         f.editor.set_row(0, {"a", {"1", "1", "1", "1", "1"}});
         f.editor.set_row(4, {"b", {"2", "2", "2", "2", "2"}});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    editor_fixture f;
    fill(f);
    f.table.select(c.selected);
    // These texts differ from those of every row, so that applying them or adding a row really
    // changes the table.
    set_fields(f, {"typed", "012", "3", "4", "5", "6"});
    const snapshot before = snap(f.table);
    c.run(f);
    const snapshot after = snap(f.table);
    // A command without effect would pass the undo checks for nothing, so the case stops here.
    ASSERT_NE(after.rows, before.rows);
    EXPECT_EQ(f.editor.history().step_count(), 1u);
    // Taken after the command, because undo and redo concern the table and must leave the entry
    // fields as they are.
    const auto fields = field_texts(f.fields);

    ASSERT_TRUE(f.editor.undo());
    EXPECT_EQ(snap(f.table), before);
    EXPECT_EQ(f.state.area_count, f.table.count());
    EXPECT_EQ(f.ui.zone_label, "file : \"\" zones : " + std::to_string(f.table.count()));
    EXPECT_EQ(field_texts(f.fields), fields);
    // The single step is used up, so there is nothing more to undo.
    EXPECT_FALSE(f.editor.undo());

    ASSERT_TRUE(f.editor.redo());
    EXPECT_EQ(snap(f.table), after);
    EXPECT_EQ(f.state.area_count, f.table.count());
    EXPECT_FALSE(f.editor.redo());
    // A second undo shows that redo leaves the step ready to be undone again.
    ASSERT_TRUE(f.editor.undo());
    EXPECT_EQ(snap(f.table), before);
    EXPECT_TRUE(f.error_box.empty());
  }
}

TEST(edit_history, a_command_that_changes_no_row_adds_no_step) {
  const command_case cases[] = {
      {"Enter with nothing selected", -1, [](editor_fixture& f) { f.editor.no_w_Keydown(key_enter); }},
      {"Enter with the row's own texts", 2,
       [](editor_fixture& f) {
         // The click loads the texts of row 2 into the fields. $1f is in range and keeps its
         // spelling, so Enter writes back exactly what the row had.
         f.editor.ListView1Click();
         f.editor.no_w_Keydown(key_enter);
       }},
      {"another key in a field", 2, [](editor_fixture& f) { f.editor.no_w_Keydown('A'); }},
      {"delete with nothing selected", -1, [](editor_fixture& f) { f.editor.Glyxbtn1Click(); }},
      {"Delete key with nothing selected", -1,
       [](editor_fixture& f) { f.editor.ListView1KeyDown(key_delete); }},
      {"Shift in the table", 3, [](editor_fixture& f) { f.editor.ListView1KeyDown(16); }},
      {"up on the first row", 0, [](editor_fixture& f) { f.editor.upClick(); }},
      {"down on the last row", 4, [](editor_fixture& f) { f.editor.downClick(); }},
      {"up with nothing selected", -1, [](editor_fixture& f) { f.editor.upClick(); }},
      {"in-place name unchanged", 1, [](editor_fixture& f) { f.editor.ListView1Edited(1, "r1"); }},
      {"whole row unchanged", 0,
       [](editor_fixture& f) {
         // The same values as the row already has: the outcome decides whether there is a step,
         // not the call.
         f.editor.set_row(0, {"r0", {"1", "2", "3", "4", "5"}});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    editor_fixture f;
    fill(f);
    f.table.select(c.selected);
    c.run(f);
    EXPECT_EQ(f.editor.history().step_count(), 0u);
    EXPECT_FALSE(f.editor.undo());
  }
}

TEST(edit_history, a_failing_command_records_what_it_did_before_the_failure) {
  editor_fixture f;
  fill(f);
  // The first caption set fails after the caption is in: add leaves a row
  // without sub-items behind, as the command's own failure rule says.
  bool fail = true;
  const auto sub = f.table.subscribe([&](const table_change& c) {
    // The flag is cleared by the first captions_set only, since the exchange is not evaluated for
    // other kinds. The undo and redo below then run without another failure.
    if (c.what == table_change::kind::captions_set && std::exchange(fail, false))
      throw std::runtime_error("broken");
  });
  const snapshot before = snap(f.table);
  f.fields.set_text(field::name, "half");
  f.editor.Glyxbtn_addClick();
  const snapshot after = snap(f.table);
  ASSERT_EQ(after.rows.size(), 6u);
  EXPECT_EQ(after.rows.back(), (area_row{"half", {}}));
  ASSERT_TRUE(f.editor.undo());
  // The unfinished row is undone and redone as it was left, with its caption and no sub-items.
  EXPECT_EQ(snap(f.table), before);
  ASSERT_TRUE(f.editor.redo());
  EXPECT_EQ(snap(f.table), after);
}

TEST(edit_history, the_saved_state_follows_undo_and_redo) {
  editor_fixture f;
  fill(f);
  auto& h = f.editor.history();
  EXPECT_TRUE(h.at_saved_state());
  f.editor.Glyxbtn_addClick();
  EXPECT_FALSE(h.at_saved_state());
  f.editor.undo();
  EXPECT_TRUE(h.at_saved_state());
  f.editor.redo();
  // Marks the current position in the steps as saved, so the undo that follows moves away from it.
  h.set_saved_state(h.state());  // saved with the new row
  f.editor.undo();
  EXPECT_FALSE(h.at_saved_state());
  // A new command after an undo drops the redo steps; the saved state can
  // no longer be reached, whatever the rows look like.
  f.table.select(0);
  f.editor.ListView1KeyDown(key_delete);
  EXPECT_FALSE(h.can_redo());
  f.editor.undo();
  EXPECT_FALSE(h.at_saved_state());
  // Direct changes of the table, outside every command, are steps too.
  f.table.set_caption(0, "direct");
  // One step and not two: the deletion was undone, and the direct change replaced it in the redo
  // steps.
  EXPECT_EQ(h.step_count(), 1u);
  f.editor.undo();
  EXPECT_EQ(f.table.row(0)->caption, "r0");
}

TEST(edit_history, steps_with_one_merge_key_join_within_the_window_only) {
  editor_fixture f;
  fill(f);
  auto& h = f.editor.history();
  using ms = std::chrono::milliseconds;
  // The key is the kind of the edit followed by its row.
  const edit_history::merge_key nudge_r1{1, 1};
  // Makes one caption change as a step at a given time. The time is passed in, so the merging can
  // be tested without waiting. The step closes when the function returns.
  const auto caption = [&](edit_history::time_point at, edit_history::merge_key key, const char* text) {
    edit_history::step step(h, key, at);
    f.table.set_caption(key.row, text);
  };
  const edit_history::time_point t0{};
  caption(t0, nudge_r1, "a");
  caption(t0 + edit_history::merge_window, nudge_r1, "b");  // exactly the window: joins
  EXPECT_EQ(h.step_count(), 1u);
  // Two windows after the first step but just one after the last, so it still joins.
  caption(t0 + 2 * edit_history::merge_window, nudge_r1, "c");
  EXPECT_EQ(h.step_count(), 1u) << "the window runs from the last step, not the first";
  // Two windows after the last step, which is too late to join.
  caption(t0 + 4 * edit_history::merge_window, nudge_r1, "d");
  EXPECT_EQ(h.step_count(), 2u);
  caption(t0 + 4 * edit_history::merge_window, {2, 1}, "e");  // another kind
  caption(t0 + 4 * edit_history::merge_window, {2, 2}, "f");  // another row
  caption(t0 + 4 * edit_history::merge_window, {2, 2}, "g");
  // The steps are now a to c, d, e, and f with g.
  EXPECT_EQ(h.step_count(), 4u);
  // A step made after an undo never joins the step before the undone one.
  f.editor.undo();
  // Same key and time as the step with e, which is now the last one. It would join if there had
  // been no undo, and three steps plus a new one make four.
  caption(t0 + 4 * edit_history::merge_window, {2, 1}, "h");
  EXPECT_EQ(h.step_count(), 4u);
  f.editor.undo();
  EXPECT_EQ(f.table.row(1)->caption, "e");
  EXPECT_EQ(f.table.row(2)->caption, "r2");
  // These two undo the steps with e and d, which leaves the joined step of a to c.
  f.editor.undo();
  f.editor.undo();
  EXPECT_EQ(f.table.row(1)->caption, "c");
  // One millisecond after c and with the same key, yet it stays a step of its own because of the
  // undos before it.
  caption(t0 + 2 * edit_history::merge_window + ms(1), nudge_r1, "i");
  EXPECT_EQ(h.step_count(), 2u) << "nor the step before an undo";
  f.editor.undo();
  f.editor.undo();
  EXPECT_EQ(f.table.row(1)->caption, "r1");
  EXPECT_FALSE(h.can_undo());
}

TEST(edit_history, a_run_of_group_edits_joins_only_for_the_same_group_and_keeps_each_row_once) {
  editor_fixture f;
  fill(f);
  auto& h = f.editor.history();
  const edit_history::time_point t0{};
  int n = 0;
  const auto nudge_all = [&](edit_history::time_point at) {
    const std::vector<int> rows = f.table.selected_rows();
    // The key holds only the first selected row, so groups with the same first row have equal keys
    // and have to be told apart by their selection.
    edit_history::step step(h, {1, rows.front()}, at);
    for (int r : rows) f.table.set_caption(r, "n" + std::to_string(++n));
  };
  f.table.select_rows({1, 2, 4});
  // All edits carry the same time and key. Fifty runs over three rows use the numbers 1 to 150,
  // and the last run gives rows 1, 2 and 4 the captions n148, n149 and n150.
  for (int i = 0; i < 50; ++i) nudge_all(t0);
  EXPECT_EQ(h.step_count(), 1u);
  EXPECT_EQ(h.stored_rows(), 6u) << "three rows, before and after, however long the run";
  f.table.select_rows({1, 2});  // another group with the same first row
  nudge_all(t0);
  EXPECT_EQ(h.step_count(), 2u);
  // Moves the selection elsewhere, so that what is selected after the undo must come from the
  // step.
  f.table.select_rows({3});
  ASSERT_TRUE(f.editor.undo());
  EXPECT_EQ(f.table.selected_rows(), (std::vector<int>{1, 2})) << "undo brings the whole selection back";
  ASSERT_TRUE(f.editor.undo());
  EXPECT_EQ(f.table.selected_rows(), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(f.table.row(1)->caption, "r1");
  EXPECT_EQ(f.table.row(4)->caption, "r4");
  ASSERT_TRUE(f.editor.redo());
  // Only the first step is redone, so the captions are those of the end of its run.
  EXPECT_EQ(f.table.row(4)->caption, "n150");
  EXPECT_EQ(f.table.selected_rows(), (std::vector<int>{1, 2, 4}));
}

TEST(edit_history, a_step_keeps_only_the_rows_it_changed) {
  editor_fixture f;
  f.table.append_rows(std::vector<area_row>(10000, area_row{"area", {"1", "2", "3", "4", "5"}}));
  f.editor.history().clear();
  // The fixture's repaint reads four numbers of every row, which would cost 40000 reads at each
  // repaint here.
  f.ui.on_repaint = nullptr;
  f.table.select(5000);
  for (int i = 0; i < 100; ++i) {
    // A new number in each round, from 10 to 109, so that Enter changes the row every time. With
    // the move up that makes two steps a round, 200 in all.
    f.fields.set_text(field::left, std::to_string(i + 10));
    f.editor.no_w_Keydown(key_enter);
    f.editor.upClick();
  }
  EXPECT_EQ(f.editor.history().step_count(), 200u);
  // This allows two row images a step on average. A copy of the table in each step would hold
  // 10000.
  EXPECT_LE(f.editor.history().stored_rows(), 400u);
}

// Rows removed or put back many at once are one record of the step, and
// undo and redo put them back in one pass, announced once, not row by row.
TEST(edit_history, many_rows_at_once_are_one_record_replayed_in_one_pass) {
  using k = table_change::kind;
  editor_fixture f;
  std::vector<area_row> rows;
  for (int i = 0; i < 100; ++i) rows.push_back({"r" + std::to_string(i), {"1", "2", "3", "4", "5"}});
  f.table.append_rows(rows);
  f.editor.history().clear();
  std::vector<int> gone;
  // Rows 3, 13 and so on up to 93, ten rows with no neighbours among them.
  for (int i = 3; i < 100; i += 10) gone.push_back(i);
  f.table.select_rows(gone);
  {
    // Clearing the selection belongs to the step too: undo brings back the ten selected rows, and
    // redo leaves nothing selected.
    edit_history::step step(f.editor.history());
    f.table.clear_selection();
    f.table.remove_rows_at(gone);
  }
  EXPECT_EQ(f.editor.history().step_count(), 1u);
  // A removed row is stored once, since it has no content after the step.
  EXPECT_EQ(f.editor.history().stored_rows(), gone.size());
  std::vector<k> heard;
  const auto sub = f.table.subscribe([&](const table_change& c) {
    // Leaves out selection, row state and redraw changes, so the list shows just how rows come and
    // go.
    if (c.what != k::row_state_changed && c.what != k::selection_changed &&
        c.what != k::rows_selection_changed && c.what != k::redraw_suspended && c.what != k::redraw_resumed)
      heard.push_back(c.what);
  });
  ASSERT_TRUE(f.editor.undo());
  EXPECT_EQ(f.table.rows(), rows);
  EXPECT_EQ(f.table.selected_rows(), gone);
  EXPECT_EQ(heard, (std::vector<k>{k::rows_inserting, k::rows_inserted}));
  heard.clear();
  ASSERT_TRUE(f.editor.redo());
  EXPECT_EQ(f.table.count(), 90);
  EXPECT_TRUE(f.table.selected_rows().empty());
  EXPECT_EQ(heard, (std::vector<k>{k::rows_removing, k::rows_removed}));
  // A run of neighbours comes back as one run too.
  ASSERT_TRUE(f.editor.undo());
  f.editor.history().clear();
  // Fifty neighbours, removed without a step object. Undo is expected to announce them as a run,
  // not as scattered rows.
  f.table.remove_rows(10, 50);
  heard.clear();
  ASSERT_TRUE(f.editor.undo());
  EXPECT_EQ(f.table.rows(), rows);
  EXPECT_EQ(heard, (std::vector<k>{k::inserting, k::inserted}));
}

// Opening a map replaces every row: that is where the history starts, not a
// step of it, and it keeps no copy of the rows.
TEST(edit_history, a_fresh_start_records_nothing_and_forgets_the_steps_before) {
  editor_fixture f;
  fill(f);
  f.table.select(1);
  f.editor.Glyxbtn1Click();  // a step to forget
  ASSERT_TRUE(f.editor.history().can_undo());
  {
    // While this object lives, the clearing and the refilling are not recorded. The block ends its
    // scope before the checks.
    edit_history::fresh_start fresh(f.editor.history());
    f.table.clear();
    f.table.append_rows(std::vector<area_row>(1000, area_row{"area", {"1", "2", "3", "4", "5"}}));
  }
  EXPECT_FALSE(f.editor.history().can_undo());
  EXPECT_TRUE(f.editor.history().at_saved_state());
  EXPECT_EQ(f.editor.history().stored_rows(), 0u);
  // Recording goes on as before afterwards.
  f.table.select(3);
  f.editor.Glyxbtn1Click();
  // The one removed row is all that is stored, with nothing kept from the thousand rows put in.
  EXPECT_EQ(f.editor.history().stored_rows(), 1u);
  ASSERT_TRUE(f.editor.history().undo());
  EXPECT_EQ(f.table.count(), 1000);
}

TEST(edit_history, two_hundred_random_commands_undone_save_the_loaded_file) {
  testing::temp_dir dir;
  // The save rewrites what follows the navigation data: a map without a
  // trailer comes back byte for byte.
  auto city = testing::sample_city();
  city.trailer.clear();
  const auto original = city.build();
  const auto path = dir.write("city.cmp", original);
  editor_fixture f;
  prepare_scratch_files(f.state, f.reporter, dir.file("scratch"));
  load_cmp(path, f.state, f.table, f.ui);
  // Loading put rows into the table, and the history has to start from that state for a full undo
  // to end there.
  f.editor.history().clear();
  const snapshot loaded = snap(f.table);

  // A fixed seed gives the same random numbers on each run, so a failure can be repeated.
  std::mt19937 random(20261216);
  // Returns 0 to n - 1 and needs n to be at least 1, which is why the cases that pick a row check
  // for an empty table first.
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  // Gives -20 to 279, so that values below 0 and above 255 also reach the clamping of the fields.
  auto number = [&] { return std::to_string(pick(300) - 20); };
  // Gives -1 to the last row, where -1 means nothing selected. It works on an empty table as well,
  // since pick then gets 1.
  auto select_some = [&] { f.table.select(pick(f.table.count() + 1) - 1); };
  for (int n = 0; n < 200; ++n) {
    select_some();
    switch (pick(9)) {
      case 0:
        f.fields.set_text(field::name, std::string("z").append(std::to_string(n)));
        f.fields.set_text(field::width, number());
        f.editor.Glyxbtn_addClick();
        break;
      case 1:
        f.fields.set_text(field::left, number());
        f.fields.set_text(field::fxt, number());
        f.editor.no_w_Keydown(key_enter);
        break;
      case 2:
        f.editor.Glyxbtn1Click();
        break;
      case 3:
        f.editor.ListView1KeyDown(key_delete);
        f.editor.ListView1KeyUp();
        break;
      case 4:
        f.editor.upClick();
        break;
      case 5:
        f.editor.downClick();
        break;
      case 6:
        if (f.table.count() > 0) f.editor.ListView1Edited(pick(f.table.count()), std::string(pick(40), 'e'));
        break;
      case 7:
        if (f.table.count() > 0)
          f.editor.set_row(pick(f.table.count()), {"set", {number(), "1", "2", "3", "4"}});
        break;
      case 8:
        // Loads the fields and moves the selection without touching a row, so it adds no step
        // between the others.
        f.editor.ListView1Click();
        f.editor.ListView1KeyDown(16);
        break;
    }
  }
  // Many draws change nothing, such as a deletion with nothing selected. This makes sure enough
  // real steps are left for the undo to mean something.
  ASSERT_GT(f.editor.history().step_count(), 100u);
  const snapshot edited = snap(f.table);
  while (f.editor.undo()) {
  }
  // Only the rows are compared. Selecting a row is no step, so undoing the first step restores the
  // selection made just before it, which need not be the one after loading.
  EXPECT_EQ(f.table.rows(), loaded.rows);
  EXPECT_TRUE(f.editor.history().at_saved_state());
  save_navigation_data(f.state, f.table, f.ui);
  EXPECT_EQ(testing::read_bytes(path), original);

  // The save in between must not drop the redo steps, since going forward again has to end at the
  // edited rows.
  while (f.editor.redo()) {
  }
  EXPECT_EQ(f.table.rows(), edited.rows);
}

}  // namespace
}  // namespace navareo
