/*
 * Parses a row's sub-items in order into fixed slots and stops at the first failure, so read is
 * both the count of good numbers and the index of the bad one.
 */
#include "areas/row_numbers.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/parse_int.h"

namespace navareo {

row_numbers read_row_numbers(const area_row& row, std::size_t wanted, missing_sub_item missing) {
  row_numbers out;
  // value has five slots, so a larger wanted would index past its end.
  wanted = std::min(wanted, out.value.size());
  for (; out.read < wanted; ++out.read) {
    const bool present = out.read < row.sub_items.size();
    if (!present && missing == missing_sub_item::out_of_bounds) {
      out.reason = "List index out of bounds (" + std::to_string(out.read) + ")";
      break;
    }
    const std::string_view text = present ? std::string_view(row.sub_items[out.read]) : std::string_view();
    const std::optional<std::int32_t> value = try_parse_int(text);
    if (!value) {
      out.reason = invalid_integer_message(text);
      break;
    }
    out.value[out.read] = *value;
  }
  return out;
}

}  // namespace navareo
