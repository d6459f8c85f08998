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

// As try_parse_int, but a text that is not a number throws
// std::runtime_error("'<text>' is not a valid integer value").
std::int32_t parse_int(std::string_view text);

std::string invalid_integer_message(std::string_view text);

}  // namespace navareo
