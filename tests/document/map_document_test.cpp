#include "document/map_document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "map_builder.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace navareo {
namespace {

using testing::map_builder;
using testing::read_bytes;
using testing::recording_ui;
using testing::temp_dir;
using k = table_change::kind;

// A sub-item of a row set to text, as one edit.
void set_sub_item(map_document& doc, int row, int sub_item, std::string text) {
  area_row r = *doc.table().row(row);
  r.sub_items[static_cast<std::size_t>(sub_item)] = std::move(text);
  doc.replace_rows({{row, std::move(r)}});
}

map_builder two_areas() {
  map_builder m;
  m.records = {{0, 0, 10, 10, 1, "West"}, {100, 100, 20, 20, 2, "East"}};
  return m;
}

// A document with its scratch folder set up, the changes it announced
// recorded, and a map file to open.
struct document_fixture {
  temp_dir dir;
  recording_ui ui;
  map_document doc{ui};
  std::vector<document_change> heard;
  subscription listening = doc.subscribe([this](const document_change& c) { heard.push_back(c); });
  std::string path = dir.write("m.cmp", two_areas().build());

  document_fixture() { doc.prepare_scratch_files(dir.file("scratch")); }
  ~document_fixture() { doc.delete_scratch_files(); }

  // How many of the document's own events of type T were heard.
  template <class T>
  int count() const {
    int n = 0;
    for (const auto& c : heard) n += std::holds_alternative<T>(c);
    return n;
  }
  int count(k what) const {
    int n = 0;
    for (const auto& c : heard) n += table_change_of(c) && table_change_of(c)->what == what;
    return n;
  }
  std::vector<int> unsaved_states() const {
    std::vector<int> out;
    for (const auto& c : heard)
      if (const auto* u = std::get_if<unsaved_changed>(&c)) out.push_back(u->unsaved ? 1 : 0);
    return out;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& r : doc.table().rows()) out.push_back(r.caption);
    return out;
  }
  void edit_first_name(const std::string& name) {
    doc.select_row_and_load_fields(0);
    doc.set_field_text(field::name, name);
    doc.apply_fields(key_enter);
  }
};

TEST(map_document, opens_into_a_copy_adopted_only_when_the_load_completed) {
  document_fixture f;
  ASSERT_TRUE(f.doc.open(f.path).opened);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"West", "East"}));
  EXPECT_EQ(f.doc.state().current_file, f.path);
  EXPECT_EQ(f.count<file_opened>(), 1);
  EXPECT_FALSE(f.doc.has_unsaved_changes());
  f.edit_first_name("Changed");

  // A file that cannot be read, and one whose navigation data lies past its end.
  auto bytes = two_areas().build();
  bytes.resize(bytes.size() - 10);  // the last record is cut short
  const std::string cut = f.dir.write("cut.cmp", bytes);
  for (const std::string& bad : {f.dir.file("missing.cmp"), cut}) {
    SCOPED_TRACE(bad);
    const auto outcome = f.doc.open(bad);
    EXPECT_FALSE(outcome.opened);
    ASSERT_TRUE(outcome.failure);
    EXPECT_FALSE(outcome.failure->empty());
    EXPECT_EQ(f.names(), (std::vector<std::string>{"Changed", "East"})) << "the open map stays";
    EXPECT_EQ(f.doc.state().current_file, f.path) << "a save still writes where the rows came from";
    EXPECT_TRUE(f.doc.has_unsaved_changes());
    EXPECT_EQ(f.count<file_opened>(), 1);
  }
  EXPECT_EQ(f.doc.open(f.dir.file("missing.cmp")).failure, "No such file or directory");
  // A good open replaces everything, and the history starts afresh.
  ASSERT_TRUE(f.doc.open(f.path).opened);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"West", "East"}));
  EXPECT_FALSE(f.doc.has_unsaved_changes());
  EXPECT_FALSE(f.doc.undo());
}

TEST(map_document, unsaved_state_follows_the_history_and_is_announced_when_it_turns) {
  document_fixture f;
  // Without a file there is nowhere to save to.
  f.doc.add_area();
  EXPECT_FALSE(f.doc.has_unsaved_changes());
  ASSERT_TRUE(f.doc.open(f.path).opened);
  f.heard.clear();
  f.edit_first_name("A");
  f.edit_first_name("B");
  EXPECT_TRUE(f.doc.has_unsaved_changes());
  f.doc.undo();
  EXPECT_TRUE(f.doc.has_unsaved_changes());
  f.doc.undo();
  EXPECT_FALSE(f.doc.has_unsaved_changes());
  f.doc.redo();
  ASSERT_TRUE(f.doc.save());
  EXPECT_FALSE(f.doc.has_unsaved_changes());
  EXPECT_EQ(f.count<saved>(), 1);
  f.doc.undo();  // back behind the saved state
  EXPECT_TRUE(f.doc.has_unsaved_changes());
  EXPECT_EQ(f.unsaved_states(), (std::vector<int>{1, 0, 1, 0, 1}));
}

