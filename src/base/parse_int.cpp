/*
 * Turns text into a signed 32-bit integer: the prefix picks hex or decimal parsing, an empty
 * optional marks failure, and only the outermost call turns that into an exception.
 */
#include "base/parse_int.h"

#include <stdexcept>

namespace navareo {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::int32_t> parse_hex(std::string_view digits) {
  // Leading zeros count towards the eight, so "$000000001" is refused; the cap keeps the shift
  // below from dropping bits.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    const int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(d);
  }
  // Eight hex digits cover the whole 32-bit pattern; the top bit is the sign.
  return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> parse_decimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // The magnitude is built unsigned by sign, so the negative side allows one more: "-2147483648"
  // passes, "2147483648" does not.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after each digit, so value stays far below the 64-bit limit however long the text
    // is.
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

std::optional<std::int32_t> try_parse_int(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // A sign before a hex prefix is not recognised here: "-$10" goes to parse_decimal, which stops
  // at the "$".
  if (text.front() == '$' || text.front() == 'x' || text.front() == 'X') return parse_hex(text.substr(1));
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return parse_hex(text.substr(2));
  return parse_decimal(text);
}

std::string invalid_integer_message(std::string_view text) {
  std::string message = "'";
  message += text;
  message += "' is not a valid integer value";
  return message;
}

std::int32_t parse_int(std::string_view text) {
  if (auto value = try_parse_int(text)) return *value;
  throw std::runtime_error(invalid_integer_message(text));
}

}  // namespace navareo
