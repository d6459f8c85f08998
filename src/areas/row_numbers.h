// The one way to read the numbers of a table row: sub-items 0 to 4 (left,
// top, width, height, fxt) through parse_int. The overlay, the map window,
// the analysis and the save all read a row through it, so a text means the
// same number everywhere and fails with the same message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "areas/area_table.h"

namespace navareo {

struct row_numbers {
  std::array<std::int32_t, 5> value{};  // left, top, width, height, fxt
  std::size_t read = 0;                 // how many of them were read, from the first
  // Why value[read] could not be read: "List index out of bounds (i)" for a
  // sub-item the row does not have yet, else parse_int's message.
  std::string reason;

  bool has(std::size_t n) const { return read >= n; }
};

// What a sub-item the row does not have yet reads as: a failure of its own
// (the overlay and the analysis), or the empty text, which fails as any text
// that is not a number does (the save, which writes what the list shows).
enum class missing_sub_item { out_of_bounds, empty_text };

// Reads the first `wanted` numbers of row (at most 5), stopping at the
// first one that does not read.
row_numbers read_row_numbers(const area_row& row, std::size_t wanted = 5,
                             missing_sub_item missing = missing_sub_item::out_of_bounds);

}  // namespace navareo