TEST(map_document, a_save_writes_the_rows_of_its_start_and_refuses_to_run_twice) {
  document_fixture f;
  ASSERT_TRUE(f.doc.open(f.path).opened);
  f.edit_first_name("Saved");
  bool once = false;
  map_document::open_outcome reopened{true, std::nullopt};
  bool nested_save = true, close_waits = false;
  f.ui.on_process_events = [&] {
    if (once) return;
    once = true;
    // What the events let run in the middle of a save.
    EXPECT_TRUE(f.doc.saving());
    nested_save = f.doc.save();
    reopened = f.doc.open(f.path);
    close_waits = f.doc.request_close() == map_document::close_answer::deferred;
    f.edit_first_name("Later");
  };
  EXPECT_TRUE(f.doc.save());
  f.ui.on_process_events = nullptr;
  EXPECT_FALSE(nested_save);
  EXPECT_FALSE(reopened.opened);
  EXPECT_FALSE(reopened.failure);
  EXPECT_TRUE(close_waits);
  EXPECT_EQ(f.count<close_after_save>(), 1) << "the close goes on once the save has ended";
  EXPECT_FALSE(f.doc.saving());
  // The file holds the rows as the save found them; the later edit is still unsaved.
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Later", "East"}));
  EXPECT_TRUE(f.doc.has_unsaved_changes());
  map_document other(f.ui);
  ASSERT_TRUE(other.open(f.path).opened);
  EXPECT_EQ(other.table().row(0)->caption, "Saved");
}

TEST(map_document, a_failed_save_is_reported_and_leaves_the_changes_unsaved) {
  document_fixture f;
  std::vector<std::string> reported;
  f.doc.reporter().set_sink([&](const std::string& m) { reported.push_back(m); });
  ASSERT_TRUE(f.doc.open(f.path).opened);
  set_sub_item(f.doc, 0, 0, "1k");  // not a number: the save stops there
  const auto before = read_bytes(f.path);
  EXPECT_FALSE(f.doc.save());
  EXPECT_FALSE(f.doc.saving());
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("'1k' is not a valid integer value"), std::string::npos) << reported[0];
  EXPECT_EQ(read_bytes(f.path), before);
  EXPECT_TRUE(f.doc.has_unsaved_changes());
  EXPECT_EQ(f.count<saved>(), 0);
}

TEST(map_document, a_file_changed_on_disk_is_overwritten_only_when_the_user_says_so) {
  document_fixture f;
  ASSERT_TRUE(f.doc.open(f.path).opened);
  f.edit_first_name("Mine");
  // Another program rewrites the file's zones meanwhile.
  map_builder theirs = two_areas();
  theirs.records[1].name = "Theirs";
  testing::write_bytes(f.path, theirs.build());
  const auto changed = read_bytes(f.path);

  EXPECT_FALSE(f.doc.save());
  EXPECT_EQ(f.ui.overwrite_questions, std::vector<std::string>{f.path});
  EXPECT_EQ(read_bytes(f.path), changed) << "no answer: nothing written";
  EXPECT_TRUE(f.doc.has_unsaved_changes());

  // Without a window to ask in, the answer is no.
  f.doc.set_ui(nullptr);
  EXPECT_FALSE(f.doc.save());
  EXPECT_EQ(read_bytes(f.path), changed);
  f.doc.set_ui(&f.ui);

  f.ui.overwrite_answers.push_back(true);
  EXPECT_TRUE(f.doc.save());
  EXPECT_EQ(f.ui.overwrite_questions.size(), 2u);
  EXPECT_FALSE(f.doc.has_unsaved_changes());
  map_document other(f.ui);
  ASSERT_TRUE(other.open(f.path).opened);
  EXPECT_EQ(other.table().row(0)->caption, "Mine");
  EXPECT_EQ(other.table().row(1)->caption, "East");
}

TEST(map_document, undo_and_redo_bring_back_the_steps_selection_and_reload_the_fields) {
  document_fixture f;
  ASSERT_TRUE(f.doc.open(f.path).opened);
  f.doc.select_row_and_load_fields(1);
  EXPECT_EQ(f.doc.table().focus(), 1);
  f.doc.set_row_values(1, rect_values{5, 6, 7, 8});
  EXPECT_EQ(f.doc.fields().text(field::left), "5") << "the selected row's fields follow";
  f.doc.select_row_and_load_fields(0);
  ASSERT_TRUE(f.doc.undo());
  EXPECT_EQ(f.doc.table().selected(), 1);
  EXPECT_EQ(f.doc.fields().text(field::name), "East");
  EXPECT_EQ(f.doc.fields().text(field::left), "100");
  // Enter now writes what the row holds: the undone change does not come back.
  f.doc.apply_fields(key_enter);
  EXPECT_EQ(f.doc.table().row(1)->sub_items, (std::vector<std::string>{"100", "100", "20", "20", "2"}));
  ASSERT_TRUE(f.doc.redo());
  EXPECT_EQ(f.doc.fields().text(field::left), "5");
  // Values a row already holds add no step.
  f.doc.set_row_values(1, rect_values{5, 6, 7, 8});
  ASSERT_TRUE(f.doc.undo());
  EXPECT_FALSE(f.doc.undo());
}

