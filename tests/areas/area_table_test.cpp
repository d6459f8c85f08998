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
  const auto sub = t.subscribe([&](const table_change& c) { changes += c.notifies(); });
  for (int i = 0; i < 4; ++i) t.append_row();
  EXPECT_EQ(changes, 0);  // a bare row has no caption set yet
  t.select(2);
  t.set_focus(2);
  EXPECT_EQ(changes, 2);
  t.insert_row(0);
  EXPECT_EQ(t.selected(), 3);
  EXPECT_EQ(t.focus(), 3);
  t.remove_row(0);
  EXPECT_EQ(t.selected(), 2);
  t.remove_row(2);
  EXPECT_EQ(t.selected(), -1);
  EXPECT_EQ(t.focus(), -1);
  t.select(7);  // outside the rows: nothing selected
  EXPECT_EQ(t.selected(), -1);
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
  t.insert_row(3);  // between selected rows: the later ones shift
  EXPECT_EQ(t.selected_rows(), (std::vector<int>{2, 5, 7}));
  t.remove_row(5);  // a selected row leaves the selection
  EXPECT_EQ(t.selected_rows(), (std::vector<int>{2, 6}));
  t.remove_rows(1, 2);  // a run with the first selected row in it
  EXPECT_EQ(t.selected_rows(), (std::vector<int>{4}));
  EXPECT_EQ(t.selected(), 4);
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
  EXPECT_EQ(t.selected_rows(), (std::vector<int>{0, 4}));
  EXPECT_EQ(t.focus(), 4);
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
    grown.push_back("again");
    EXPECT_EQ(grown, texts{"again"});

    // Grown past five and cut back, it keeps its texts and empties the rest.
    texts expected = c;
    expected.resize(8);
    copy.resize(8);
    EXPECT_EQ(copy, expected);
    copy.resize(2);
    expected.resize(2);
    EXPECT_EQ(copy, expected);
    copy.resize(4);
    expected.resize(4);
    EXPECT_EQ(copy, expected) << "texts cut off come back empty";
    if (!c.empty()) {
      EXPECT_EQ(moved.at(c.size() - 1), c.back());
    }
    EXPECT_THROW((void)moved.at(c.size()), std::out_of_range);
  }
  EXPECT_NE(sub_item_list({"1", "2"}), (texts{"1", "2", "3"}));
  EXPECT_NE(sub_item_list({"1", "2"}), (texts{"1", "3"}));
}

TEST(area_table, caption_changes_notify_at_once) {
  area_table t;
  std::vector<std::string> seen;
  const auto sub = t.subscribe([&](const table_change& c) {
    if (c.notifies()) seen.push_back(t.row(0)->caption);
  });
  t.append_row();
  t.set_caption(0, "a");
  t.append_sub_item(0, "1");
  t.set_sub_item(0, 3, "4");
  EXPECT_EQ(seen, std::vector<std::string>{"a"});
  EXPECT_EQ(t.row(0)->sub_items, (std::vector<std::string>{"1", "", "", "4"}));
}

TEST(area_table, every_subscriber_hears_each_change_until_it_drops_out) {
  area_table t;
  std::vector<std::string> heard;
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
  heard = 0;
  area_table copy = t;
  copy.set_caption(0, "changed");
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(copy.selected(), 1);
  EXPECT_EQ(t.row(0)->caption, "a");
}

}  // namespace
}  // namespace navareo
