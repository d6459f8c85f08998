// The one typed change event of the map document: a change of the area table
// or the entry fields, passed on as it came (areas/change_event.h), or one of
// the document's own, each with what a view needs to know of it. Every
// announcement runs its listeners at once, before the changing call returns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "areas/change_event.h"
#include "mapview/zoom_view.h"

namespace navareo {

struct rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const rgb&, const rgb&) = default;
};

// A map file was opened: its file, header and rows are new.
struct file_opened {
  std::string path;
};
// The rows were written to the map file.
struct saved {
  std::string path;
};
// Whether the rows differ from what was last opened or saved has turned.
struct unsaved_changed {
  bool unsaved = false;
};
// An outline colour changed; both as they are now.
struct colours_changed {
  rgb area, selection;
};
// The map picture was replaced.
struct picture_changed {
  std::uint64_t generation = 0;
};
// A close waited for a save that has now ended: the program's window closes.
struct close_after_save {};
// A view asks the map views to show blocks: frame, on the grid and at least a
// block wide and high, wholly in view when it fits (zoomed out first when
// zoom_out and it does not fit at the zoom shown), and, with show_coverage,
// the blocks in no area marked.
struct show_blocks_request {
  rect_values frame;
  bool zoom_out = false;
  bool show_coverage = false;
};

using document_change = std::variant<table_change, file_opened, saved, unsaved_changed, colours_changed,
                                     picture_changed, close_after_save, show_blocks_request>;
using document_listener = std::function<void(const document_change&)>;

// The table or field change within c, or nullptr for one of the document's own.
inline const table_change* table_change_of(const document_change& c) { return std::get_if<table_change>(&c); }

}  // namespace navareo
