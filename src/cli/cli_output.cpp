/*
 * Turns an area_table into CSV or JSON text, built whole in memory. Both forms walk the rows in
 * table order, convert each caption from CP1250 to UTF-8, and then take five sub-items by
 * position. Quoting or escaping is done field by field, after the conversion.
 */
#include "cli/cli_output.h"

#include <cstdio>

#include "base/cp1250.h"
#include "base/parse_int.h"

namespace navareo {
namespace {

// Indexed by sub-item position, so the order must stay that of the header line in zones_csv.
const char* const keys[] = {"left", "top", "width", "height", "fxt"};

// A short row gives empty text for what it lacks, so that the columns still line up.
std::string sub_item(const area_row& row, std::size_t i) {
  return i < row.sub_items.size() ? row.sub_items[i] : std::string();
}

}  // namespace

// Quotes inside a quoted field are doubled: a"b becomes "a""b".
std::string csv_field(const std::string& utf8) {
  if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string json_string(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the u < 0x20 test
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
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
  return out;
}

std::string zones_csv(const area_table& table) {
  std::string out = "name,left,top,width,height,fxt\r\n";
  for (const auto& row : table.rows()) {
    out += csv_field(utf8_from_cp1250(row.caption));
    for (std::size_t i = 0; i < 5; ++i) {
      out += ',';
      out += csv_field(sub_item(row, i));
    }
    out += "\r\n";
  }
  return out;
}

std::string zones_json(const area_table& table) {
  std::string out = "[";
  bool first = true;
  for (const auto& row : table.rows()) {
    out += first ? "\n" : ",\n";
    first = false;
    out += "  {\"name\": " + json_string(utf8_from_cp1250(row.caption));
    for (std::size_t i = 0; i < 5; ++i) {
      const std::string text = sub_item(row, i);
      out += ", \"";
      out += keys[i];
      out += "\": ";
      // Loaded rows always hold plain numbers; anything else stays a string.
      if (auto v = try_parse_int(text); v && std::to_string(*v) == text) out += text;
      else out += json_string(text);
    }
    out += "}";
  }
  // No rows gives "[]" on one line.
  out += first ? "]\n" : "\n]\n";
  return out;
}

}  // namespace navareo
