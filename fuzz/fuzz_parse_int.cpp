// parse_int against a second, independent reading of the same rule, and the
// throwing form against the optional one.
#include <charconv>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/parse_int.h"
#include "fuzz_files.h"

namespace {

// An empty text passes because no character fails, so expected_value tests for emptiness first.
bool all_of(std::string_view s, bool (*pred)(char)) {
  for (char c : s)
    if (!pred(c)) return false;
  return true;
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Skips leading spaces, lets the prefix choose hex or decimal, then needs digits up to the very
// end, so a trailing space or zero byte gives no value. The sign is looked for only in the decimal
// branch: "-$5" is refused because '$' is no digit.
std::optional<std::int32_t> expected_value(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text.remove_prefix(first);
  std::string_view hex;
  bool is_hex_text = true;
  if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X'))
    hex = text.substr(1);
  else if (text.starts_with("0x") || text.starts_with("0X"))
    hex = text.substr(2);
  else
    is_hex_text = false;
  if (is_hex_text) {
    // A bare prefix is no number. Leading zeros do count here: "$000000001" has nine digits and is
    // refused.
    if (hex.empty() || hex.size() > 8 || !all_of(hex, is_hex)) return std::nullopt;
    std::uint32_t v = 0;
    std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
    // The 32 bits are taken as they are, so "$FFFFFFFF" gives -1.
    return static_cast<std::int32_t>(v);
  }
  bool negative = false;
  if (text.starts_with('+') || text.starts_with('-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !all_of(text, is_digit)) return std::nullopt;
  // Leading zeros do not count towards the range.
  const auto nonzero = text.find_first_not_of('0');
  const std::string_view digits = nonzero == std::string_view::npos ? "0" : text.substr(nonzero);
  // Ten digits reach at most 9999999999, which fits 64 bits, so the conversion below cannot
  // overflow.
  if (digits.size() > 10) return std::nullopt;
  std::int64_t v = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (negative) v = -v;
  // Tested after the sign is applied: "-2147483648" passes, "2147483648" does not.
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using navareo::fuzzing::fail;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int32_t> got = navareo::try_parse_int(text);
  if (got != expected_value(text))
    fail("try_parse_int disagrees with the rule on \"" + std::string(text) + "\"");
  try {
    const std::int32_t v = navareo::parse_int(text);
    // fail aborts and does not throw, so the handler below cannot swallow it.
    if (!got || v != *got) fail("parse_int gives a number where try_parse_int gives none");
  } catch (const std::runtime_error& e) {
    if (got) fail("parse_int fails on a number");
    // what() ends at a zero byte of the text.
    if (std::string(e.what()) !=
        std::string("'" + std::string(text) + "' is not a valid integer value").c_str())
      fail("wrong failure message");
  }
  // What the table shows (decimal) reads back as the same number.
  if (got && navareo::try_parse_int(std::to_string(*got)) != got) fail("decimal text does not read back");
  return 0;
}
