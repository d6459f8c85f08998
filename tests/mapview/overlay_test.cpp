#include "mapview/overlay.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace navareo;

// The box as a grid of colours (0: nothing drawn), painted under the outline rule.
class pixel_grid : public overlay_canvas {
 public:
  std::vector<rgb_colour> pixels = std::vector<rgb_colour>(256 * 256, 0);
  int outlines = 0;

  void draw_outline(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                    rgb_colour c) override {
    ++outlines;
    const outline_runs o = outline_pixels(x1, y1, x2, y2);
    for (int i = 0; i < o.count; ++i) {
      const pixel_run& r = o.runs[static_cast<std::size_t>(i)];
      for (auto y = r.y_first; y <= r.y_last; ++y)
        for (auto x = r.x_first; x <= r.x_last; ++x) pixels[static_cast<std::size_t>(y * 256 + x)] = c;
    }
  }
  // Outlines drawn at once count one each, as if drawn one by one.
  void draw_outlines(const outline_union& all, rgb_colour c) override {
    const int before = outlines;
    overlay_canvas::draw_outlines(all, c);
    outlines = before + static_cast<int>(all.size());
  }
  rgb_colour at(int x, int y) const { return pixels[static_cast<std::size_t>(y * 256 + x)]; }
  int drawn() const {
    int n = 0;
    for (rgb_colour c : pixels) n += c != 0;
    return n;
  }
};

// Outlines gathered in a union and drawn at once give the pixels that
// drawing them one by one in one colour gives, whatever their corners.
TEST(outline_union, draws_the_pixels_of_its_outlines_one_by_one) {
  const std::vector<std::array<std::int64_t, 4>> corners = {
      {10, 20, 40, 25}, {40, 25, 10, 20},   {0, 0, 256, 256},      {255, 255, 256, 256},
      {5, 5, 5, 9},     {3, 3, 4, 4},       {-50, -50, 300, 300},  {200, 7, 400, 8},
      {7, 200, 8, 400}, {12, 30, 13, 200},  {-5, 40, 3, 41},       {1, 1, 3, 3},
      {300, 0, 400, 9}, {0, 100, 256, 101}, {2147483647, 0, 0, 1}, {0, 0, 1, 1}};
  pixel_grid one_by_one, at_once;
  outline_union all;
  for (const auto& c : corners) {
    one_by_one.draw_outline(c[0], c[1], c[2], c[3], 7);
    all.add(c[0], c[1], c[2], c[3]);
  }
  at_once.draw_outlines(all, 7);
  EXPECT_EQ(at_once.pixels, one_by_one.pixels);
  EXPECT_GT(one_by_one.drawn(), 1000);
}

area_row row(std::string name, std::vector<std::string> values) {
  return area_row{std::move(name), std::move(values)};
}

TEST(outline_pixels, draws_along_the_first_and_one_before_the_last_column_and_row) {
  struct expectation {
    std::array<std::int64_t, 4> corners;
    int pixels;  // drawn inside the box
    std::vector<std::pair<int, int>> on;
    std::vector<std::pair<int, int>> off;
  };
  const std::vector<expectation> cases = {
      // An area with left 10, top 20, width 30, height 5.
      {{10, 20, 40, 25},
       2 * 30 + 2 * 3,
       {{10, 20}, {39, 20}, {10, 24}, {39, 24}, {25, 20}, {10, 22}},
       {{40, 20}, {10, 25}, {25, 22}, {9, 20}, {10, 19}}},
      // Corners in the other order give the same outline.
      {{40, 25, 10, 20}, 66, {{10, 20}, {39, 24}}, {{40, 25}}},
      {{40, 20, 10, 25}, 66, {{10, 20}, {39, 24}}, {{40, 25}}},
      // One pixel; one column.
      {{5, 5, 6, 6}, 1, {{5, 5}}, {{6, 6}}},
      {{5, 5, 6, 9}, 4, {{5, 5}, {5, 8}}, {{5, 9}}},
      // Zero width or height: no pixel is enclosed, nothing is drawn.
      {{10, 20, 10, 20}, 0, {}, {{10, 20}}},
      {{10, 20, 10, 30}, 0, {}, {{10, 25}}},
      {{10, 20, 30, 20}, 0, {}, {{15, 20}}},
      // Reaching past the right edge: the right column is outside, the rows are cut.
      {{200, 10, 300, 20}, 56 * 2 + 8, {{200, 10}, {255, 10}, {255, 19}, {200, 15}}, {{255, 15}}},
      // Starting left of and above the box.
      {{-5, -5, 3, 3}, 3 + 3 - 1, {{2, 0}, {0, 2}, {2, 2}}, {{0, 0}, {1, 1}}},
      // Wholly outside.
      {{300, 300, 400, 400}, 0, {}, {}},
      {{-10, 0, -1, 50}, 0, {}, {{0, 0}}},
      // The whole box and beyond: the edges are clipped away entirely or kept.
      {{0, 0, 256, 256}, 4 * 255, {{0, 0}, {255, 255}, {255, 0}, {0, 255}}, {{1, 1}}},
  };
  for (const expectation& e : cases) {
    pixel_grid g;
    g.draw_outline(e.corners[0], e.corners[1], e.corners[2], e.corners[3], 1);
    const std::string label = std::to_string(e.corners[0]) + "," + std::to_string(e.corners[1]) + " " +
                              std::to_string(e.corners[2]) + "," + std::to_string(e.corners[3]);
    EXPECT_EQ(g.drawn(), e.pixels) << label;
    for (auto [x, y] : e.on) EXPECT_EQ(g.at(x, y), 1u) << label << " at " << x << "," << y;
    for (auto [x, y] : e.off) EXPECT_EQ(g.at(x, y), 0u) << label << " at " << x << "," << y;
  }
}

