#include "zonetext/zone_rows.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "areas/entry_fields.h"
#include "format/cmp_format.h"
#include "mapfile/load_cmp.h"
#include "mapfile/save_cmp.h"
#include "zonetext/zones_text.h"

namespace navareo {
namespace {

// Each row as the save stores it; the texts handed out point into a record
// that the next call replaces, which is all the writers need.
zone_source saved_rows(const area_table& table, std::span<const int> rows) {
  auto record = std::make_shared<record_bytes>();
  return [&table, rows, record](std::size_t k) {
    const area_row* row = table.row(rows[k]);
    if (!row) throw std::out_of_range("List index out of bounds (" + std::to_string(rows[k]) + ")");
    *record = encode_record(make_nav_record(*row));
    return zone_texts_of(*record);
  };
}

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

// A UTF-16 text after its byte order mark, as UTF-8. A text that is not
// UTF-16 is refused as replace refuses such a file, at the line of the fault.
std::string utf8_of_utf16(std::string_view bytes, bool little_endian) {
  std::string out;
  out.reserve(bytes.size() / 2 * 3);
  std::int64_t line = 1;
  const auto fault = [&line]() {
    return zones_error(line, "line " + std::to_string(line) + " is not valid UTF-16; save the file as UTF-8",
                       true);
  };
  char32_t high = 0;
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const auto a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]);
    const char32_t unit = little_endian ? a | (char32_t{b} << 8) : (char32_t{a} << 8) | b;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (!high) throw fault();
      append_utf8(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
      high = 0;
      continue;
    }
    if (high) throw fault();
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high = unit;
      continue;
    }
    if (unit == '\n') ++line;
    append_utf8(out, unit);
  }
  if (high || bytes.size() % 2 != 0) throw fault();
  return out;
}

// The text as UTF-8, without a byte order mark.
std::string_view utf8_text(std::string_view text, std::string& converted) {
  if (text.starts_with("\xEF\xBB\xBF")) return text.substr(3);
  const bool le = text.starts_with("\xFF\xFE"), be = text.starts_with("\xFE\xFF");
  if (!le && !be) return text;
  converted = utf8_of_utf16(text.substr(2), le);
  return converted;
}

// The first line that is not blank (a CSV reader skips blank lines).
std::string_view first_line(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty() || end == std::string_view::npos) return line;
    text.remove_prefix(end + 1);
  }
  return text;
}

// Hands out the pieces one after the other, as a file of them would be read.
byte_reader pieces_reader(std::array<std::string_view, 2>& pieces) {
  return [&pieces](std::span<char> into) {
    for (std::string_view& piece : pieces) {
      if (piece.empty()) continue;
      const std::size_t n = std::min(into.size(), piece.size());
      std::copy_n(piece.begin(), n, into.begin());
      piece.remove_prefix(n);
      return n;
    }
    return std::size_t{0};
  };
}

std::vector<nav_record> csv_records(std::string_view text, std::size_t most) {
  std::vector<nav_record> out;
  const zone_sink keep = [&out](const nav_record& r) { out.push_back(r); };
  try {
    std::array<std::string_view, 2> whole{text, {}};
    read_zones_csv(pieces_reader(whole), most, keep);
    return out;
  } catch (const zones_error& e) {
    if (e.what() != missing_header_text()) throw;
  }
  // No header line, as a spreadsheet copies its cells: the columns are the
  // zones columns, separated by tabs when the first line has one.
  out.clear();
  const char separator = first_line(text).find('\t') != std::string_view::npos ? '\t' : ',';
  std::string header;
  for (const char* name : column_names) {
    if (!header.empty()) header += separator;
    header += name;
  }
  header += '\n';
  std::array<std::string_view, 2> pieces{header, text};
  try {
    read_zones_csv(pieces_reader(pieces), most, keep);
  } catch (const zones_error& e) {
    // The lines as the user's text counts them, without the header given here.
    const std::int64_t line = std::max<std::int64_t>(1, e.line() - 1);
    std::string what = e.what();
    const std::string was = "line " + std::to_string(e.line());
    if (e.line_in_text() && what.starts_with(was))
      what = "line " + std::to_string(line) + what.substr(was.size());
    throw zones_error(line, what, e.line_in_text());
  }
  return out;
}

}  // namespace

std::string zones_csv_of_rows(const area_table& table, std::span<const int> rows) {
  return zones_csv(rows.size(), saved_rows(table, rows));
}

std::string zones_json_of_rows(const area_table& table, std::span<const int> rows) {
  return zones_json(rows.size(), saved_rows(table, rows));
}

std::vector<area_row> rows_of_zones_text(std::string_view text, zones_form form, std::size_t already) {
  const std::size_t most = already < most_areas ? most_areas - already : 0;
  std::vector<nav_record> records;
  try {
    if (form == zones_form::json) {
      records = zones_from_json(text, most);
    } else {
      std::string converted;
      records = csv_records(utf8_text(text, converted), most);
    }
  } catch (const zones_error& e) {
    // The limit is the map's, whatever part of it the rows already take.
    if (e.what() == too_many_areas_text(most)) throw zones_error(e.line(), too_many_areas_text(most_areas));
    throw;
  }
  std::vector<area_row> rows;
  rows.reserve(records.size());
  for (const nav_record& r : records) rows.push_back(row_of_record(r));
  return rows;
}

std::string zones_fault_text(const zones_error& e) {
  if (e.line_in_text()) return e.what();
  return "line " + std::to_string(e.line()) + ": " + e.what();
}

}  // namespace navareo
