// Dragging a box over the map to create an area: the drag state and what the
// window's pointer handlers (PaintBox1MouseDown/Move/Up) do with it, as pure
// functions of the press and current points. The window shows the label texts,
// draws the rubber band through the overlay widget, and puts the new area's
// texts into the entry fields before running the add command. No Qt here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "areas/entry_fields.h"
#include "mapview/overlay.h"

namespace navareo {

// One per main window (and one in the map window's canvas). Idle at start; a
// press (any button) starts or restarts a drag, the next release reported to
// the box ends it. The main window has no cancel: a release the box never
// hears of leaves the drag on. The map window drops one on Escape.
struct drag_state {
  std::int32_t drag_start_x = 0;
  std::int32_t drag_start_y = 0;
  bool dragging = false;
};

// The pointer labels' texts before the first movement over the box.
inline constexpr const char* initial_label_x_text = "x : 255";
inline constexpr const char* initial_label_y_text = "y : 255";

// PaintBox1MouseDown.
void drag_press(drag_state& drag, std::int32_t x, std::int32_t y);

// What PaintBox1MouseMove shows: the label texts ("x : -3" outside the box)
// and, while dragging, the rubber band: the outline with corners at the press
// point and (x + 1, y + 1), so that it takes in the pixel under the pointer.
struct pointer_move_view {
  std::string label_x;
  std::string label_y;
  std::optional<area_rect> rubber_band;
};
pointer_move_view drag_move(const drag_state& drag, std::int32_t x, std::int32_t y);

// The six entry-field texts a finished drag sets, in the order they are set:
// name "new area", left and top of the press point, width x - start x, height
// y - start y (negative or beyond 255 as they come: the fields clamp them), fxt "0".
struct new_area_texts {
  std::array<std::pair<field, std::string>, 6> fields;
};

// PaintBox1MouseUp: nothing when no drag is on; otherwise ends it and gives
// the texts of the area it made. Differences are exact; one beyond the 32-bit
// range is held at its edge, so a far drag to the right never comes out negative.
std::optional<new_area_texts> drag_release(drag_state& drag, std::int32_t x, std::int32_t y);

// Sets the fields in order, each set running the fields' listeners (the clamp).
void set_new_area_fields(entry_fields& fields, const new_area_texts& texts);

}  // namespace navareo