TEST(row_rect, reads_the_four_values_with_parse_int_and_adds_without_overflow) {
  EXPECT_EQ(row_rect(row("a", {"10", "20", "30", "5", "0"})), (area_rect{10, 20, 40, 25}));
  EXPECT_EQ(row_rect(row("hex", {"$10", " 2", "-3", "0x4"})), (area_rect{16, 2, 13, 6}));
  EXPECT_EQ(row_rect(row("big", {"2147483647", "0", "2147483647", "1"})),
            (area_rect{2147483647, 0, 4294967294, 1}));
}

TEST(paint_overlay, draws_every_row_then_the_selected_one_in_the_selection_colour) {
  area_table table;
  table.append_rows({row("a", {"10", "20", "30", "5", "0"}), row("b", {"100", "100", "20", "20", "1"}),
                     row("c", {"0", "0", "256", "256", "2"})});
  table.select(1);
  pixel_grid g;
  paint_overlay(table, false, 0x00FF00, 0xFF0000, g);
  EXPECT_EQ(g.outlines, 4);
  EXPECT_EQ(g.at(10, 20), 0x00FF00u);
  EXPECT_EQ(g.at(39, 24), 0x00FF00u);
  EXPECT_EQ(g.at(0, 0), 0x00FF00u);
  EXPECT_EQ(g.at(100, 100), 0xFF0000u);
  EXPECT_EQ(g.at(119, 119), 0xFF0000u);
  EXPECT_EQ(g.at(110, 110), 0u);  // no fill

  pixel_grid none;
  table.clear_selection();
  paint_overlay(table, false, 0x00FF00, 0xFF0000, none);
  EXPECT_EQ(none.outlines, 3);
  EXPECT_EQ(none.at(100, 100), 0x00FF00u);
}

TEST(paint_overlay, takes_the_numbers_already_read_and_reads_only_the_others) {
  area_table table;
  table.append_rows({row("a", {"10", "20", "30", "5", "0"}), row("no fxt", {"100", "100", "20", "20", "x"}),
                     row("bad", {"1", "x", "3", "4"})});
  // The numbers kept for row 0 are what the pass draws; row 1 has none kept,
  // so it is read (and reads); row 2 fails as it would without them.
  const rect_list known = {rect_values{50, 60, 10, 10}, std::nullopt, std::nullopt};
  pixel_grid g;
  try {
    paint_overlay(table, false, 0x00FF00, 0xFF0000, g, &known);
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "'x' is not a valid integer value");
  }
  EXPECT_EQ(g.at(50, 60), 0x00FF00u);
  EXPECT_EQ(g.at(10, 20), 0u);
  EXPECT_EQ(g.at(100, 100), 0x00FF00u);
}

TEST(paint_overlay, draws_a_kept_union_of_every_outline_as_it_stands) {
  area_table table;
  table.append_rows({row("a", {"10", "20", "30", "5", "0"}), row("b", {"100", "100", "20", "20", "1"})});
  table.select(1);
  outline_union all;
  all.add(10, 20, 40, 25);
  all.add(0, 0, 3, 3);
  all.add(100, 100, 120, 120);
  all.remove(0, 0, 3, 3);
  pixel_grid g;
  paint_overlay(table, false, 0x00FF00, 0xFF0000, g, nullptr, &all);
  EXPECT_EQ(g.at(10, 20), 0x00FF00u);
  EXPECT_EQ(g.at(0, 0), 0u);
  EXPECT_EQ(g.at(119, 119), 0xFF0000u);
  EXPECT_EQ(g.outlines, 3);
}

TEST(paint_overlay, draws_nothing_while_loading) {
  area_table table;
  table.append_rows({row("a", {"10", "20", "30", "5", "0"}), row("half", {"1"})});
  table.select(0);
  pixel_grid g;
  paint_overlay(table, true, 0x00FF00, 0xFF0000, g);
  EXPECT_EQ(g.outlines, 0);
}

TEST(paint_overlay, a_row_that_cannot_be_read_ends_the_pass_there) {
  struct bad_row {
    std::vector<std::string> values;
    std::string message;
  };
  for (const bad_row& b : std::vector<bad_row>{{{}, "List index out of bounds (0)"},
                                               {{"1", "2"}, "List index out of bounds (2)"},
                                               {{"1", "2", "3"}, "List index out of bounds (3)"},
                                               {{"1", "x", "3", "4"}, "'x' is not a valid integer value"},
                                               {{"1", "2", "", "4"}, "'' is not a valid integer value"}}) {
    area_table table;
    table.append_rows({row("a", {"10", "20", "30", "5", "0"}), row("bad", b.values),
                       row("c", {"50", "50", "10", "10", "0"})});
    table.select(0);
    pixel_grid g;
    try {
      paint_overlay(table, false, 0x00FF00, 0xFF0000, g);
      ADD_FAILURE() << "no failure for " << b.message;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), b.message);
    }
    EXPECT_EQ(g.outlines, 1);
    EXPECT_EQ(g.at(10, 20), 0x00FF00u);  // drawn before the failure, not redrawn as selected
    EXPECT_EQ(g.at(50, 50), 0u);
  }
}

}  // namespace
