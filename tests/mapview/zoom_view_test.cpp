#include "mapview/zoom_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace navareo;

zoom_view view_of(int zoom, std::int64_t sx, std::int64_t sy, int w = 400, int h = 300) {
  zoom_view v;
  v.zoom = zoom;
  v.scroll_x = sx;
  v.scroll_y = sy;
  v.width = w;
  v.height = h;
  return v;
}

TEST(zoom_view, screen_and_blocks_agree_at_every_zoom) {
  struct row {
    zoom_view view;
    std::int64_t px, py;
    block_point block;
  };
  const row cases[] = {
      // 256 x 256 in a 400 x 300 viewport at 1x: centred, 72 and 22 pixels in.
      {view_of(1, 0, 0), 72, 22, {0, 0}},
      {view_of(1, 0, 0), 71, 21, {-1, -1}},
      {view_of(1, 0, 0), 327, 277, {255, 255}},
      // At 8x the map scrolls; the scroll offset is the content pixel at the edge.
      {view_of(8, 0, 0), 0, 0, {0, 0}},
      {view_of(8, 0, 0), 7, 15, {0, 1}},
      {view_of(8, 800, 80), 0, 0, {100, 10}},
      {view_of(32, 8160, 8000), 31, 31, {255, 250}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(block_at(c.view, c.px, c.py), c.block) << c.view.zoom << "x at " << c.px << "," << c.py;
    const screen_rect s = blocks_on_screen(c.view, c.block.x, c.block.y, c.block.x + 1, c.block.y + 1);
    EXPECT_LE(s.x, c.px);
    EXPECT_LT(c.px, s.x + s.w);
    EXPECT_EQ(s.w, c.view.zoom);
  }
}

TEST(zoom_view, zooming_keeps_the_point_under_the_pointer_and_stays_in_range) {
  zoom_view v = view_of(1, 0, 0, 1280, 1024);
  zoom_at(v, 8, 640, 512);  // the map's centre at 1x lies under the viewport's centre
  EXPECT_EQ(block_at(v, 640, 512), (block_point{128, 128}));
  zoom_at(v, 32, 100, 100);
  const block_point at = block_at(v, 100, 100);
  zoom_at(v, 16, 100, 100);
  EXPECT_EQ(block_at(v, 100, 100), at);
  // Near an edge the scroll stops at the map's end.
  zoom_view corner = view_of(1, 0, 0, 1280, 1024);
  zoom_at(corner, 32, 0, 0);  // a point left of and above the map
  EXPECT_EQ(corner.scroll_x, 0);
  EXPECT_EQ(corner.scroll_y, 0);
  v.scroll_x = 1 << 20;
  clamp_scroll(v);
  EXPECT_EQ(v.scroll_x, 256 * 16 - 1280);
  zoom_at(v, 99, 0, 0);
  EXPECT_EQ(v.zoom, zoom_max);
  zoom_at(v, 0, 0, 0);
  EXPECT_EQ(v.zoom, zoom_min);
}

TEST(zoom_view, zoom_steps_and_fit) {
  EXPECT_EQ(zoom_step(1, 1), 2);
  EXPECT_EQ(zoom_step(1, -1), 1);
  EXPECT_EQ(zoom_step(32, 1), 32);
  EXPECT_EQ(zoom_step(8, -1), 6);
  EXPECT_EQ(zoom_step(5, 1), 6);  // a fitted zoom between two levels
  EXPECT_EQ(zoom_step(5, -1), 4);
  EXPECT_EQ(zoom_step(1, 100), 32);
  EXPECT_EQ(fit_zoom(1280, 1024), 4);
  EXPECT_EQ(fit_zoom(200, 900), 1);
  EXPECT_EQ(fit_zoom(100000, 100000), 32);
  const block_range all = visible_blocks(view_of(1, 0, 0, 1000, 1000));
  EXPECT_EQ(all, (block_range{0, 0, 256, 256}));
  EXPECT_EQ(visible_blocks(view_of(10, 100, 55, 30, 20)), (block_range{10, 5, 13, 8}));
}

TEST(zoom_view, rows_that_are_not_numbers_are_left_out) {
  area_table t;
  t.append_rows({{"a", {"1", "2", "3", "4", "5"}},
                 {"b", {"$10", "x", "1", "1", "0"}},
                 {"c", {"1", "2"}},
                 {"d", {"0x10", "007", "1", "1", "0"}}});
  const auto v = table_values(t);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], (rect_values{1, 2, 3, 4}));
  EXPECT_FALSE(v[1]);
  EXPECT_FALSE(v[2]);
  EXPECT_EQ(v[3], (rect_values{16, 7, 1, 1}));
}

