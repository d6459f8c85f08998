// The readers of the zones text that `navareo-cli zones` prints (CSV and
// JSON): navareo-cli replace and the map window's paste both read through
// them, so a text is refused for the same reasons with the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "format/cmp_format.h"

namespace navareo {

// A fault in the zones text, with the line (counted from 1) it was found on.
// in_text: the message names the line itself ("line 3 is not UTF-8; ...").
class zones_error : public std::runtime_error {
 public:
  zones_error(std::int64_t line, const std::string& what, bool in_text = false)
      : std::runtime_error(what), line_(line), in_text_(in_text) {}
  std::int64_t line() const { return line_; }
  bool line_in_text() const { return in_text_; }

 private:
  std::int64_t line_;
  bool in_text_;
};

// The most areas a map can hold: their size must fit the header's signed
// 32-bit nav_size.
inline constexpr std::size_t most_areas =
    static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) / record_size;

// The messages of a text with more zones than most, and of a CSV text whose
// first line is not the header.
std::string too_many_areas_text(std::size_t most);
std::string missing_header_text();

// A value as an error message shows it: its first 40 characters, then "…"
// when there were more; control characters are written as escapes (\n, \x01),
// so that a message is always one line.
std::string shown_value(std::string_view utf8);

// The CSV form (RFC 4180, LF or CRLF line ends, the header line
// "name,left,top,width,height,fxt" first; empty lines are skipped) and the
// JSON form (RFC 8259, a byte order mark allowed: an array of objects with
// exactly the keys name, left, top, width, height and fxt; the numbers as
// numbers or strings). Names are UTF-8 and become Windows-1250 bytes, at most
// 30 of them; numbers are read with parse_int and must lie within 0 to 255.
// The CSV text may also be UTF-16 with a byte order mark, and its fields may
// be separated by tabs (a header line of tab-separated names says so), as
// spreadsheets save "Unicode text". More than `most` zones is a fault of the
// first line over it. Throws zones_error.
std::vector<nav_record> zones_from_csv(std::string_view text, std::size_t most = most_areas);
std::vector<nav_record> zones_from_json(std::string_view text, std::size_t most = most_areas);

// The CSV reader behind zones_from_csv, for a text too large to hold: read
// fills the span it gets and returns how many bytes it put there (0 at the
// end), and each zone goes to sink as soon as its line has been read. Memory
// stays bounded by one piece and one line's first bytes, whatever the text.
using byte_reader = std::function<std::size_t(std::span<char>)>;
using zone_sink = std::function<void(const nav_record&)>;
// How quotes are read. strict: as RFC 4180 has them. spreadsheet: the text is
// separated by tabs, and a quote is a character of its field unless it opens
// the field and closes it before the next tab (a doubled quote inside
// standing for one), as spreadsheets copy cells such as `Quoted "x"`.
enum class csv_quotes { strict, spreadsheet };
void read_zones_csv(const byte_reader& read, std::size_t most, const zone_sink& sink,
                    csv_quotes quotes = csv_quotes::strict);
// The same for a caller that keeps the zones as a map stores them: take gets
// the records' bytes (35 a zone), in order, many zones at a call. The zones of
// a text that turns out faulty may have been handed over in part.
using record_sink = std::function<void(std::span<const std::uint8_t> records)>;
void read_zone_records_csv(const byte_reader& read, std::size_t most, const record_sink& take);
// The same for the JSON form.
void read_zones_json(const byte_reader& read, std::size_t most, const zone_sink& sink);

}  // namespace navareo
