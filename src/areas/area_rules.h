// The rules every way of writing an area's texts shares: the entry fields,
// the map window's panel and navareo-cli replace. A name is bytes of the
// map's 8-bit code page, at most name_size of them; a number is one of the
// record's one-byte fields, 0 to max_area_value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "areas/area_table.h"
#include "areas/entry_fields.h"
#include "format/cmp_format.h"

namespace navareo {

// The clamp of a numeric entry field: the text as it stands when it reads
// (parse_int) as a value within 0 .. max_area_value; "255" when it reads as
// more; "0" when it reads as less or does not read at all.
std::string clamped_value_text(std::string_view text);
// The value a clamped text stands for.
std::int32_t value_of_text(std::string_view text);

// A name typed as UTF-8: the bytes a row keeps, or why it cannot be one.
struct typed_name {
  std::string bytes;
  std::string refusal;  // UTF-8; empty when the name is fine
};
typed_name check_typed_name(std::string_view utf8);

// How many characters the user may type into an entry field.
inline constexpr int typing_limit(field f) { return f == field::name ? static_cast<int>(name_size) : 3; }

// The row's text that field f shows (caption or sub-item), or nullptr when
// the row has no such sub-item yet; and the same set to text.
const std::string* row_field(const area_row& row, field f);
void set_row_field(area_row& row, field f, std::string text);

}  // namespace navareo