TEST(map_document, key_edits_of_one_area_in_quick_succession_are_one_step) {
  using edit = map_document::value_edit;
  document_fixture f;
  ASSERT_TRUE(f.doc.open(f.path).opened);
  edit_history::time_point now{};
  f.doc.set_clock([&] { return now; });
  const auto step = [&](int ms) { now += std::chrono::milliseconds(ms); };
  const auto left_of = [&](int row) { return f.doc.table().row(row)->sub_items[0]; };
  f.doc.select_row_and_load_fields(1);
  // Fifty-eight presses, each within a second of the last, take one undo.
  for (int i = 1; i <= 58; ++i, step(900)) f.doc.set_row_values(1, {100 + i, 100, 20, 20}, edit::nudge);
  EXPECT_EQ(left_of(1), "158");
  EXPECT_EQ(f.doc.history().step_count(), 1u);
  ASSERT_TRUE(f.doc.undo());
  EXPECT_EQ(left_of(1), "100");
  EXPECT_FALSE(f.doc.undo());
  ASSERT_TRUE(f.doc.redo());
  EXPECT_EQ(left_of(1), "158");

  struct run_breaker {
    const char* what;
    std::function<void()> between;
  };
  const run_breaker breakers[] = {
      {"more than a second", [&] { step(1001); }},
      {"a resize by key",
       [&] {
         f.doc.set_row_values(1, {201, 100, 21, 20}, edit::key_resize);
       }},
      {"another area",
       [&] {
         f.doc.set_row_values(0, {1, 0, 10, 10}, edit::nudge);
       }},
      {"another kind of edit",
       [&] {
         f.doc.set_row_values(1, {201, 100, 22, 20});
       }},
      {"an undo and redo", [&] { f.doc.undo(), f.doc.redo(); }},
      {"a save", [&] { ASSERT_TRUE(f.doc.save()); }},
  };
  for (const auto& b : breakers) {
    SCOPED_TRACE(b.what);
    f.doc.set_row_values(1, {201, 100, 20, 20}, edit::nudge);
    const std::size_t steps = f.doc.history().step_count();
    b.between();
    const std::size_t between = f.doc.history().step_count();
    f.doc.set_row_values(1, {202, 100, 20, 20}, edit::nudge);
    EXPECT_EQ(f.doc.history().step_count(), between + 1) << "after " << steps;
    ASSERT_TRUE(f.doc.undo());
    EXPECT_EQ(left_of(1), "201");
    ASSERT_TRUE(f.doc.redo());
  }
  // A run that comes back where it started leaves nothing to undo, and the
  // document is as saved again.
  ASSERT_TRUE(f.doc.save());
  step(2000);
  f.doc.set_row_values(1, {203, 100, 20, 20}, edit::nudge);
  EXPECT_TRUE(f.doc.has_unsaved_changes());
  f.doc.set_row_values(1, {202, 100, 20, 20}, edit::nudge);
  EXPECT_FALSE(f.doc.has_unsaved_changes());
  EXPECT_EQ(left_of(1), "202");
}

TEST(map_document, a_drawn_area_is_named_selected_and_undone_in_one_step) {
  document_fixture f;
  ASSERT_TRUE(f.doc.open(f.path).opened);
  f.doc.select_row_and_load_fields(0);
  drag_state drag;
  drag_press(drag, 40, 50);
  f.doc.add_drawn_area(*drag_release(drag, 46, 53));
  ASSERT_EQ(f.doc.table().count(), 3);
  EXPECT_EQ(f.doc.table().selected(), 2);
  EXPECT_EQ(f.doc.table().focus(), 2);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"West", "East", "new area"}));
  EXPECT_EQ(f.doc.table().row(2)->sub_items, (std::vector<std::string>{"40", "50", "6", "3", "0"}));
  // Enter in the fields now edits the new area, never the one selected before.
  f.doc.set_field_text(field::name, "pond");
  f.doc.apply_fields(key_enter);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"West", "East", "pond"}));
  ASSERT_TRUE(f.doc.undo());
  ASSERT_TRUE(f.doc.undo());
  EXPECT_EQ(f.doc.table().count(), 2);
  EXPECT_EQ(f.doc.table().selected(), 0);
  ASSERT_TRUE(f.doc.redo());
  EXPECT_EQ(f.doc.table().selected(), 2);
  EXPECT_EQ(f.doc.fields().text(field::name), "new area");
}

TEST(map_document, commands_announce_through_one_subscription_that_can_end) {
  document_fixture f;
  ASSERT_TRUE(f.doc.open(f.path).opened);
  f.heard.clear();
  f.doc.set_area_colour({1, 2, 3});
  f.doc.set_area_colour({1, 2, 3});
  f.doc.set_selection_colour({4, 5, 6});
  EXPECT_EQ(f.count<colours_changed>(), 2) << "a colour set twice is one change";
  EXPECT_EQ(f.doc.area_colour(), (rgb{1, 2, 3}));
  f.doc.set_picture({2, 1, {0xFF000000u, 0xFFFFFFFFu}});
  const auto first = f.doc.picture().generation;
  f.doc.set_picture({2, 1, {0xFF000000u, 0xFFFFFFFFu}});
  EXPECT_GT(f.doc.picture().generation, first);
  EXPECT_EQ(f.count<picture_changed>(), 2);
  f.doc.select_row_and_load_fields(1);
  EXPECT_GE(f.count(k::selection_changed), 1);
  EXPECT_GE(f.count(k::field_changed), 1);
  f.doc.move_up();
  EXPECT_EQ(f.names(), (std::vector<std::string>{"East", "West"}));
  EXPECT_GE(f.count(k::inserted), 1);
  f.listening.reset();
  f.heard.clear();
  f.doc.delete_selected();
  f.doc.set_area_colour({9, 9, 9});
  EXPECT_TRUE(f.heard.empty());
  EXPECT_EQ(f.names(), std::vector<std::string>{"West"});
}

