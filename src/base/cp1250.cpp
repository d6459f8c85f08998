/*
 * Converts text between UTF-8 and the 8-bit code page, in both directions, through one table of
 * the upper 128 bytes. Going to UTF-8, each byte is looked up and written out as one to four
 * bytes. Going back, each character is decoded strictly and then searched for in the table, and
 * the caller chooses whether a failure ends the conversion or leaves a question mark.
 */
#include "base/cp1250.h"

#include <array>
#include <cstdint>

namespace navareo {
namespace {

// Entry i belongs to byte 0x80 + i; bytes below 0x80 stand for themselves and have no entry.
constexpr std::array<char16_t, 128> high_half = {
#include "base/cp1250_table.inc"
};

// Decodes one UTF-8 character at pos; advances pos. Nothing on bad input.
std::optional<char32_t> next_code_point(std::string_view s, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  int extra = 0;
  char32_t c = 0;
  if (b0 < 0x80) {
    ++pos;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    c = b0 & 0x07;
  } else {
    return std::nullopt;
  }
  // The last continuation byte sits at pos + extra, so that index must lie inside the string
  // before the loop reads it.
  if (pos + static_cast<std::size_t>(extra) >= s.size()) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  // An overlong form (C0 AF for "/") would let a character slip past a check
  // of the bytes; surrogates and values past U+10FFFF are no characters.
  static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
  if (c < smallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  // pos moves only on success; after a failure it still points at the lead byte, and encode relies
  // on that to step on by itself.
  pos += static_cast<std::size_t>(extra) + 1;
  return c;
}

}  // namespace

// Does not check c, so surrogates must be kept out by the caller. U+0159 gives C5 99: 0xC0 | 5,
// then 0x80 | 0x19.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t cp1250_code_point(unsigned char byte) { return byte < 0x80 ? byte : high_half[byte - 0x80]; }

std::optional<unsigned char> cp1250_byte(char32_t code_point) {
  if (code_point < 0x80) return static_cast<unsigned char>(code_point);
  for (std::size_t i = 0; i < high_half.size(); ++i)
    if (high_half[i] == code_point) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

void append_utf8_from_cp1250(std::string& out, std::string_view bytes) {
  // Runs of ASCII, most of any name, are the same bytes in UTF-8.
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t ascii = i;
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
    out.append(bytes.substr(i, ascii - i));
    // Without this stop, a name ending in ASCII would be read one byte past its end below.
    if (ascii == bytes.size()) break;
    append_utf8(out, cp1250_code_point(static_cast<unsigned char>(bytes[ascii])));
    i = ascii + 1;
  }
}

std::string utf8_from_cp1250(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  append_utf8_from_cp1250(out, bytes);
  return out;
}

namespace {
std::optional<std::string> encode(std::string_view utf8, bool lossy) {
  std::string out;
  // Enough for the whole result, since every character takes at least one byte and yields exactly
  // one.
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto c = next_code_point(utf8, pos);
    if (!c) {
      if (!lossy) return std::nullopt;
      out += '?';
      // Skips a single byte, so a cut-off E2 82 becomes two question marks.
      ++pos;
      continue;
    }
    if (auto b = cp1250_byte(*c)) {
      out += static_cast<char>(*b);
    } else if (lossy) {
      out += '?';
    } else {
      return std::nullopt;
    }
  }
  return out;
}
}  // namespace

std::optional<std::string> cp1250_from_utf8(std::string_view utf8) { return encode(utf8, false); }

// With lossy set, encode never returns nullopt, so the result is dereferenced without a test.
std::string cp1250_from_utf8_lossy(std::string_view utf8) { return *encode(utf8, true); }

}  // namespace navareo