// The list keeps each row's numbers in 32 bits: the extremes a text can hold
// come back whole, a row set to nothing reads as nothing, and a number no
// text can give is refused rather than cut.
TEST(zoom_view, the_compact_list_keeps_every_number_a_row_can_hold) {
  area_table t;
  t.append_rows({{"a", {"-2147483648", "2147483647", "$FFFFFFFF", "x80000000", "0"}},
                 {"b", {"1", "2", "3", "4", "5"}}});
  rect_list v = table_values(t);
  EXPECT_EQ(v[0], (rect_values{-2147483647 - 1, 2147483647, -1, -2147483647 - 1}));
  EXPECT_EQ(v[0]->top, 2147483647);
  v.set(1, std::nullopt);
  EXPECT_FALSE(v[1]);
  EXPECT_EQ(v, (rect_list{rect_values{-2147483647 - 1, 2147483647, -1, -2147483647 - 1}, std::nullopt}));
  EXPECT_THROW(v.set(1, rect_values{0, 0, std::int64_t{1} << 31, 1}), std::out_of_range);
  EXPECT_FALSE(v[1]);
}

TEST(zoom_view, grips_of_an_area_on_the_screen) {
  // Area 10,10 10x10 at 4x, scrolled to the map's corner: screen 40..80.
  const zoom_view v = view_of(4, 0, 0, 1000, 1000);
  const rect_values r{10, 10, 10, 10};
  struct row {
    int px, py;
    grip g;
  };
  const row cases[] = {
      {40, 40, grip::top_left},     {80, 40, grip::top_right}, {40, 80, grip::bottom_left},
      {81, 82, grip::bottom_right}, {40, 60, grip::left},      {80, 60, grip::right},
      {60, 38, grip::top},          {60, 79, grip::bottom},    {60, 60, grip::body},
      {30, 60, grip::none},         {60, 90, grip::none},
  };
  for (const auto& c : cases) EXPECT_EQ(grip_at(v, r, c.px, c.py), c.g) << c.px << "," << c.py;
  // Too small on the screen for edges: all of it moves.
  const zoom_view one = view_of(1, 0, 0, 256, 256);
  EXPECT_EQ(grip_at(one, r, 10, 10), grip::body);
  EXPECT_EQ(grip_at(one, r, 9, 10), grip::none);
}

