/*
 * Builds JSON strings and number arrays by appending to what the output already holds; commas and
 * keys between them are left to the caller.
 */
#include "zonetext/json_writer.h"

#include <cstdio>

namespace navareo {

void append_json_string(std::string& out, std::string_view utf8) {
  out += '"';
  for (const char c : utf8) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the test for <
    // 0x20 below.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20 || u == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", u);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

std::string json_string(std::string_view utf8) {
  std::string out;
  append_json_string(out, utf8);
  return out;
}

void append_json_numbers(std::string& out, std::span<const int> numbers) {
  out += '[';
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    // No numbers give [].
    if (k > 0) out += ',';
    out += std::to_string(numbers[k]);
  }
  out += ']';
}

}  // namespace navareo
