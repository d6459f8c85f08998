#include "document/map_analysis.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "document/map_document.h"

namespace navareo {
namespace {

area_row row_of(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height, int fxt,
                std::string name) {
  return area_row{std::move(name),
                  {std::to_string(left), std::to_string(top), std::to_string(width), std::to_string(height),
                   std::to_string(fxt)}};
}

// A row's sub-item or name changed, as one edit.
void set_sub_item(map_document& doc, int row, int sub_item, std::string text) {
  area_row r = *doc.table().row(row);
  r.sub_items[static_cast<std::size_t>(sub_item)] = std::move(text);
  doc.replace_rows({{row, std::move(r)}});
}
void rename(map_document& doc, int row, std::string name) {
  area_row r = *doc.table().row(row);
  r.caption = std::move(name);
  doc.replace_rows({{row, std::move(r)}});
}

// The rows under a block found the slow way: every row whose area covers it.
std::vector<int> every_row_under(const map_analysis& a, int x, int y) {
  std::vector<int> rows;
  for (std::size_t row = 0; row < a.areas.size(); ++row) {
    if (!a.areas[row]) continue;
    const rect_values& r = *a.areas[row];
    const block_rect b = covered_blocks(r.left, r.top, r.width, r.height);
    if (x >= b.x_first && x < b.x_end && y >= b.y_first && y < b.y_end) rows.push_back(static_cast<int>(row));
  }
  return rows;
}

void expect_same(const map_analysis& kept, const map_analysis& fresh, int step) {
  SCOPED_TRACE("after step " + std::to_string(step));
  for (const auto& [x, y] : {std::pair{0, 0}, {5, 5}, {30, 40}, {100, 100}, {200, 17}, {255, 255}, {128, 64}})
    ASSERT_EQ(kept.rows_under(x, y), every_row_under(kept, x, y)) << "block " << x << ", " << y;
  ASSERT_EQ(kept.unread, fresh.unread);
  ASSERT_EQ(kept.row_of_zone, fresh.row_of_zone);
  ASSERT_EQ(kept.cover.owner, fresh.cover.owner);
  ASSERT_EQ(kept.cover.won, fresh.cover.won);
  ASSERT_EQ(kept.cover.uncovered, fresh.cover.uncovered);
  ASSERT_EQ(kept.areas, fresh.areas);
  ASSERT_EQ(kept.zone_of_row, fresh.zone_of_row);
  ASSERT_EQ(kept.hidden, fresh.hidden);
}

// Random nudges, resizes, renames, undos and redos, and rows turning
// unreadable and back: the analysis the document keeps up to date row by row
// must always equal one made afresh from the table.
TEST(map_analysis, updates_row_by_row_equal_a_whole_analysis) {
  std::mt19937 random(2024);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const auto some_rect = [&] {
    // Mostly on the grid and overlapping, some past its edges or empty.
    const int kind = pick(0, 9);
    if (kind == 0) return rect_values{pick(-40, 250), pick(-40, 250), pick(0, 80), pick(-3, 80)};
    if (kind == 1) return rect_values{pick(0, 255), pick(0, 255), 0, pick(0, 5)};
    return rect_values{pick(0, 240), pick(0, 240), pick(1, 60), pick(1, 60)};
  };

  map_document doc;
  std::vector<area_row> rows;
  for (int i = 0; i < 300; ++i) {
    const rect_values r = some_rect();
    rows.push_back(row_of(r.left, r.top, r.width, r.height, pick(0, 20), "zone " + std::to_string(i)));
  }
  // A few rows that do not read, so that area indexes and rows differ.
  for (int i : {3, 77, 150}) rows[static_cast<std::size_t>(i)].sub_items[1] = "tall";
  doc.insert_rows(std::move(rows));
  expect_same(doc.analysis(), analyse_rows(doc.table()), -1);
  ASSERT_EQ(doc.analysis().unread, 3u);

  int kept_whole = 0;
  for (int step = 0; step < 600; ++step) {
    const int row = pick(0, doc.table().count() - 1);
    const std::uint64_t whole = doc.analysis().whole;
    switch (pick(0, 9)) {
      case 0:
        doc.undo();
        break;
      case 1:
        doc.redo();
        break;
      case 2:
        // Unreadable, then readable again: only a whole analysis can follow.
        set_sub_item(doc, row, 2, "wide");
        expect_same(doc.analysis(), analyse_rows(doc.table()), step);
        set_sub_item(doc, row, 2, std::to_string(pick(1, 30)));
        break;
      case 3:
        rename(doc, row, "renamed " + std::to_string(step));
        break;
      case 4: {
        if (!doc.analysis().areas[static_cast<std::size_t>(row)]) break;
        const rect_values r = *doc.analysis().areas[static_cast<std::size_t>(row)];
        doc.set_row_values(row, rect_values{r.left + pick(-1, 1), r.top + pick(-1, 1), r.width, r.height});
        kept_whole += doc.analysis().whole == whole;
        break;
      }
      default:
        doc.set_row_values(row, some_rect());
        kept_whole += doc.analysis().whole == whole;
        break;
    }
    expect_same(doc.analysis(), analyse_rows(doc.table()), step);
  }
  // The edits of one row went the cheap way, not through a whole analysis.
  EXPECT_GT(kept_whole, 300);
}

TEST(map_analysis, an_update_names_the_rows_whose_look_changed) {
  map_document doc;
  doc.insert_rows(
      {row_of(0, 0, 10, 10, 1, "West"), row_of(2, 2, 4, 4, 2, "Inner"), row_of(100, 100, 5, 5, 3, "East")});
  const map_analysis& a = doc.analysis();
  EXPECT_TRUE(a.is_hidden(1));
  const std::uint64_t whole = a.whole;
  // West moves away: Inner wins its blocks again.
  doc.set_row_values(0, rect_values{50, 50, 10, 10});
  EXPECT_EQ(doc.analysis().whole, whole);
  EXPECT_FALSE(doc.analysis().is_hidden(1));
  EXPECT_EQ(doc.analysis().touched, (std::vector<int>{0, 1}));
  // Back: hidden again.
  doc.undo();
  EXPECT_TRUE(doc.analysis().is_hidden(1));
  EXPECT_EQ(doc.analysis().touched, (std::vector<int>{0, 1, 0, 1}));
  EXPECT_EQ(doc.analysis().whole, whole);
}

}  // namespace
}  // namespace navareo