TEST(map_document, the_analysis_follows_the_rows) {
  document_fixture f;
  ASSERT_TRUE(f.doc.open(f.path).opened);
  EXPECT_EQ(f.doc.analysis().cover.uncovered, 65536 - 100 - 400);
  EXPECT_EQ(f.doc.analysis().rows_under(105, 105), std::vector<int>{1});
  // West grows over East, which then wins no block.
  f.doc.set_row_values(0, rect_values{0, 0, 200, 200});
  EXPECT_EQ(f.doc.analysis().rows_under(105, 105), (std::vector<int>{0, 1}));
  EXPECT_TRUE(f.doc.analysis().is_hidden(1));
  EXPECT_EQ(f.doc.analysis().cover.uncovered, 65536 - 40000);
  set_sub_item(f.doc, 1, 0, "oops");
  EXPECT_FALSE(f.doc.analysis().areas[1]);
  EXPECT_TRUE(f.doc.analysis().rows_under(-1, 0).empty());
}

// Cover gaps: the new rows at the end, one undo step, the analysis left with
// no block in no area; nothing changes when it refuses.
TEST(map_document, cover_gaps_adds_its_rows_as_one_step) {
  document_fixture f;
  ASSERT_TRUE(f.doc.open(f.path).opened);
  f.doc.select_row_and_load_fields(1);
  const std::size_t steps = f.doc.history().step_count();
  const map_document::cover_outcome done = f.doc.cover_gaps();
  const int added = f.doc.table().count() - 2;
  ASSERT_GT(added, 2);
  EXPECT_EQ(done.added, static_cast<std::size_t>(added));
  EXPECT_EQ(done.message, "Added " + std::to_string(added) + " gap areas");
  EXPECT_EQ(f.doc.history().step_count(), steps + 1);
  EXPECT_EQ(f.doc.analysis().cover.uncovered, 0);
  EXPECT_TRUE(f.doc.has_unsaved_changes());
  // fxt 1 and 2 are taken; the rows come top to bottom, then left to right.
  EXPECT_EQ(*f.doc.table().row(2), (area_row{"gap", {"10", "0", "246", "10", "0"}}));
  for (int row = 2; row < f.doc.table().count(); ++row) {
    EXPECT_EQ(f.doc.table().row(row)->caption, "gap");
    EXPECT_EQ(f.doc.table().row(row)->sub_items.back(), "0");
  }
  std::vector<int> new_rows;
  for (int row = 2; row < 2 + added; ++row) new_rows.push_back(row);
  EXPECT_EQ(f.doc.selected_rows(), new_rows);
  EXPECT_EQ(f.doc.table().focus(), 2);
  EXPECT_EQ(f.doc.fields().text(field::name), "gap");
  EXPECT_EQ(f.doc.cover_gaps().message, "every block is in an area; there are no gaps to cover");
  EXPECT_EQ(f.doc.selected_rows(), new_rows);
  EXPECT_EQ(f.doc.table().count(), 2 + added);
  ASSERT_TRUE(f.doc.undo());
  EXPECT_EQ(f.names(), (std::vector<std::string>{"West", "East"}));
  EXPECT_EQ(f.doc.selected_rows(), std::vector<int>{1});
  EXPECT_FALSE(f.doc.has_unsaved_changes());
  ASSERT_TRUE(f.doc.redo());
  EXPECT_EQ(f.doc.table().count(), 2 + added);
  EXPECT_EQ(f.doc.selected_rows(), new_rows);

  // A row that does not read hides where its blocks are.
  ASSERT_TRUE(f.doc.undo());
  set_sub_item(f.doc, 1, 2, "wide");
  const std::size_t before = f.doc.history().step_count();
  EXPECT_EQ(f.doc.cover_gaps().message,
            "row 2 does not read ('wide' is not a valid integer value); no gap area was added");
  EXPECT_EQ(f.doc.table().count(), 2);
  EXPECT_EQ(f.doc.history().step_count(), before);
}

