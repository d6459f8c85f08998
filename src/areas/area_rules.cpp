/*
 * Checks and converts the texts of an area before they are stored, and maps a field to its place
 * in a row. Numbers are forced into range, while a name that does not fit is refused with a
 * reason.
 */
#include "areas/area_rules.h"

#include <algorithm>

#include "base/cp1250.h"
#include "base/parse_int.h"

namespace navareo {

std::string clamped_value_text(std::string_view text) {
  const auto value = try_parse_int(text);
  if (!value || *value < 0) return "0";
  if (*value > max_area_value) return std::to_string(max_area_value);
  return std::string(text);
}

// The dereference needs no check: the clamp returns "0", the maximum or a text that has already
// been parsed.
std::int32_t value_of_text(std::string_view text) { return *try_parse_int(clamped_value_text(text)); }

typed_name check_typed_name(std::string_view utf8) {
  const auto bytes = cp1250_from_utf8(std::string(utf8));
  if (!bytes) return {{}, "The name has a character that the map's code page cannot hold."};
  // The length counts after conversion: "ž" is two bytes in UTF-8 but one here.
  if (bytes->size() > name_size)
    return {{},
            "The name is " + std::to_string(bytes->size()) + " bytes long; a name holds at most " +
                std::to_string(name_size) + "."};
  return {*bytes, {}};
}

namespace {

// Not for field::name, which both callers handle first.
std::size_t sub_item_of(field f) { return static_cast<std::size_t>(f) - 1; }

}  // namespace

const std::string* row_field(const area_row& row, field f) {
  if (f == field::name) return &row.caption;
  const std::size_t i = sub_item_of(f);
  return i < row.sub_items.size() ? &row.sub_items[i] : nullptr;
}

void set_row_field(area_row& row, field f, std::string text) {
  if (f == field::name) {
    row.caption = std::move(text);
    return;
  }
  const std::size_t i = sub_item_of(f);
  // Skipped sub-items become empty texts: setting index 3 on a row with one leaves 1 and 2 empty.
  if (row.sub_items.size() <= i) row.sub_items.resize(i + 1);
  row.sub_items[i] = std::move(text);
}

}  // namespace navareo
