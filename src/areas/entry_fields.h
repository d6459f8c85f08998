// The six entry fields above the area table, as texts: the editing buffer of
// the add and apply commands. The window's edit fields mirror these texts.
//
// Setting a text that differs from the current one raises the change at once,
// before set_text returns, exactly as typing does; the numeric fields clamp
// themselves there (area_editor hangs the clamp on it).
#pragma once

#include <array>
#include <string>

#include "areas/change_event.h"

namespace navareo {

enum class field { name = 0, left, top, width, height, fxt };
// The field a field_changed change names.
inline field changed_field(const table_change& c) { return static_cast<field>(c.first); }
inline constexpr std::array<field, 6> all_fields = {field::name,  field::left,   field::top,
                                                    field::width, field::height, field::fxt};
inline constexpr std::array<field, 5> numeric_fields = {field::left, field::top, field::width, field::height,
                                                        field::fxt};

// The names of the area table's columns, in the order of `field`: the list
// view's headers, the entry fields' hints and the keys of navareo-cli's zone
// lists.
inline constexpr std::array<const char*, 6> column_names = {"name", "left", "top", "width", "height", "fxt"};
inline constexpr const char* column_name(field f) { return column_names[static_cast<std::size_t>(f)]; }

class entry_fields {
 public:
  const std::string& text(field f) const { return texts_[static_cast<std::size_t>(f)]; }
  // Stores the text; when it differs, every listener runs before this returns.
  void set_text(field f, std::string text);

  // Each change is announced as table_change::kind::field_changed, first
  // being the field's number.
  [[nodiscard]] table_subscription subscribe(table_listener listener) const {
    return listeners_.subscribe(std::move(listener));
  }

 private:
  // Texts are bytes of the map's 8-bit code page, like the table's captions.
  std::array<std::string, 6> texts_ = {"new area", "0", "0", "0", "0", "0"};
  mutable change_notifier listeners_;
};

}  // namespace navareo
