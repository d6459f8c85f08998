// Names and the signature trailer in map files are single bytes of the
// Windows-1250 code page. Everything that shows them to a person, or takes
// them from a person, converts here and nowhere else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace navareo {

// Bytes of Windows-1250 to UTF-8. Every byte value has a character, so the
// conversion never fails and cp1250_from_utf8 gives the same bytes back.
std::string utf8_from_cp1250(std::string_view bytes);
void append_utf8_from_cp1250(std::string& out, std::string_view bytes);

// UTF-8 to Windows-1250 bytes; nothing when a character has no byte in the
// code page or the input is not valid UTF-8.
std::optional<std::string> cp1250_from_utf8(std::string_view utf8);

// As above, but a character without a byte becomes "?".
std::string cp1250_from_utf8_lossy(std::string_view utf8);

// One character as UTF-8, added to out.
void append_utf8(std::string& out, char32_t code_point);

// One character: its byte, or nothing.
std::optional<unsigned char> cp1250_byte(char32_t code_point);
char32_t cp1250_code_point(unsigned char byte);

}  // namespace navareo
