// UTF-16 text with a byte order mark, as spreadsheets save "Unicode text",
// for the tests of the zones readers and of pasted rows.
#pragma once

#include <string>

namespace navareo::testing {

inline std::string utf16(const std::u16string& text, bool little_endian) {
  std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    out += little_endian ? low : high;
    out += little_endian ? high : low;
  }
  return out;
}

}  // namespace navareo::testing