TEST(zoom_view, moves_resizes_and_keys_keep_values_within_0_to_255) {
  const rect_values r{10, 20, 30, 40};
  EXPECT_EQ(moved(r, 5, -3), (rect_values{15, 17, 30, 40}));
  EXPECT_EQ(moved(r, -50, -50), (rect_values{0, 0, 30, 40}));
  EXPECT_EQ(moved(r, 500, 500), (rect_values{255, 255, 30, 40}));
  struct row {
    grip g;
    std::int64_t dx, dy;
    rect_values out;
  };
  const row cases[] = {
      {grip::bottom_right, 10, 10, {10, 20, 40, 50}},  // the edges move by exactly the distance
      {grip::bottom_right, -2, 3, {10, 20, 28, 43}},
      {grip::bottom_right, -99, -99, {10, 20, 0, 0}},  // never past the opposite edge
      {grip::bottom_right, 900, 900, {10, 20, 255, 255}},
      {grip::top_left, -5, 5, {5, 25, 35, 35}},
      {grip::top_left, 90, 90, {40, 60, 0, 0}},
      {grip::top_left, -19, -29, {0, 0, 40, 60}},
      {grip::left, 2, 99, {12, 20, 28, 40}},  // an edge leaves the other direction alone
      {grip::top, 99, 1, {10, 21, 30, 39}},
      {grip::top_right, -29, -1, {10, 19, 1, 41}},
      {grip::bottom_left, 3, -40, {13, 20, 27, 0}},
      {grip::body, 5, 5, {10, 20, 30, 40}},  // not an edge: nothing to resize
  };
  for (const auto& c : cases)
    EXPECT_EQ(resized(r, c.g, c.dx, c.dy), c.out) << static_cast<int>(c.g) << " by " << c.dx << "," << c.dy;
  EXPECT_EQ(nudged(r, arrow::left, 8), (rect_values{2, 20, 30, 40}));
  EXPECT_EQ(nudged(r, arrow::up, 21), (rect_values{10, 0, 30, 40}));
  EXPECT_EQ(nudged({255, 0, 1, 1}, arrow::right, 1), (rect_values{255, 0, 1, 1}));
  EXPECT_EQ(grown(r, arrow::right, 1), (rect_values{10, 20, 31, 40}));
  EXPECT_EQ(grown(r, arrow::up, 50), (rect_values{10, 20, 30, 0}));
  EXPECT_EQ(grown({0, 0, 255, 255}, arrow::down, 8), (rect_values{0, 0, 255, 255}));
  // Loaded values beyond the range come back within it from any edit.
  EXPECT_EQ(moved({-5, 300, 999, -1}, 0, 0), (rect_values{0, 255, 255, 0}));
  EXPECT_EQ(decimal_texts({0, 7, 255, 16}), (std::vector<std::string>{"0", "7", "255", "16"}));
}