// Reordering by Page Up / Page Down / Home / End: each is one step, the
// area stays selected, and a move past either end changes nothing.
TEST(map_document, the_selected_row_moves_to_a_place_as_one_step) {
  document_fixture f;
  ASSERT_TRUE(f.doc.open(f.path).opened);
  f.doc.set_field_text(field::name, "New");
  f.doc.add_area();
  ASSERT_EQ(f.names(), (std::vector<std::string>{"West", "East", "New"}));
  f.doc.select_row_and_load_fields(2);
  f.doc.move_selected_to(0);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"New", "West", "East"}));
  EXPECT_EQ(f.doc.table().selected(), 0);
  f.doc.move_selected_to(-1);
  f.doc.move_selected_to(0);
  ASSERT_TRUE(f.doc.undo());
  EXPECT_EQ(f.names(), (std::vector<std::string>{"West", "East", "New"}))
      << "one step, and the refused moves none";
  EXPECT_EQ(f.doc.table().selected(), 2);
  f.doc.select_row_and_load_fields(0);
  f.doc.move_selected_to(99);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"East", "New", "West"}));
  EXPECT_EQ(f.doc.table().selected(), 2);
  f.doc.select_row_and_load_fields(-1);
  f.doc.move_selected_to(0);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"East", "New", "West"})) << "nothing selected";
}

map_builder five_areas() {
  map_builder m;
  m.records = {{0, 0, 10, 10, 1, "A"},
               {20, 0, 10, 10, 2, "B"},
               {40, 0, 10, 10, 3, "C"},
               {60, 0, 10, 10, 4, "D"},
               {80, 0, 10, 10, 5, "E"}};
  return m;
}

TEST(map_document, selects_several_rows_and_loads_the_fields_from_the_first) {
  document_fixture f;
  ASSERT_TRUE(f.doc.open(f.dir.write("five.cmp", five_areas().build())).opened);
  f.heard.clear();
  f.doc.select_rows({3, 1, 3, 17});
  EXPECT_EQ(f.doc.selected_rows(), (std::vector<int>{1, 3}));
  EXPECT_EQ(f.doc.table().selected(), 1);
  EXPECT_EQ(f.doc.table().focus(), 1);
  EXPECT_EQ(f.doc.fields().text(field::name), "B");
  EXPECT_EQ(f.count(k::rows_selection_changed), 1);
  f.doc.toggle_row(0);
  EXPECT_EQ(f.doc.selected_rows(), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(f.doc.fields().text(field::name), "A");
  f.doc.toggle_row(1);
  f.doc.toggle_row(9);  // no such row: nothing
  EXPECT_EQ(f.doc.selected_rows(), (std::vector<int>{0, 3}));
  f.doc.select_all();
  EXPECT_EQ(f.doc.selected_rows(), (std::vector<int>{0, 1, 2, 3, 4}));
  f.doc.clear_selection();
  EXPECT_TRUE(f.doc.selected_rows().empty());
  EXPECT_EQ(f.doc.fields().text(field::name), "A") << "nothing selected: the fields keep their texts";
  EXPECT_FALSE(f.doc.history().can_undo()) << "selecting is no edit";
}

// The main window's commands keep one selected row, as they always have.
TEST(map_document, the_main_windows_row_commands_leave_a_single_selection) {
  struct command_case {
    const char* what;
    std::function<void(map_document&)> run;
    std::vector<std::string> names;
    std::vector<int> selected;
  };
  const command_case cases[] = {
      {"click", [](map_document& d) { d.select_row_and_load_fields(4); }, {"A", "B", "C", "D", "E"}, {4}},
      {"Delete key", [](map_document& d) { d.table_key_down(key_delete); }, {"A", "C", "D", "E"}, {0}},
      {"delete button", [](map_document& d) { d.delete_selected(); }, {"A", "C", "D", "E"}, {1}},
      {"up", [](map_document& d) { d.move_up(); }, {"B", "A", "C", "D", "E"}, {0}},
      {"down", [](map_document& d) { d.move_down(); }, {"A", "C", "B", "D", "E"}, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    document_fixture f;
    ASSERT_TRUE(f.doc.open(f.dir.write("five.cmp", five_areas().build())).opened);
    f.doc.select_rows({1, 2, 3});
    c.run(f.doc);
    EXPECT_EQ(f.names(), c.names);
    EXPECT_EQ(f.doc.selected_rows(), c.selected);
  }
}

TEST(map_document, a_group_moves_and_goes_as_one_step) {
  using edit = map_document::value_edit;
  document_fixture f;
  ASSERT_TRUE(f.doc.open(f.dir.write("five.cmp", five_areas().build())).opened);
  edit_history::time_point now{};
  f.doc.set_clock([&] { return now; });
  const auto lefts = [&] {
    std::vector<std::string> out;
    for (const auto& r : f.doc.table().rows()) out.push_back(r.sub_items[0]);
    return out;
  };
  f.doc.select_rows({1, 3});
  for (int i = 1; i <= 5; ++i)
    f.doc.set_rows_values({{1, {20 + i, 0, 10, 10}}, {3, {60 + i, 0, 10, 10}}}, edit::nudge);
  EXPECT_EQ(lefts(), (std::vector<std::string>{"0", "25", "40", "65", "80"}));
  EXPECT_EQ(f.doc.fields().text(field::left), "25") << "the first selected row's fields follow";
  EXPECT_EQ(f.doc.history().step_count(), 1u);
  f.doc.select_rows({1, 3, 4});  // another group: a step of its own
  f.doc.set_rows_values({{1, {30, 0, 10, 10}}, {3, {70, 0, 10, 10}}, {4, {90, 0, 10, 10}}}, edit::nudge);
  EXPECT_EQ(f.doc.history().step_count(), 2u);
  ASSERT_TRUE(f.doc.undo());
  ASSERT_TRUE(f.doc.undo());
  EXPECT_EQ(lefts(), (std::vector<std::string>{"0", "20", "40", "60", "80"}));
  EXPECT_EQ(f.doc.selected_rows(), (std::vector<int>{1, 3}));
  ASSERT_TRUE(f.doc.redo());

  // Delete: every selected row goes in one step and nothing stays selected;
  // undo brings the rows back to their places with their selection.
  f.doc.select_rows({0, 2, 3});
  f.heard.clear();
  f.doc.delete_selected_rows();
  EXPECT_EQ(f.names(), (std::vector<std::string>{"B", "E"}));
  EXPECT_TRUE(f.doc.selected_rows().empty());
  EXPECT_EQ(f.doc.state().area_count, 2);
  EXPECT_EQ(f.count(k::rows_removed), 1) << "the two runs of rows go as one change";
  EXPECT_EQ(f.count(k::removed), 0);
  ASSERT_TRUE(f.doc.undo());
  EXPECT_EQ(f.names(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(f.doc.selected_rows(), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(lefts(), (std::vector<std::string>{"0", "25", "40", "65", "80"}));
  ASSERT_TRUE(f.doc.redo());
  EXPECT_EQ(f.names(), (std::vector<std::string>{"B", "E"}));
  // One selected row goes as the delete button takes it: the next one is selected.
  f.doc.select_rows({0});
  f.doc.delete_selected_rows();
  EXPECT_EQ(f.names(), (std::vector<std::string>{"E"}));
  EXPECT_EQ(f.doc.selected_rows(), (std::vector<int>{0}));
  EXPECT_THROW(f.doc.replace_rows({{0, area_row{"x", {"1", "1", "1", "1", "1"}}}, {5, area_row{}}}),
               std::out_of_range);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"E"})) << "a row outside the table changes nothing";
}

// Areas drawn before any file was opened have nowhere to be saved: the
// document says so, so that closing asks first; an opened file ends it.
TEST(map_document, knows_of_rows_that_no_file_keeps) {
  document_fixture f;
  EXPECT_FALSE(f.doc.has_rows_without_file());
  f.doc.add_area();
  EXPECT_TRUE(f.doc.has_rows_without_file());
  EXPECT_FALSE(f.doc.has_unsaved_changes());
  EXPECT_FALSE(f.doc.open(f.dir.file("missing.cmp")).opened);
  EXPECT_TRUE(f.doc.has_rows_without_file()) << "a failed open keeps them and still has no file";
  ASSERT_TRUE(f.doc.open(f.path).opened);
  EXPECT_FALSE(f.doc.has_rows_without_file());
}

}  // namespace
}  // namespace navareo

