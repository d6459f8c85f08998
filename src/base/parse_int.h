// The one conversion from text to a signed 32-bit integer. The field clamp,
// the overlay and the save all read the area table's texts through it, so a
// text means the same number everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace navareo {

// Leading spaces, then either an optional sign and decimal digits within the
// signed 32-bit range, or (unsigned) one to eight hex digits after "$", "x",
// "X", "0x" or "0X", taken as a 32-bit two's-complement value. Nothing may
// follow. Returns nothing for any other text, the empty one included.
std::optional<std::int32_t> try_parse_int(std::string_view text);

// As try_parse_int, into value (left alone when the text is not a number).
// Inline and without an optional, so that a loop over many texts keeps the
// answer in registers.
inline bool parse_int_into(std::string_view text, std::int32_t& value) {
  // The usual text, one to three decimal digits, read with no branch that its
  // length decides: the first, middle and last characters cover every one of
  // them, and what each is worth follows from the length.
  if (const std::size_t n = text.size(); n - 1 < 3) {
    static constexpr std::int32_t worth[3][3] = {{1, 0, 0}, {10, 1, 0}, {100, 10, 1}};
    const int a = text[0] - '0', b = text[n / 2] - '0', c = text[n - 1] - '0';
    const auto digit = [](int d) -> unsigned { return static_cast<unsigned>(d) <= 9 ? 1 : 0; };
    if (digit(a) & digit(b) & digit(c)) {
      const std::int32_t(&w)[3] = worth[n - 1];
      value = a * w[0] + b * w[1] + c * w[2];
      return true;
    }
  }
  const auto read = try_parse_int(text);
  if (read) value = *read;
  return read.has_value();
}

// As try_parse_int, but a text that is not a number throws
// std::runtime_error("'<text>' is not a valid integer value").
std::int32_t parse_int(std::string_view text);

std::string invalid_integer_message(std::string_view text);

}  // namespace navareo