TEST(zoom_view, a_drag_follows_the_pointer_in_whole_blocks_rounded_toward_zero) {
  const rect_values r{40, 40, 8, 8};
  struct row {
    gesture_kind kind;
    grip g;
    int zoom;
    std::int64_t px, py, x, y;  // press and current points, screen pixels
    rect_values out;
  };
  const row cases[] = {
      // A grip dragged by -2, +3 blocks at 8x changes its edges by exactly that,
      // whichever pixel of the grip was pressed.
      {gesture_kind::resize, grip::bottom_right, 8, 383, 383, 367, 407, {40, 40, 6, 11}},
      {gesture_kind::resize, grip::bottom_right, 8, 386, 386, 370, 410, {40, 40, 6, 11}},
      // An 8-block edge drag at 2x is 8 blocks, pressed inside or outside the edge.
      {gesture_kind::resize, grip::right, 2, 95, 90, 111, 90, {40, 40, 16, 8}},
      {gesture_kind::resize, grip::right, 2, 98, 90, 114, 90, {40, 40, 16, 8}},
      {gesture_kind::resize, grip::left, 2, 80, 90, 64, 90, {32, 40, 16, 8}},
      // Less than a block either way moves nothing; rounding is toward zero.
      {gesture_kind::move, grip::body, 8, 330, 330, 337, 323, {40, 40, 8, 8}},
      {gesture_kind::move, grip::body, 8, 330, 330, 345, 315, {41, 39, 8, 8}},
      {gesture_kind::move, grip::body, 8, 330, 330, 346, 314, {42, 38, 8, 8}},
      {gesture_kind::move, grip::body, 1, 50, 50, 10, 300, {0, 255, 8, 8}},  // held on the grid
      {gesture_kind::move, grip::body, 32, 0, 0, -63, 95, {39, 42, 8, 8}},
      {gesture_kind::create, grip::none, 8, 0, 0, 800, 800, {40, 40, 8, 8}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dragged(r, c.kind, c.g, c.zoom, c.px, c.py, c.x, c.y), c.out)
        << "zoom " << c.zoom << " from " << c.px << "," << c.py << " to " << c.x << "," << c.y;
  EXPECT_EQ(drag_distance(4, 10, 10, 2, 18), (block_point{-2, 2}));
  EXPECT_EQ(drag_distance(4, 10, 10, 7, 13), (block_point{0, 0}));
}

TEST(zoom_view, what_a_press_does) {
  const zoom_view v = view_of(4, 0, 0, 1000, 1000);  // block b at pixels 4b .. 4b + 3
  const rect_list areas = {rect_values{0, 0, 50, 50}, rect_values{10, 10, 20, 20}, rect_values{12, 12, 4, 4}};
  auto at = [](int block) { return block * 4 + 2; };
  struct row {
    const char* what;
    int selected, px, py;
    bool ctrl, alt;
    press_outcome out;
  };
  const row cases[] = {
      {"a click selects the first area under the pointer",
       -1,
       at(13),
       at(13),
       false,
       false,
       {0, gesture_kind::move, grip::body}},
      {"the selected area under the pointer stays selected",
       2,
       at(13),
       at(13),
       false,
       false,
       {-1, gesture_kind::move, grip::body}},
      {"the selected area's corner resizes it",
       1,
       120,
       120,
       false,
       false,
       {-1, gesture_kind::resize, grip::bottom_right}},
      {"alt cycles to the next area under the pointer",
       0,
       at(13),
       at(13),
       false,
       true,
       {1, gesture_kind::none, grip::none}},
      {"alt wraps round to the first", 2, at(13), at(13), false, true, {0, gesture_kind::none, grip::none}},
      {"alt with no area under the pointer does nothing", -1, at(100), at(100), false, true, {}},
      {"empty map draws", -1, at(100), at(100), false, false, {-1, gesture_kind::create, grip::none}},
      {"ctrl draws over an area", 0, at(13), at(13), true, false, {-1, gesture_kind::create, grip::none}},
      {"off the grid does nothing", -1, 1100, 100, false, false, {}},
  };
  for (const auto& c : cases) {
    // The rows under the pointer, in table order, as the zone analysis lists them.
    std::vector<int> under;
    const block_point b = block_at(v, c.px, c.py);
    for (int i = 0; i < 3; ++i)
      if (covers(*areas[static_cast<std::size_t>(i)], b.x, b.y)) under.push_back(i);
    const press_outcome o = map_press(v, areas, under, c.selected, c.px, c.py, c.ctrl, c.alt);
    EXPECT_EQ(o.select, c.out.select) << c.what;
    EXPECT_EQ(o.kind, c.out.kind) << c.what;
    EXPECT_EQ(o.g, c.out.g) << c.what;
  }
}

TEST(zoom_view, a_press_with_several_areas_selected) {
  const zoom_view v = view_of(4, 0, 0, 1000, 1000);
  const rect_list areas = {rect_values{0, 0, 50, 50}, rect_values{10, 10, 20, 20}, rect_values{12, 12, 4, 4},
                           rect_values{80, 80, 8, 8}};
  auto at = [](int block) { return block * 4 + 2; };
  struct row {
    const char* what;
    std::vector<int> selection;
    int block;
    bool ctrl, alt, shift;
    press_outcome out;
  };
  const row cases[] = {
      {"inside any selected area: the group moves",
       {2, 3},
       13,
       false,
       false,
       false,
       {-1, gesture_kind::move, grip::body}},
      {"on an area not in the group: it alone is selected",
       {3, 4},
       40,
       false,
       false,
       false,
       {0, gesture_kind::move, grip::body}},
      {"a selected area's corner resizes nothing with others selected",
       {1, 3},
       29,
       false,
       false,
       false,
       {-1, gesture_kind::move, grip::body}},
      {"ctrl: a click toggles the area with priority, a drag draws",
       {1, 3},
       13,
       true,
       false,
       false,
       {-1, gesture_kind::create, grip::none, 0}},
      {"ctrl on empty map toggles nothing",
       {},
       100,
       true,
       false,
       false,
       {-1, gesture_kind::create, grip::none, -1}},
      {"shift drags a band, on an area too",
       {1},
       13,
       false,
       false,
       true,
       {-1, gesture_kind::band, grip::none}},
      {"alt cycles from the first selected row",
       {1, 3},
       13,
       false,
       true,
       false,
       {2, gesture_kind::none, grip::none}},
      {"one selected area: as before", {1}, 13, false, false, false, {-1, gesture_kind::move, grip::body}},
  };
  for (const auto& c : cases) {
    std::vector<int> under;
    for (int i = 0; i < 4; ++i)
      if (covers(*areas[static_cast<std::size_t>(i)], c.block, c.block)) under.push_back(i);
    const press_outcome o =
        map_press(v, areas, under, c.selection, at(c.block), at(c.block), c.ctrl, c.alt, c.shift);
    EXPECT_EQ(o.select, c.out.select) << c.what;
    EXPECT_EQ(o.kind, c.out.kind) << c.what;
    EXPECT_EQ(o.g, c.out.g) << c.what;
    EXPECT_EQ(o.toggle, c.out.toggle) << c.what;
  }
  const press_outcome off = map_press(v, areas, {}, {1}, 1100, 100, false, false, true);
  EXPECT_EQ(off.kind, gesture_kind::none) << "no band starts off the grid";
}

TEST(zoom_view, a_group_keeps_its_shape_and_stops_at_the_edge_of_the_grid) {
  const std::vector<rect_values> group = {{10, 40, 5, 5}, {200, 3, 60, 5}, {30, 250, 1, 1}};
  struct row {
    std::int64_t dx, dy;
    block_point out;
  };
  const row cases[] = {
      {5, -2, {5, -2}},    // free to go
      {-20, 0, {-10, 0}},  // the first area's left stops at 0
      {100, 0, {55, 0}},   // the second's left stops at 255, though it hangs off the grid already
      {0, 9, {0, 5}},      // the third's top stops at 255
      {0, -9, {0, -3}},    // the second's top stops at 0
      {-300, 300, {-10, 5}},
  };
  for (const auto& c : cases) EXPECT_EQ(group_shift(group, c.dx, c.dy), c.out) << c.dx << "," << c.dy;
  // An area outside 0 .. 255 holds the group in that direction only.
  EXPECT_EQ(group_shift({{-4, 0, 1, 1}, {5, 0, 1, 1}}, -3, 0), (block_point{0, 0}));
  EXPECT_EQ(group_shift({{-4, 0, 1, 1}, {5, 0, 1, 1}}, 3, 0), (block_point{3, 0}));
  EXPECT_EQ(arrow_shift(arrow::up, 8), (block_point{0, -8}));
  EXPECT_EQ(arrow_shift(arrow::right, 1), (block_point{1, 0}));
}

TEST(zoom_view, a_band_takes_the_areas_wholly_inside_it) {
  const rect_list areas = {rect_values{10, 10, 5, 5},     // inside
                           rect_values{10, 10, 11, 5},    // one block past the right
                           std::nullopt,                  // a row that does not read
                           rect_values{19, 14, 0, 0},     // no size, corner inside
                           rect_values{9, 12, 2, 2},      // starts left of the band
                           rect_values{10, 10, 10, 10}};  // exactly the band
  EXPECT_EQ(rows_inside(areas, block_range{10, 10, 20, 20}), (std::vector<int>{0, 3, 5}));
  EXPECT_TRUE(rows_inside(areas, block_range{100, 100, 101, 101}).empty());
}

// The outline bytes agree with marking each area's edge blocks one by one,
// with solid edges winning over dashed ones on the same block edge.
TEST(block_outlines, match_the_edges_of_each_area) {
  std::uint32_t seed = 7;
  auto next = [&seed](std::int64_t below) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::int64_t>((seed >> 8) % static_cast<std::uint32_t>(below));
  };
  std::vector<block_outlines::area> areas = {
      {{0, 0, 256, 256}, false}, {{5, 5, 6, 6}, true},   {{5, 5, 6, 6}, false},
      {{10, 3, 11, 40}, true},   {{-1, 0, 4, 4}, false},  // off the grid: left out
      {{3, 3, 3, 9}, false},                              // no width: left out
  };
  for (int k = 0; k < 300; ++k) {
    const std::int64_t x1 = next(256), y1 = next(256);
    areas.push_back({{x1, y1, x1 + 1 + next(256 - x1), y1 + 1 + next(256 - y1)}, next(2) == 0});
  }
  std::vector<std::uint8_t> solid(256 * 256, 0), dashed(256 * 256, 0);
  for (const auto& a : areas) {
    const block_range& b = a.blocks;
    if (b.x1 < 0 || b.x1 >= b.x2 || b.y1 >= b.y2) continue;
    auto& into = a.dashed ? dashed : solid;
    for (std::int64_t y = b.y1; y < b.y2; ++y) {
      into[static_cast<std::size_t>(y * 256 + b.x1)] |= edge_left;
      into[static_cast<std::size_t>(y * 256 + b.x2 - 1)] |= edge_right;
    }
    for (std::int64_t x = b.x1; x < b.x2; ++x) {
      into[static_cast<std::size_t>(b.y1 * 256 + x)] |= edge_top;
      into[static_cast<std::size_t>((b.y2 - 1) * 256 + x)] |= edge_bottom;
    }
  }
  const block_outlines o = block_outlines::of(areas);
  int mismatches = 0;
  for (std::int64_t y = 0; y < 256; ++y)
    for (std::int64_t x = 0; x < 256; ++x) {
      const auto i = static_cast<std::size_t>(y * 256 + x);
      const auto want_dashed = static_cast<std::uint8_t>(dashed[i] & ~solid[i]);
      if (o.solid(x, y) != solid[i] || o.dashed(x, y) != want_dashed ||
          o.any(x, y) != (solid[i] || dashed[i]))
        ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(o.solid(5, 5), edge_left | edge_right | edge_top | edge_bottom);
  EXPECT_EQ(o.dashed(5, 5), 0);
  EXPECT_EQ(o.dashed(10, 20), edge_left | edge_right);
}

TEST(block_outlines, changed_one_area_at_a_time_equal_outlines_made_afresh) {
  std::uint32_t seed = 11;
  auto next = [&seed](std::int64_t below) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::int64_t>((seed >> 8) % static_cast<std::uint32_t>(below));
  };
  auto some_area = [&]() -> block_outlines::area {
    if (next(10) == 0) return {{-1, 0, 4, 4}, false};  // off the grid: no outline
    const std::int64_t x1 = next(256), y1 = next(256);
    return {{x1, y1, x1 + 1 + next(std::min<std::int64_t>(40, 256 - x1)),
             y1 + 1 + next(std::min<std::int64_t>(40, 256 - y1))},
            next(2) == 0};
  };
  std::vector<block_outlines::area> areas;
  for (int k = 0; k < 200; ++k) areas.push_back(some_area());
  block_outlines kept = block_outlines::of(areas);
  for (int step = 0; step < 300; ++step) {
    auto& a = areas[static_cast<std::size_t>(next(200))];
    kept.change(a, -1);
    a = some_area();
    kept.change(a, +1);
    if (step % 50 != 49) continue;
    const block_outlines fresh = block_outlines::of(areas);
    int mismatches = 0;
    for (std::int64_t y = 0; y < 256; ++y)
      for (std::int64_t x = 0; x < 256; ++x)
        mismatches += kept.solid(x, y) != fresh.solid(x, y) || kept.dashed(x, y) != fresh.dashed(x, y) ||
                      kept.any(x, y) != fresh.any(x, y);
    EXPECT_EQ(mismatches, 0) << "after step " << step;
  }
}

}  // namespace
