/*
 * Turns a press, moves and a release into label texts, a rubber band and the texts of a new area.
 * The press point and the dragging flag live in the caller's drag_state: drag_press fills it,
 * drag_move reads it, and drag_release clears the flag, so a second release gives nothing.
 */
#include "mapview/drag.h"

#include <algorithm>
#include <limits>

namespace navareo {
namespace {

std::string difference_text(std::int32_t to, std::int32_t from) {
  // Subtracted in 64 bits: from -1 to 2147483647 is 2147483648, which 32 bits cannot hold, and the
  // clamp makes it 2147483647.
  const std::int64_t d = static_cast<std::int64_t>(to) - from;
  const std::int64_t held = std::clamp<std::int64_t>(d, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max());
  return std::to_string(held);
}

}  // namespace

void drag_press(drag_state& drag, std::int32_t x, std::int32_t y) {
  drag.drag_start_x = x;
  drag.drag_start_y = y;
  drag.dragging = true;
}

pointer_move_view drag_move(const drag_state& drag, std::int32_t x, std::int32_t y) {
  pointer_move_view view{"x : " + std::to_string(x), "y : " + std::to_string(y), std::nullopt};
  if (drag.dragging)
    view.rubber_band =
        area_rect{drag.drag_start_x, drag.drag_start_y, std::int64_t{x} + 1, std::int64_t{y} + 1};
  return view;
}

std::optional<new_area_texts> drag_release(drag_state& drag, std::int32_t x, std::int32_t y) {
  if (!drag.dragging) return std::nullopt;
  drag.dragging = false;
  return new_area_texts{{{
      {field::name, "new area"},
      {field::left, std::to_string(drag.drag_start_x)},
      {field::top, std::to_string(drag.drag_start_y)},
      {field::width, difference_text(x, drag.drag_start_x)},
      {field::height, difference_text(y, drag.drag_start_y)},
      {field::fxt, "0"},
  }}};
}

void set_new_area_fields(entry_fields& fields, const new_area_texts& texts) {
  for (const auto& [f, text] : texts.fields) fields.set_text(f, text);
}

}  // namespace navareo
