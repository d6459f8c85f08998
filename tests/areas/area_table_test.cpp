#include "areas/area_table.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace navareo {
namespace {

TEST(area_table, selection_and_focus_follow_inserts_and_removals) {
  area_table t;
  int changes = 0;
  t.on_change = [&] { ++changes; };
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

TEST(area_table, caption_changes_notify_at_once) {
  area_table t;
  std::vector<std::string> seen;
  t.on_change = [&] { seen.push_back(t.row(0)->caption); };
  t.append_row();
  t.set_caption(0, "a");
  t.append_sub_item(0, "1");
  t.set_sub_item(0, 3, "4");
  EXPECT_EQ(seen, std::vector<std::string>{"a"});
  EXPECT_EQ(t.row(0)->sub_items, (std::vector<std::string>{"1", "", "", "4"}));
}

}  // namespace
}  // namespace navareo
