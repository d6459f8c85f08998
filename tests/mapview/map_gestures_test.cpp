// The map window's pointer and keys, as tables of events and the commands
// they ask of the document. A small fake document carries the commands out
// (selection and values), so a sequence sees what the one before it did.
#include "mapview/map_gestures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace navareo {
namespace {

// Block b's pixels are 4b .. 4b + 3; a pointer at its middle.
constexpr int at(int block) { return block * 4 + 2; }

// At zoom 4 the 1024 by 1024 pixel view holds 256 by 256 blocks, so a pointer at block 255 is at
// pixel 1022, still inside.
zoom_view four_times() {
  zoom_view v;
  v.zoom = 4;
  v.width = v.height = 1024;
  return v;
}

struct fake_document {
  // Row 1 lies wholly inside row 0, so block 15,15 has two areas under it, which the click and
  // Alt+click cases need. Rows 2 and 3 stand apart and serve as the group. Blocks 100,100 and
  // 120,120 are covered by none. The expected numbers in the tests are worked out from these
  // values, so changing one means recomputing them.
  rect_list areas = {rect_values{0, 0, 50, 50}, rect_values{10, 10, 20, 20}, rect_values{80, 80, 8, 8},
                     rect_values{200, 200, 10, 10}};
  std::vector<int> selection;
  bool loading = false;

