/*
 * Checks the table that holds the area rows: its selection and focus, the announcements it makes
 * to subscribers, and its operations on many rows at once. Changes are made directly on a table,
 * and a subscriber records what is announced and in which order. Selection and focus are indexes,
 * so an insertion or removal before them has to shift them, and much of the checking is about that
 * shift. The one-pass operations on scattered rows are compared with the same work done one row at
 * a time.
 */
#include "areas/area_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "areas/edit_history.h"

namespace navareo {
namespace {

TEST(area_table, selection_and_focus_follow_inserts_and_removals) {
  area_table t;
  int changes = 0;
  // The subscription object has to stay alive while changes are counted, because dropping it ends
  // the calls. A change that notifies adds 1, another adds 0.
  const auto sub = t.subscribe([&](const table_change& c) { changes += c.notifies(); });
  for (int i = 0; i < 4; ++i) t.append_row();
  EXPECT_EQ(changes, 0);  // a bare row has no caption set yet
  t.select(2);
  t.set_focus(2);
  EXPECT_EQ(changes, 2);
  // A row put in before the selected one pushes it from 2 to 3, and taking that row out brings it
  // back to 2.
  t.insert_row(0);
  EXPECT_EQ(t.selected(), 3);
  EXPECT_EQ(t.focus(), 3);
  t.remove_row(0);
  EXPECT_EQ(t.selected(), 2);
  // The selected and focused row itself goes: neither index passes to a neighbour.
  t.remove_row(2);
  EXPECT_EQ(t.selected(), -1);
  EXPECT_EQ(t.focus(), -1);
  t.select(7);  // outside the rows: nothing selected
  EXPECT_EQ(t.selected(), -1);
  // Three rows are left (4 + 1 - 1 - 1), so 3 is the first index outside.
  EXPECT_THROW(t.remove_row(3), std::out_of_range);
  EXPECT_THROW(t.set_caption(-1, "x"), std::out_of_range);
}

TEST(area_table, a_selection_of_several_rows_follows_inserts_and_removals) {
  area_table t;
  for (int i = 0; i < 8; ++i) t.append_row();
  t.select_rows({6, 2, 9, 4, 2, -1});  // any order; duplicates and rows outside dropped
  EXPECT_EQ(t.selected_rows(), (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(t.selected(), 2);
  EXPECT_TRUE(t.is_selected(4));
  EXPECT_FALSE(t.is_selected(5));
  // Row 2 lies before the new row and stays, while 4 and 6 become 5 and 7.
  t.insert_row(3);  // between selected rows: the later ones shift
  EXPECT_EQ(t.selected_rows(), (std::vector<int>{2, 5, 7}));
  t.remove_row(5);  // a selected row leaves the selection
  EXPECT_EQ(t.selected_rows(), (std::vector<int>{2, 6}));
  // Rows 1 and 2 go, so the selected row 2 is dropped and the selected row 6 moves down by two to
  // 4.
  t.remove_rows(1, 2);  // a run with the first selected row in it
  EXPECT_EQ(t.selected_rows(), (std::vector<int>{4}));
  EXPECT_EQ(t.selected(), 4);
  // Six rows are left, and a run of three from row 4 would need a row 6.
  EXPECT_THROW(t.remove_rows(4, 3), std::out_of_range);
  EXPECT_EQ(t.count(), 6) << "a run that does not fit removes nothing";
  t.select_rows({0, 1, 2});
  t.select(3);  // a single selection replaces the set
  EXPECT_EQ(t.selected_rows(), (std::vector<int>{3}));
  t.select_rows({});
  EXPECT_EQ(t.selected(), -1);
  t.select_rows({1, 4});
  (void)t.take_rows();
  EXPECT_TRUE(t.selected_rows().empty());
}

// Many rows put in at once: one announcement, the selection and focus shift
// past them, and the history takes them back as one step.
TEST(area_table, rows_inserted_at_once) {
  area_table t;
  t.append_rows({{"a", {}}, {"b", {}}, {"c", {}}});
  // The history is attached after the first three rows are in, so they are no step of it, and the
  // undo below has only the insertion to take back.
  edit_history history(t);
  t.select_rows({0, 2});
  t.set_focus(2);
  std::vector<std::pair<table_change::kind, int>> heard;
  const auto sub = t.subscribe([&](const table_change& c) { heard.emplace_back(c.what, c.count); });
  t.insert_rows(1, {{"x", {}}, {"y", {}}});
  EXPECT_EQ(heard, (std::vector<std::pair<table_change::kind, int>>{{table_change::kind::inserting, 2},
                                                                    {table_change::kind::inserted, 2}}));
  std::vector<std::string> names;
  for (const area_row& r : t.rows()) names.push_back(r.caption);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "x", "y", "b", "c"}));
  // Row 0 lies before the insertion point. Row 2 lies past it and moves by the two new rows to 4.
  EXPECT_EQ(t.selected_rows(), (std::vector<int>{0, 4}));
  EXPECT_EQ(t.focus(), 4);
  // With five rows, 5 is the last valid place, right behind the end. An empty insertion there is
  // accepted and leaves no step, as the single undo below shows.
  EXPECT_THROW(t.insert_rows(6, {{"z", {}}}), std::out_of_range);
  t.insert_rows(5, {});
  EXPECT_EQ(t.count(), 5);
  ASSERT_TRUE(history.undo());
  EXPECT_EQ(t.count(), 3);
  EXPECT_EQ(t.row(1)->caption, "b");
  EXPECT_FALSE(history.can_undo());
}

TEST(area_table, the_first_selected_row_alone_is_announced_as_the_selected_row) {
  area_table t;
  for (int i = 0; i < 6; ++i) t.append_row();
  std::vector<table_change> heard;
  const auto sub = t.subscribe([&](const table_change& c) { heard.push_back(c); });
  const auto count = [&](table_change::kind what) {
    return std::count_if(heard.begin(), heard.end(), [&](const table_change& c) { return c.what == what; });
  };
  t.select_rows({1, 2, 3, 4, 5});
  // The list view's change notification runs for the first row's state only,
  // not once for every row of a large selection.
  EXPECT_EQ(count(table_change::kind::selection_changed), 1);
  EXPECT_EQ(std::count_if(heard.begin(), heard.end(), [](const table_change& c) { return c.notifies(); }), 1);
  // The change of the whole set carries the first selected row and the number of selected rows,
  // here 1 and 5.
  ASSERT_EQ(count(table_change::kind::rows_selection_changed), 1);
  EXPECT_EQ(heard.back().first, 1);
  EXPECT_EQ(heard.back().count, 5);
  heard.clear();
  t.select_rows({1, 3});  // the same first row: only the set is announced
  EXPECT_EQ(count(table_change::kind::selection_changed), 0);
  EXPECT_EQ(count(table_change::kind::rows_selection_changed), 1);
  heard.clear();
  t.select_rows({3, 1});  // no change at all
  EXPECT_TRUE(heard.empty());
  // Rows 1 and 3 are selected. With row 1 gone, the former row 3 sits at index 2, so the change
  // reports 2 as first and 1 as previous.
  t.remove_row(1);  // the first selected row goes: the next one is first now
  ASSERT_EQ(count(table_change::kind::selection_changed), 1);
  const auto changed = std::find_if(heard.begin(), heard.end(), [](const table_change& c) {
    return c.what == table_change::kind::selection_changed;
  });
  EXPECT_EQ(changed->first, 2);
  EXPECT_EQ(changed->previous, 1);
  heard.clear();
  t.remove_row(0);  // no selected row goes: the shift is no change of the selection
  EXPECT_EQ(count(table_change::kind::rows_selection_changed), 0);
  EXPECT_EQ(t.selected_rows(), (std::vector<int>{1}));
}

// A row's texts stay inside the row up to five and move to the heap beyond;
// either way the row reads, compares, copies and moves as a vector would.
TEST(area_table, sub_items_behave_as_a_vector_inside_the_row_and_beyond) {
  using texts = std::vector<std::string>;
  // The sizes lie on both sides of five, so both ways of storing the texts are run through the
  // same checks.
  const std::vector<texts> cases = {{},
                                    {"1"},
                                    {"1", "2", "3", "4", "5"},
                                    {"1", "2", "3", "4", "5", "6", "7"},
                                    {std::string(40, 'x'), "", "3"}};  // past the small-string buffer
  for (const texts& c : cases) {
    SCOPED_TRACE(c.size());
    sub_item_list grown;
    for (const std::string& t : c) grown.push_back(t);
    const sub_item_list listed(c);
    EXPECT_EQ(grown, c);
    EXPECT_EQ(grown, listed);
    EXPECT_EQ(static_cast<texts>(grown), c);
    EXPECT_EQ(texts(grown.begin(), grown.end()), c);

    sub_item_list copy = grown;
    sub_item_list moved = std::move(grown);
    EXPECT_EQ(copy, c);
    EXPECT_EQ(moved, c);
    EXPECT_TRUE(grown.empty()) << "a list moved from is left empty";
    // A list that was moved from has to be usable again, not just empty.
    grown.push_back("again");
    EXPECT_EQ(grown, texts{"again"});

    // Grown past five and cut back, it keeps its texts and empties the rest.
    texts expected = c;
    expected.resize(8);
    // Growing to eight forces every case past the five texts that fit in the row.
    copy.resize(8);
    EXPECT_EQ(copy, expected);
    copy.resize(2);
    expected.resize(2);
    EXPECT_EQ(copy, expected);
    // Going from two back to four must not bring old third and fourth texts to light.
    copy.resize(4);
    expected.resize(4);
    EXPECT_EQ(copy, expected) << "texts cut off come back empty";
    if (!c.empty()) {
      EXPECT_EQ(moved.at(c.size() - 1), c.back());
    }
    // The moved list still has its own size and texts after the copy was resized, so the first
    // index past its end throws.
    EXPECT_THROW((void)moved.at(c.size()), std::out_of_range);
  }
  EXPECT_NE(sub_item_list({"1", "2"}), (texts{"1", "2", "3"}));
  EXPECT_NE(sub_item_list({"1", "2"}), (texts{"1", "3"}));
}

// Rows named by their index, so that a wrong move shows in the captions.
area_table numbered(int n) {
  // The index is also stored as the only sub-item, so a row whose caption and texts were separated
  // would show up in a comparison of rows.
  std::vector<area_row> rows;
  for (int i = 0; i < n; ++i) rows.push_back({"r" + std::to_string(i), {std::to_string(i)}});
  area_table t;
  t.append_rows(std::move(rows));
  return t;
}

// The same removal one row at a time, last first: what the one-pass removal
// must match.
area_table removed_one_by_one(area_table t, std::vector<int> rows) {
  // Sorting through reverse iterators gives descending order. A removal then shifts only rows
  // behind it, and the indexes still to be removed stay right. With {5, 0} going upwards, the row
  // meant by 5 would be at 4 by its turn.
  std::sort(rows.rbegin(), rows.rend());
  // A repeated index would take out the row that moved into the gap as well.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (int r : rows) t.remove_row(r);
  return t;
}

TEST(area_table, many_rows_go_and_come_back_in_one_pass_as_one_row_at_a_time_would) {
  struct removal {
    const char* name;
    int rows;
    std::vector<int> removed;
    std::vector<int> selected;
    int focus;
  };
  // In the first case rows 1, 4, 5 and 9 go. Selected row 4 goes with them, row 6 has three
  // removed rows before it and becomes 3, and rows 10 and 11 become 6 and 7, which leaves {0, 1,
  // 3, 6, 7} selected and the focus on 3. An empty list of removed rows stands for every other
  // row, starting at 0.
  const removal cases[] = {
      {"scattered, selection around them", 12, {1, 4, 5, 9}, {0, 2, 4, 6, 10, 11}, 6},
      {"the first and the last row", 6, {5, 0}, {1, 5}, 5},
      {"unsorted with duplicates", 9, {7, 2, 7, 3}, {3, 8}, 8},
      {"one run of neighbours", 8, {2, 3, 4}, {4, 5}, 1},
      {"one row", 4, {2}, {2}, 2},
      {"every row", 5, {4, 2, 0, 1, 3}, {0, 1}, 0},
      {"every other row of many", 200, {}, {7, 8, 9, 150}, 199},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> removed = c.removed;
    if (removed.empty())
      for (int i = 0; i < c.rows; i += 2) removed.push_back(i);
    area_table t = numbered(c.rows);
    t.select_rows(c.selected);
    t.set_focus(c.focus);
    // Copied once selection and focus are set, as the source of the row contents that are put back
    // later.
    const area_table before = t;
    // The helper takes its table by value, so this one is still whole for the removal in one pass.
    const area_table expected = removed_one_by_one(t, removed);
    // The indexes go in as the case lists them, unsorted and with duplicates. All of them mean
    // positions before the removal.
    t.remove_rows_at(removed);
    EXPECT_EQ(t.rows(), expected.rows());
    EXPECT_EQ(t.selected_rows(), expected.selected_rows());
    EXPECT_EQ(t.focus(), expected.focus());

    // Putting the removed rows back where they were restores the rows, and
    // the rows still selected move back with them.
    std::sort(removed.begin(), removed.end());
    // Insertion is stricter than removal: it throws unless the indexes ascend without repeats.
    removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
    std::vector<area_row> images;
    for (int r : removed) images.push_back(*before.row(r));
    // Kept as a copy, because the insertion moves the selection.
    const std::vector<int> kept_selected = t.selected_rows();
    t.insert_rows_at(removed, images);
    EXPECT_EQ(t.rows(), before.rows());
    // Indexes differ before and after the insertion, so captions are compared. Shifting keeps the
    // order of the selected rows, and the i-th one is the same row on both sides. A selected row
    // that was removed does not become selected again.
    for (std::size_t i = 0; i < kept_selected.size(); ++i)
      EXPECT_EQ(t.row(t.selected_rows()[i])->caption, expected.row(kept_selected[i])->caption);
    // The focus is -1 when the focused row was among those removed, and there is no caption to
    // compare.
    if (expected.focus() >= 0) {
      EXPECT_EQ(t.row(t.focus())->caption, expected.row(expected.focus())->caption);
    }
  }
}

TEST(area_table, scattered_rows_are_announced_once_and_a_run_as_before) {
  using k = table_change::kind;
  area_table t = numbered(10);
  t.select_rows({3, 6});
  std::vector<table_change> heard;
  std::vector<std::vector<int>> listed;
  const auto sub = t.subscribe([&](const table_change& c) {
    heard.push_back(c);
    // The pointer is set only for changes that list scattered rows. The list is copied during the
    // call, so that the checks do not depend on how long it lives.
    listed.push_back(c.rows ? *c.rows : std::vector<int>{});
    EXPECT_FALSE((c.what == k::rows_removing || c.what == k::rows_inserting) && c.notifies());
  });
  const auto kinds = [&] {
    std::vector<k> out;
    for (const auto& c : heard) out.push_back(c.what);
    return out;
  };
  t.remove_rows_at({8, 3, 1});
  EXPECT_EQ(kinds(), (std::vector<k>{k::rows_removing, k::rows_removed, k::selection_changed,
                                     k::rows_selection_changed}));
  EXPECT_EQ(listed[0], (std::vector<int>{1, 3, 8}));
  EXPECT_EQ(listed[1], (std::vector<int>{1, 3, 8})) << "the indexes the rows had";
  EXPECT_EQ(heard[0].first, 1);
  EXPECT_EQ(heard[0].count, 3);
  // Selected row 3 is gone, and row 6 had rows 1 and 3 removed before it: 6 - 2 = 4.
  EXPECT_EQ(heard[2].first, 4) << "row 6 is the first selected now";
  heard.clear();
  listed.clear();
  // The indexes are the places the new rows have afterwards. Selected row 4 becomes 5 through the
  // row at 0 and then 6 through the row at 5. A mere shift is not announced as a change of
  // selection.
  t.insert_rows_at({0, 5}, {area_row{"a", {}}, area_row{"b", {}}});
  EXPECT_EQ(kinds(), (std::vector<k>{k::rows_inserting, k::rows_inserted}));
  EXPECT_EQ(listed[1], (std::vector<int>{0, 5}));
  EXPECT_EQ(t.row(0)->caption, "a");
  EXPECT_EQ(t.row(5)->caption, "b");
  EXPECT_EQ(t.selected_rows(), (std::vector<int>{6}));
  heard.clear();
  // Neighbours go and come as a run, as remove_rows and insert_row announce it.
  t.remove_rows_at({3, 2});
  EXPECT_EQ(kinds(), (std::vector<k>{k::removing, k::removed}));
  EXPECT_EQ(heard[0].first, 2);
  EXPECT_EQ(heard[0].count, 2);
  heard.clear();
  t.insert_rows_at({2, 3}, {area_row{"x", {}}, area_row{"y", {}}});
  EXPECT_EQ(kinds(), (std::vector<k>{k::inserting, k::inserted}));
  EXPECT_EQ(heard[1].first, 2);
  EXPECT_EQ(heard[1].count, 2);
  EXPECT_EQ(t.row(3)->caption, "y");
  heard.clear();
  // Bad indexes change nothing.
  const auto rows = t.rows();
  EXPECT_THROW(t.remove_rows_at({1, t.count()}), std::out_of_range);
  EXPECT_THROW(t.remove_rows_at({-1, 2}), std::out_of_range);
  EXPECT_THROW(t.insert_rows_at({3, 1}, {area_row{}, area_row{}}), std::out_of_range) << "not ascending";
  EXPECT_THROW(t.insert_rows_at({1, 1}, {area_row{}, area_row{}}), std::out_of_range) << "twice";
  // Two more rows would make the last valid index count + 1, so count + 2 leaves a gap.
  EXPECT_THROW(t.insert_rows_at({0, t.count() + 2}, {area_row{}, area_row{}}), std::out_of_range);
  EXPECT_THROW(t.insert_rows_at({0}, {area_row{}, area_row{}}), std::invalid_argument);
  EXPECT_EQ(t.rows(), rows);
  EXPECT_TRUE(heard.empty());
}

TEST(area_table, a_row_index_follows_a_removal_or_an_insertion) {
  // On removal a row moves down by the listed rows before it: 7 has 2 and 3 before it and becomes
  // 5. A listed row gets the index where the rows behind it close up, so 3 becomes 2. On insertion
  // the listed indexes are final places, taken in order: row 2 is pushed to 3 by the first and to
  // 4 by the second.
  const std::vector<int> listed{2, 3, 7};
  const int rows[] = {0, 2, 3, 4, 7, 8};
  const int after_removal[] = {0, 2, 2, 2, 5, 5};
  const int after_insertion[] = {0, 4, 5, 6, 10, 11};
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(row_after_removal(listed, rows[i]), after_removal[i]) << rows[i];
    EXPECT_EQ(row_after_insertion(listed, rows[i]), after_insertion[i]) << rows[i];
  }
}