namespace navareo {
namespace {

// Whatever changes a row or the selection outside the main window's own
// commands leaves the entry fields showing the selected row, so that Enter
// writes it back as it is; the main window's delete and Delete key leave them
// as they were until the window loads them.
TEST(map_document, the_entry_fields_follow_every_edit_but_the_main_windows_own) {
  struct follow_case {
    const char* what;
    std::function<void(map_document&)> run;
    std::string name_after;  // the entry field's name afterwards
  };
  const follow_case cases[] = {
      {"panel rename", [](map_document& d) { d.set_selected_areas_field(field::name, "B North"); },
       "B North"},
      {"panel left", [](map_document& d) { d.set_selected_areas_field(field::left, "7"); }, "B"},
      {"moved on the map",
       [](map_document& d) {
         d.set_row_values(1, rect_values{1, 2, 3, 4});
       },
       "B"},
      {"deleted on the map", [](map_document& d) { d.delete_selected_rows(); }, "C"},
      {"raised on the map", [](map_document& d) { d.move_selected_to(0); }, "B"},
      {"selected in the list", [](map_document& d) { d.select_rows({3}); }, "D"},
      {"undone", [](map_document& d) { d.undo(); }, "A"},
      {"main window's delete", [](map_document& d) { d.delete_selected(); }, "typed"},
      {"main window's Delete key", [](map_document& d) { d.table_key_down(key_delete); }, "typed"},
      {"main window's up", [](map_document& d) { d.move_up(); }, "typed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    document_fixture f;
    ASSERT_TRUE(f.doc.open(f.dir.write("five.cmp", five_areas().build())).opened);
    f.doc.select_row_and_load_fields(0);
    f.doc.set_field_text(field::name, "A");
    f.doc.set_field_text(field::fxt, "9");
    f.doc.apply_fields(key_enter);  // a step to undo
    f.doc.select_row_and_load_fields(1);
    f.doc.set_field_text(field::name, "typed");
    c.run(f.doc);
    EXPECT_EQ(f.doc.fields().text(field::name), c.name_after);
    const area_row* selected = f.doc.table().row(f.doc.table().selected());
    ASSERT_TRUE(selected);
    if (c.name_after == "typed") continue;
    // Enter now writes the selected row as it is.
    const area_row before = *selected;
    f.doc.apply_fields(key_enter);
    EXPECT_EQ(*f.doc.table().row(f.doc.table().selected()), before);
  }
}

// The panel's rules: the name in the code page and within 30 bytes, numbers
// kept within 0 .. 255 and written as decimals, a blank keeping each of
// several areas' values; one step for all the selected areas.
TEST(map_document, a_value_for_the_selected_areas_follows_the_fields_rules) {
  struct value_case {
    std::vector<int> selected;
    field f;
    std::string text;
    std::optional<std::string> refusal;
    std::vector<std::string> names, lefts;  // of rows 0 .. 2 afterwards
  };
  const std::vector<std::string> names{"A", "B", "C"}, lefts{"0", "20", "40"};
  const value_case cases[] = {
      {{1}, field::name, "P\u0159\u00edstav", {}, {"A", "P\xf8\xedstav", "C"}, lefts},
      {{1},
       field::name,
       "\u65e5",
       "The name has a character that the map's code page cannot hold.",
       names,
       lefts},
      {{1},
       field::name,
       std::string(31, 'x'),
       "The name is 31 bytes long; a name holds at most 30.",
       names,
       lefts},
      {{1}, field::name, "", {}, {"A", "", "C"}, lefts},
      {{0, 2}, field::name, "", {}, names, lefts},
      {{0, 2}, field::left, "", {}, names, lefts},
      {{0, 2}, field::left, "300", {}, names, {"255", "20", "255"}},
      {{1}, field::left, "-4", {}, names, {"0", "0", "40"}},
      {{1}, field::left, "$10", {}, names, {"0", "16", "40"}},
      {{1}, field::left, "007", {}, names, {"0", "7", "40"}},
      {{1}, field::left, "x", {}, names, {"0", "0", "40"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    document_fixture f;
    ASSERT_TRUE(f.doc.open(f.dir.write("five.cmp", five_areas().build())).opened);
    f.doc.select_rows(c.selected);
    EXPECT_EQ(f.doc.set_selected_areas_field(c.f, c.text), c.refusal);
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(f.doc.table().row(row)->caption, c.names[static_cast<std::size_t>(row)]);
      EXPECT_EQ(f.doc.table().row(row)->sub_items[0], c.lefts[static_cast<std::size_t>(row)]);
    }
    const bool changed = c.names != names || c.lefts != lefts;
    EXPECT_EQ(f.doc.history().step_count(), changed ? 1u : 0u);
  }
}

}  // namespace
}  // namespace navareo

namespace navareo {
namespace {

using answer = ui_services::unsaved_answer;

// Open asks before it would lose the rows: unsaved changes (save, discard or
// cancel) or rows no file keeps; only then is the file chosen.
TEST(map_document, open_settles_unsaved_changes_before_the_file_is_chosen) {
  struct open_case {
    const char* what;
    bool open_first, edit;
    std::optional<answer> reply;  // to "Save changes?"
    bool discard_rows;            // the answer about rows without a file
    bool chosen;                  // the file was asked for and opened
    bool first_saved;             // m.cmp holds the edit
  };
  const open_case cases[] = {
      {"no change", true, false, std::nullopt, false, true, false},
      {"cancel", true, true, answer::cancel, false, false, false},
      {"discard", true, true, answer::discard, false, true, false},
      {"save", true, true, answer::save, false, true, true},
      {"rows without a file, kept", false, true, std::nullopt, false, false, false},
      {"rows without a file, thrown away", false, true, std::nullopt, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    document_fixture f;
    const std::string other = f.dir.write("other.cmp", five_areas().build());
    if (c.open_first) {
      ASSERT_TRUE(f.doc.open_map(f.path).opened);
    }
    if (c.edit) f.doc.add_area();
    if (c.reply) f.ui.unsaved_answers.push_back(*c.reply);
    f.ui.discard_answer = c.discard_rows;
    int chooser_calls = 0;
    const auto outcome = f.doc.open_chosen([&]() -> std::optional<std::string> {
      ++chooser_calls;
      return other;
    });
    EXPECT_EQ(chooser_calls, c.chosen ? 1 : 0);
    EXPECT_EQ(outcome.opened, c.chosen);
    EXPECT_EQ(f.ui.unsaved_questions,
              c.reply ? std::vector<std::string>{f.path} : std::vector<std::string>{});
    EXPECT_EQ(f.ui.discard_questions, c.open_first ? 0 : 1);
    EXPECT_EQ(f.doc.state().current_file, c.chosen ? other : (c.open_first ? f.path : ""));
    map_document reread;
    ASSERT_TRUE(reread.open(f.path).opened);
    EXPECT_EQ(reread.table().count(), c.first_saved ? 3 : 2);
  }
  // A cancelled dialog changes nothing.
  document_fixture f;
  ASSERT_TRUE(f.doc.open_map(f.path).opened);
  EXPECT_FALSE(f.doc.open_chosen([] { return std::optional<std::string>(); }).opened);
  EXPECT_EQ(f.doc.state().current_file, f.path);
}

// A file that fails to load is reported, after the caller has heard why, and
// the open map, its rows, its picture and its file stay; a good one brings
// its picture, read from the base table.
TEST(map_document, a_failed_open_is_reported_and_keeps_the_map_and_its_picture) {
  document_fixture f;
  std::vector<std::string> said;
  f.doc.reporter().set_sink([&](const std::string& m) { said.push_back("box: " + m); });
  map_builder m = two_areas();
  m.base_table[0] = 0xFF302010;
  m.base_table[256 * 3 + 2] = 0x00ABCDEF;
  ASSERT_TRUE(f.doc.open_map(f.dir.write("pic.cmp", m.build())).opened);
  ASSERT_EQ(f.doc.picture().width, 256);
  EXPECT_EQ(f.doc.picture().pixels[0], 0xFF302010u);
  EXPECT_EQ(f.doc.picture().pixels[256 * 3 + 2], 0xFFABCDEFu) << "the fourth byte is not shown";
  EXPECT_FALSE(file_exists(f.dir.file("scratch/temp.raw")));
  const std::uint64_t generation = f.doc.picture().generation;
  f.doc.add_area();

  auto bytes = two_areas().build();
  bytes.resize(bytes.size() - 10);
  const std::string cut = f.dir.write("cut.cmp", bytes);
  const auto outcome =
      f.doc.open_map(cut, [&](const std::string& reason) { said.push_back("caller: " + reason); });
  EXPECT_FALSE(outcome.opened);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0], "caller: " + *outcome.failure);
  EXPECT_EQ(said[1], "box: Cannot load map file " + cut + "\r" + *outcome.failure);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"West", "East", "new area"}));
  EXPECT_EQ(f.doc.state().current_file, f.dir.file("pic.cmp"));
  EXPECT_EQ(f.doc.picture().generation, generation);
  EXPECT_TRUE(f.doc.has_unsaved_changes());
}

