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

// How a text is written: its byte order mark (none for plain UTF-8) and the
// width of its code units.
struct text_form {
  std::string_view mark;
  int unit = 1;  // bytes
  bool little_endian = true;
};

text_form form_of(std::string_view text) {
  for (const text_form f :
       {text_form{"\xEF\xBB\xBF", 1, true}, text_form{"\xFF\xFE", 2, true}, text_form{"\xFE\xFF", 2, false}})
    if (text.starts_with(f.mark)) return f;
  return {};
}

// An ASCII text in the form's code units.
std::string encoded(std::string_view ascii, const text_form& f) {
  if (f.unit == 1) return std::string(ascii);
  std::string out;
  for (const char c : ascii) {
    out += f.little_endian ? c : '\0';
    out += f.little_endian ? '\0' : c;
  }
  return out;
}

// Whether the first line that is not blank (the reader skips blank lines)
// holds a tab; body: the text after its byte order mark.
bool first_line_has_tab(std::string_view body, const text_form& f) {
  bool content = false;
  for (std::size_t at = 0; at + static_cast<std::size_t>(f.unit) <= body.size();
       at += static_cast<std::size_t>(f.unit)) {
    const auto a = static_cast<unsigned char>(body[at]);
    const unsigned b = f.unit == 1 ? 0 : static_cast<unsigned char>(body[at + 1]);
    const unsigned unit = f.unit == 1 ? a : f.little_endian ? a | (b << 8) : (a << 8) | b;
    if (unit == '\t') return true;
    if (unit == '\n') {
      if (content) return false;
    } else if (unit != '\r') {
      content = true;
    }
  }
  return false;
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
  const text_form f = form_of(text);
  const std::string_view body = text.substr(f.mark.size());
  // Tabs on the first line: cells copied from a spreadsheet, whose quotes
  // are mostly characters of their cells.
  const bool tabs = first_line_has_tab(body, f);
  const csv_quotes quotes = tabs ? csv_quotes::spreadsheet : csv_quotes::strict;
  try {
    std::array<std::string_view, 2> whole{text, {}};
    read_zones_csv(pieces_reader(whole), most, keep, quotes);
    return out;
  } catch (const zones_error& e) {
    if (e.what() != missing_header_text()) throw;
  }
  // No header line, as a spreadsheet copies its cells: the columns are the
  // zones columns, separated by tabs when the first line has one. The header
  // is given in the text's own form, so that the one reader decodes both.
  out.clear();
  const char separator = tabs ? '\t' : ',';
  std::string header;
  for (const char* name : column_names) {
    if (!header.empty()) header += separator;
    header += name;
  }
  header = std::string(f.mark) + encoded(header + '\n', f);
  std::array<std::string_view, 2> pieces{header, body};
  try {
    read_zones_csv(pieces_reader(pieces), most, keep, quotes);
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
      records = csv_records(text, most);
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