TEST(area_table, caption_changes_notify_at_once) {
  area_table t;
  std::vector<std::string> seen;
  const auto sub = t.subscribe([&](const table_change& c) {
    // The caption is read inside the call, which shows that it is already in the row when the
    // notification arrives.
    if (c.notifies()) seen.push_back(t.row(0)->caption);
  });
  t.append_row();
  t.set_caption(0, "a");
  t.append_sub_item(0, "1");
  // Setting a sub-item past the end fills the gap with empty texts, and neither sub-item call
  // notifies.
  t.set_sub_item(0, 3, "4");
  EXPECT_EQ(seen, std::vector<std::string>{"a"});
  EXPECT_EQ(t.row(0)->sub_items, (std::vector<std::string>{"1", "", "", "4"}));
}

TEST(area_table, every_subscriber_hears_each_change_until_it_drops_out) {
  area_table t;
  std::vector<std::string> heard;
  // Declared before the first subscriber, whose function refers to it and resets it later.
  table_subscription second;
  auto first = t.subscribe([&](const table_change& c) {
    heard.push_back("first " + std::to_string(static_cast<int>(c.what)));
    // Dropping the other subscription mid-announcement silences it at once.
    if (c.what == table_change::kind::captions_set) second.reset();
  });
  second = t.subscribe(
      [&](const table_change& c) { heard.push_back("second " + std::to_string(static_cast<int>(c.what))); });
  t.append_row();
  using k = table_change::kind;
  auto n = [](k what) { return std::to_string(static_cast<int>(what)); };
  EXPECT_EQ(heard, (std::vector<std::string>{"first " + n(k::inserting), "second " + n(k::inserting),
                                             "first " + n(k::inserted), "second " + n(k::inserted)}));
  heard.clear();
  t.set_caption(0, "a");
  // The second subscriber hears the two row changes, then is dropped by the first one during
  // captions_set and misses that same announcement.
  EXPECT_EQ(heard, (std::vector<std::string>{"first " + n(k::row_changing), "second " + n(k::row_changing),
                                             "first " + n(k::row_changed), "second " + n(k::row_changed),
                                             "first " + n(k::captions_set)}));
  // A subscription may outlive its table.
  auto table = std::make_unique<area_table>();
  auto late = table->subscribe([](const table_change&) {});
  table.reset();
  late.reset();
}

TEST(area_table, copies_carry_rows_and_selection_but_no_subscribers) {
  area_table t;
  int heard = 0;
  const auto sub = t.subscribe([&](const table_change&) { ++heard; });
  t.append_rows({{"a", {}}, {"b", {}}});
  t.select(1);
  // Clears what the setup of the original announced, so that only a change made through the copy
  // could count.
  heard = 0;
  area_table copy = t;
  copy.set_caption(0, "changed");
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(copy.selected(), 1);
  EXPECT_EQ(t.row(0)->caption, "a");
}

}  // namespace
}  // namespace navareo