// A close waits for a running save and goes on when it has ended; otherwise
// it asks about unsaved changes as an open does.
TEST(map_document, a_close_during_a_save_waits_for_its_end) {
  document_fixture f;
  ASSERT_TRUE(f.doc.open_map(f.path).opened);
  EXPECT_EQ(f.doc.request_close(), map_document::close_answer::close);
  f.doc.add_area();
  std::optional<map_document::close_answer> during;
  f.ui.on_process_events = [&] {
    if (!during) during = f.doc.request_close();
  };
  ASSERT_TRUE(f.doc.save());
  f.ui.on_process_events = nullptr;
  EXPECT_EQ(during, map_document::close_answer::deferred);
  EXPECT_TRUE(f.ui.unsaved_questions.empty()) << "nothing asked while the save ran";
  EXPECT_EQ(f.count<close_after_save>(), 1);
  ASSERT_TRUE(f.doc.save());
  EXPECT_EQ(f.count<close_after_save>(), 1) << "once";

  f.doc.add_area();
  EXPECT_EQ(f.doc.request_close(), map_document::close_answer::cancel);
  f.ui.unsaved_answers.push_back(answer::discard);
  EXPECT_EQ(f.doc.request_close(), map_document::close_answer::close);
  EXPECT_EQ(f.ui.unsaved_questions.size(), 2u);
}

}  // namespace
}  // namespace navareo