  map_facts facts() const { return {areas, selection, loading}; }
  // Gives the rows in ascending order, so block 15,15 yields 0 and then 1. A plain click is
  // expected to take the first of them. Entries without values are skipped, since they have no
  // rectangle to hit.
  std::vector<int> under(int bx, int by) const {
    std::vector<int> out;
    for (std::size_t i = 0; i < areas.size(); ++i)
      if (areas[i] && covers(*areas[i], bx, by)) out.push_back(static_cast<int>(i));
    return out;
  }
  // Applies a command the way the tests need it: selecting replaces the whole selection, toggling
  // changes one row of it, and values overwrite the area in place. A toggle reads the first entry
  // of rows, so that list must not be empty.
  void run(const map_command& c) {
    using kind = map_command::kind;
    switch (c.what) {
      case kind::select_row:
      case kind::select_rows:
        selection = c.rows;
        break;
      case kind::toggle_row: {
        const auto it = std::find(selection.begin(), selection.end(), c.rows.front());
        if (it == selection.end()) {
          selection.push_back(c.rows.front());
          // Keeps the selection in ascending row order whatever order the rows were toggled in.
          std::sort(selection.begin(), selection.end());
        } else {
          selection.erase(it);
        }
        break;
      }
      case kind::clear_selection:
        selection.clear();
        break;
      case kind::set_row_values:
      case kind::set_rows_values:
        for (const auto& [row, v] : c.values) areas.set(static_cast<std::size_t>(row), v);
        break;
      // The new area is not stored, so the document keeps its four rows and later events in a
      // sequence do not find the drawn one.
      case kind::add_drawn_area:
        break;
    }
  }
};

// One event: a press, a move or a release of the left button at the middle
// of block (bx, by), or a key.
struct event {
  // Picks which of the other fields count: play() reads bx and by for pointer events, k for keys,
  // and mods for presses and keys but not for moves and releases.
  enum { press, move, release, key } what;
  int bx = 0, by = 0;
  modifiers mods{};
  map_key k = map_key::escape;
};
// The key given here is a filler that play() does not read for a press; the same holds for move
// and release.
event press(int bx, int by, modifiers m = {}) { return {event::press, bx, by, m, map_key::escape}; }
event move(int bx, int by) { return {event::move, bx, by, {}, map_key::escape}; }
event release(int bx, int by) { return {event::release, bx, by, {}, map_key::escape}; }
event key(map_key k, modifiers m = {}) { return {event::key, 0, 0, m, k}; }

constexpr modifiers ctrl{true, false, false}, alt{false, true, false}, shift{false, false, true};

// Fields not set here keep their defaults, so an expected command can be compared whole with the
// one the gestures return.
map_command rows_command(map_command::kind k, std::vector<int> rows = {}) {
  map_command c;
  c.what = k;
  c.rows = std::move(rows);
  return c;
}
map_command select_row(int row) { return rows_command(map_command::kind::select_row, {row}); }
map_command set_rows(std::vector<std::pair<int, rect_values>> v,
                     map_command::edit how = map_command::edit::pointer) {
  map_command c;
  c.what = map_command::kind::set_rows_values;
  c.values = std::move(v);
  c.how = how;
  return c;
}
// Built as a group of one and then given the single-row kind, because the tests tell the two kinds
// apart even when the values are the same.
map_command set_row(int row, rect_values v, map_command::edit how = map_command::edit::pointer) {
  map_command c = set_rows({{row, v}}, how);
  c.what = map_command::kind::set_row_values;
  return c;
}
// The values are expected as text under their field names, with the fixed name "new area" and "0"
// for fxt.
map_command drawn(int left, int top, int width, int height) {
  map_command c = rows_command(map_command::kind::add_drawn_area);
  c.texts = new_area_texts{{{{field::name, "new area"},
                             {field::left, std::to_string(left)},
                             {field::top, std::to_string(top)},
                             {field::width, std::to_string(width)},
                             {field::height, std::to_string(height)},
                             {field::fxt, "0"}}}};
  return c;
}

struct outcome {
  std::vector<map_command> commands;
  bool selecting_here = false;  // any event's
  bool keys_taken = true;       // every key's
};

// Feeds the events to the gestures one by one. Facts and the areas under the pointer are taken
// afresh from the document for each press, so they include what earlier commands changed. A move
// gets neither, so a drag has to go by what its press was told.
outcome play(map_gestures& g, fake_document& doc, const std::vector<event>& events) {
  const zoom_view v = four_times();
  outcome out;
  for (const event& e : events) {
    gesture_result r;
    if (e.what == event::press)
      r = g.press(v, doc.facts(), doc.under(e.bx, e.by), at(e.bx), at(e.by), e.mods);
    else if (e.what == event::move)
      r = g.move(v, at(e.bx), at(e.by));
    else if (e.what == event::release)
      r = g.release(v, doc.facts(), at(e.bx), at(e.by));
    else
      r = g.key(doc.facts(), e.k, e.mods);
    out.selecting_here |= r.selecting_here;
    // One refusal anywhere in the sequence leaves this false for good, while selecting_here above
    // turns true on the first event that sets it.
    out.keys_taken &= r.key_taken;
    for (const map_command& c : r.commands) {
      out.commands.push_back(c);
      // Runs before the next event is played. In the Alt+click case the first click selects row 1,
      // and the second must see that to go on to row 0.
      doc.run(c);
    }
  }
  return out;
}

TEST(map_gestures, events_and_the_commands_they_ask_for) {
  using kind = map_command::kind;
  using edit = map_command::edit;
  struct row {
    const char* what;
    std::vector<int> selection;
    std::vector<event> events;
    std::vector<map_command> commands;
    // True for the cases where a click or band works on the selection without an ordinary area
    // press; a case that leaves it out expects false from every event.
    bool selecting_here = false;
  };
  // Expected values follow from block differences. Dragging from 20,20 to 25,22 moves row 0 by 5
  // and 2. The grip of row 2 is pressed at 80 + 8 = 88, and releasing at 90,89 makes it 10 by 9.
  // The group is dragged by 100, but row 3 may start no further than 255, so both rows move by 55:
  // 200 to 255 and 80 to 135.
  const row cases[] = {
      {"a click selects the first area under the pointer and moves nothing",
       {},
       {press(15, 15), release(15, 15)},
       {select_row(0)}},
      {"a drag moves the area its press selected, in whole blocks",
       {},
       {press(20, 20), move(22, 21), move(25, 22), release(25, 22)},
       {select_row(0), set_row(0, {5, 2, 50, 50})}},
      {"a press on the selected area keeps the selection",
       {1},
       {press(15, 15), move(16, 15), release(16, 15)},
       {set_row(1, {11, 10, 20, 20})}},
      {"a drag back to where it started changes nothing",
       {0},
       {press(20, 20), move(30, 30), release(20, 20)},
       {}},
      {"the selected area's bottom-right grip resizes it",
       {2},
       {press(88, 88), move(90, 89), release(90, 89)},
       {set_row(2, {80, 80, 10, 9})}},
      {"a drag on empty map draws an area",
       {},
       {press(100, 100), move(105, 102), release(110, 105)},
       {drawn(100, 100, 10, 5)}},
      {"a click on empty map draws nothing", {}, {press(100, 100), release(100, 100)}, {}, true},
      {"Ctrl+click takes the area under it into the selection",
       {0},
       {press(84, 84, ctrl), release(84, 84)},
       {rows_command(kind::toggle_row, {2})},
       true},
      {"Ctrl+drag draws over an area", {}, {press(20, 20, ctrl), release(24, 22)}, {drawn(20, 20, 4, 2)}},
      {"a Shift band selects the areas wholly inside it",
       {0},
       {press(70, 70, shift), move(90, 90), release(95, 95)},
       {rows_command(kind::select_rows, {2})},
       true},
      {"Alt+click cycles through the areas under the pointer",
       {0},
       {press(15, 15, alt), release(15, 15), press(15, 15, alt), release(15, 15)},
       {select_row(1), select_row(0)}},
      {"Escape drops a move under way, the next clears the selection",
       {0},
       {press(20, 20), move(30, 30), key(map_key::escape), release(30, 30), key(map_key::escape)},
       {rows_command(kind::clear_selection)}},
      {"Escape while drawing: the release adds nothing",
       {},
       {press(100, 100), move(110, 110), key(map_key::escape), release(110, 110)},
       {}},
      {"arrows nudge, Shift by 8, Alt moves the right or bottom edge",
       {2},
       {key(map_key::right), key(map_key::down, shift), key(map_key::left, alt)},
       {set_row(2, {81, 80, 8, 8}, edit::nudge), set_row(2, {81, 88, 8, 8}, edit::nudge),
        set_row(2, {81, 88, 7, 8}, edit::key_resize)}},
      {"a nudge stops at 0", {0}, {key(map_key::left)}, {set_row(0, {0, 0, 50, 50}, edit::nudge)}},
      {"keys do nothing while a drag is under way",
       {0},
       {press(20, 20), key(map_key::right), release(20, 20)},
       {}},
      {"a group moves as one and stops where one of its areas meets the edge",
       {2, 3},
       {press(84, 84), move(184, 84), release(184, 84)},
       {set_rows({{2, {135, 80, 8, 8}}, {3, {255, 200, 10, 10}}})}},
      {"a press outside the group selects the area under it alone",
       {2, 3},
       {press(40, 40), release(40, 40)},
       {select_row(0)}},
      {"arrows move a group as one, Alt resizes each",
       {2, 3},
       {key(map_key::up, shift), key(map_key::left, alt)},
       {set_rows({{2, {80, 72, 8, 8}}, {3, {200, 192, 10, 10}}}, edit::nudge),
        set_rows({{2, {80, 72, 7, 8}}, {3, {200, 192, 9, 10}}}, edit::key_resize)}},
  };
  for (const row& c : cases) {
    SCOPED_TRACE(c.what);
    // A new document and new gestures for each case, so no selection, moved area or half-finished
    // drag carries over.
    fake_document doc;
    doc.selection = c.selection;
    map_gestures g;
    const outcome out = play(g, doc, c.events);
    // Compares number and order too, so an extra command fails the case, such as one for every
    // move of a drag instead of one at its release.
    EXPECT_EQ(out.commands, c.commands);
    EXPECT_EQ(out.selecting_here, c.selecting_here);
    // Each sequence must end with no gesture under way, also when Escape dropped the drag before
    // the button came up.
    EXPECT_FALSE(g.busy());
  }
}

TEST(map_gestures, nothing_is_pressed_or_nudged_while_a_map_loads) {
  fake_document doc;
  // With row 0 selected, the drag, the arrow and Escape would each have something to act on if the
  // map were not loading.
  doc.selection = {0};
  doc.loading = true;
  map_gestures g;
  const outcome out =
      play(g, doc, {press(20, 20), move(30, 30), release(30, 30), key(map_key::right), key(map_key::escape)});
  EXPECT_TRUE(out.commands.empty());
}

TEST(map_gestures, escape_with_a_modifier_is_left_to_the_window) {
  fake_document doc;
  doc.selection = {0};
  map_gestures g;
  // A selection is there to clear, so the empty command list shows that Shift+Escape was passed
  // over, not that it had nothing to do.
  const outcome out = play(g, doc, {key(map_key::escape, shift)});
  EXPECT_FALSE(out.keys_taken);
  EXPECT_TRUE(out.commands.empty());
}

// What the map draws while the button is held: where the area or the group
// would go, the band, and what to paint again.
TEST(map_gestures, a_drag_shows_where_the_areas_would_go) {
  const zoom_view v = four_times();
  fake_document doc;
  doc.selection = {2};
  map_gestures g;
  g.press(v, doc.facts(), doc.under(84, 84), at(84), at(84), {});
  gesture_result r = g.move(v, at(86), at(84));
  EXPECT_EQ(g.preview(), (rect_values{82, 80, 8, 8}));
  // Both places need painting: the old one at 80 to remove the outline, the new one at 82 to show
  // it.
  EXPECT_EQ(r.repaint_areas, (std::vector<rect_values>{{80, 80, 8, 8}, {82, 80, 8, 8}}));
  r = g.move(v, at(86), at(84));
  EXPECT_TRUE(r.repaint_areas.empty()) << "no change, nothing to paint";
  // The result is dropped and no command is run on doc, so row 2 is still at 80 when the group is
  // pressed below.
  g.release(v, doc.facts(), at(86), at(84));
  EXPECT_FALSE(g.preview());

  doc.selection = {2, 3};
  g.press(v, doc.facts(), doc.under(84, 84), at(84), at(84), {});
  EXPECT_TRUE(g.moving_group());
  EXPECT_TRUE(g.move(v, at(74), at(94)).repaint_all);
  // The pointer went from 84,84 to 74,94, so each area shifts by -10 and +10: row 2 from 80,80 to
  // 70,90 and row 3 from 200,200 to 190,210.
  EXPECT_EQ(g.group_preview(), (std::vector<rect_values>{{70, 90, 8, 8}, {190, 210, 10, 10}}));
  g.key(doc.facts(), map_key::escape, {});
  EXPECT_FALSE(g.moving_group());

  g.press(v, doc.facts(), {}, at(120), at(120), shift);
  g.move(v, at(110), at(125));
  // The corners are not put in order: the band starts at the pressed block, 120,120, and ends one
  // past the pointer's block, 110 + 1 and 125 + 1. Its first x is therefore greater than its last
  // when dragged leftwards.
  EXPECT_EQ(g.band(), (area_rect{120, 120, 111, 126}));
}

}  // namespace
}  // namespace navareo