namespace navareo {
namespace {

// "Show these areas": the rows that read, framed together on the grid, at
// least a block wide and high; the first block in no area with the coverage.
TEST(map_document, a_request_to_show_rows_frames_them_on_the_grid) {
  document_fixture f;
  ASSERT_TRUE(f.doc.open(f.dir.write("five.cmp", five_areas().build())).opened);
  area_row off = *f.doc.table().row(4);
  off.sub_items = {"250", "250", "0", "9", "5"};
  f.doc.replace_rows({{4, off}});
  area_row unread = *f.doc.table().row(3);
  unread.sub_items[0] = "far";
  f.doc.replace_rows({{3, unread}});
  const auto request = [&](const std::function<void()>& ask) -> std::optional<show_blocks_request> {
    f.heard.clear();
    ask();
    for (const auto& c : f.heard)
      if (const auto* r = std::get_if<show_blocks_request>(&c)) return *r;
    return std::nullopt;
  };
  struct frame_case {
    std::vector<int> rows;
    std::optional<rect_values> frame;
  };
  const frame_case cases[] = {
      {{1}, rect_values{20, 0, 10, 10}},
      {{0, 2}, rect_values{0, 0, 50, 10}},
      {{4}, rect_values{250, 250, 1, 6}},  // no width, and past the edge
      {{3}, std::nullopt},                 // does not read
      {{3, 1, 99}, rect_values{20, 0, 10, 10}},
  };
  for (const auto& c : cases) {
    const auto r = request([&] { f.doc.show_rows(c.rows, true); });
    ASSERT_EQ(r.has_value(), c.frame.has_value());
    if (!r) continue;
    EXPECT_EQ(r->frame, *c.frame);
    EXPECT_TRUE(r->zoom_out);
    EXPECT_FALSE(r->show_coverage);
  }
  const auto r = request([&] { f.doc.show_first_uncovered_block(); });
  ASSERT_TRUE(r);
  EXPECT_EQ(r->frame, (rect_values{10, 0, 1, 1}));
  EXPECT_TRUE(r->show_coverage);
}

}  // namespace
}  // namespace navareo
