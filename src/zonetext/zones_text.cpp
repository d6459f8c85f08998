/*
 * Turns areas into CSV or JSON text. A table's rows or a file's raw records are wrapped as a
 * zone_source, which yields the texts of area k as views. The write functions ask for the areas in
 * order, append them to one string and hand that to the sink once it holds 64 KiB, with a last
 * call for the rest. The functions that return a string run the same writers with a sink that
 * gathers the pieces. Since the texts are only views, the table or the data must stay unchanged
 * until the writer returns.
 */
#include "zonetext/zones_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>

#include "areas/entry_fields.h"
#include "base/cp1250.h"
#include "base/parse_int.h"
#include "format/cmp_format.h"

namespace navareo {
namespace {

// Appends a field, quoted when it holds a comma, a quote or a line break.
// Those characters are ASCII, so the check works on the 8-bit bytes too.
void append_csv_field(std::string& out, std::string_view text, bool from_cp1250) {
  const bool quote = std::any_of(text.begin(), text.end(),
                                 [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
  if (!quote) {
    if (from_cp1250)
      append_utf8_from_cp1250(out, text);
    else
      out += text;
    return;
  }
  // Conversion comes before quoting, so the name a"b is written as "a""b" with its other
  // characters already in UTF-8.
  const std::string utf8 = from_cp1250 ? utf8_from_cp1250(text) : std::string(text);
  out += '"';
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The line of an area whose texts need neither quotes nor conversion (plain
// ASCII, as most are), put together on the stack and appended at once; false,
// with nothing appended, for any other area.
bool append_plain_line(std::string& out, const zone_texts& z) {
  // Bytes from 0x80 up keep the array's initial false, so a name that needs converting goes the
  // slower way through append_csv_field.
  static const std::array<bool, 256> plain = [] {
    std::array<bool, 256> out{};
    for (std::size_t c = 0; c < 0x80; ++c) out[c] = c != ',' && c != '"' && c != '\r' && c != '\n';
    return out;
  }();
  char line[160];
  std::size_t n = 0;
  const auto put = [&](std::string_view text) {
    // The 3 spare bytes are for the comma, or the CR and LF, stored after a text without a check
    // of their own. A 30-byte name with five three-digit numbers takes 30 + 5 * 4 + 2 = 52 of the
    // 160 bytes.
    if (n + text.size() + 3 > sizeof line) return false;
    for (const char c : text) {
      if (!plain[static_cast<unsigned char>(c)]) return false;
      line[n++] = c;
    }
    return true;
  };
  if (!put(z.name)) return false;
  for (const auto number : z.numbers) {
    line[n++] = ',';
    if (!put(number)) return false;
  }
  line[n++] = '\r';
  line[n++] = '\n';
  out.append(line, n);
  return true;
}

}  // namespace

std::string zones_csv_header() {
  std::string out;
  for (const char* name : column_names) {
    if (!out.empty()) out += ',';
    out += name;
  }
  return out;
}

std::string zones_csv(std::size_t count, const zone_source& zone) {
  std::string out;
  // Emptying the chunk here is allowed, as the writer clears it after the call anyway.
  write_zones_csv(count, zone, [&out](std::string& chunk) {
    out += chunk;
    chunk.clear();
  });
  return out;
}

void write_zones_csv(std::size_t count, const zone_source& zone, const chunk_sink& sink) {
  std::string out = zones_csv_header() + "\r\n";
  constexpr std::size_t chunk_size = 64 * 1024;
  // The extra 1024 bytes leave room for the line that crosses the limit, so the string seldom has
  // to grow.
  out.reserve(chunk_size + 1024);
  for (std::size_t k = 0; k < count; ++k) {
    const zone_texts z = zone(k);
    if (!append_plain_line(out, z)) {
      append_csv_field(out, z.name, true);
      for (const auto number : z.numbers) {
        out += ',';
        append_csv_field(out, number, false);
      }
      out += "\r\n";
    }
    if (out.size() >= chunk_size) {
      sink(out);
      out.clear();
    }
  }
  // Runs for a count of 0 too, so that the header line is still written.
  sink(out);
}

std::string zones_json(std::size_t count, const zone_source& zone) {
  std::string out;
  write_zones_json(count, zone, [&out](std::string& chunk) {
    out += chunk;
    chunk.clear();
  });
  return out;
}

void write_zones_json(std::size_t count, const zone_source& zone, const chunk_sink& sink) {
  std::string out = "[";
  constexpr std::size_t chunk_size = 64 * 1024;
  out.reserve(chunk_size + 1024);
  std::string name;
  for (std::size_t k = 0; k < count; ++k) {
    const zone_texts z = zone(k);
    // The comma goes before an object, not after it, so the last one has none behind it.
    out += k == 0 ? "\n" : ",\n";
    out += "  {\"";
    out += column_name(field::name);
    out += "\": ";
    name.clear();
    append_utf8_from_cp1250(name, z.name);
    append_json_string(out, name);
    for (std::size_t i = 0; i < 5; ++i) {
      // A number goes out bare only if its value prints back as the same text. "007" could print
      // back only as "7", so it is quoted, as JSON allows no leading zeros.
      const std::string_view text = z.numbers[i];
      out += ", \"";
      out += column_name(numeric_fields[i]);
      out += "\": ";
      // Loaded rows always hold plain numbers; anything else stays a string.
      if (auto v = try_parse_int(text); v && std::to_string(*v) == text)
        out += text;
      else
        append_json_string(out, text);
    }
    out += "}";
    if (out.size() >= chunk_size) {
      sink(out);
      out.clear();
    }
  }
  // Without areas the text is "[]" and a line end.
  out += count == 0 ? "]\n" : "\n]\n";
  sink(out);
}

zone_texts zone_texts_of(std::span<const std::uint8_t> record) {
  // The decimal texts of every byte value, made once.
  static const std::array<std::string, 256> decimal = [] {
    std::array<std::string, 256> out;
    for (std::size_t v = 0; v < out.size(); ++v) out[v] = std::to_string(v);
    return out;
  }();
  const auto name = record.subspan(5, name_size);
  // The name ends at its first zero byte, or fills the whole field when there is none.
  const auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
  zone_texts z{std::string_view(reinterpret_cast<const char*>(name.data()),
                                static_cast<std::size_t>(end - name.begin())),
               {}};
  for (std::size_t i = 0; i < 5; ++i) z.numbers[i] = decimal[record[i]];
  return z;
}

namespace {

zone_source table_source(const area_table& table) {
  return [&table](std::size_t k) {
    const area_row& row = table.rows()[k];
    zone_texts z{row.caption, {}};
    // A row with fewer than five numbers gets empty texts for the others: empty fields in CSV, ""
    // in JSON.
    for (std::size_t i = 0; i < 5; ++i)
      z.numbers[i] = i < row.sub_items.size() ? std::string_view(row.sub_items[i]) : std::string_view();
    return z;
  };
}

// Reads the records straight from the navigation data; the texts live in
// buffers that the next call reuses.
zone_source record_source(std::span<const std::uint8_t> nav_data) {
  // The span is copied, not the bytes. Record k starts at k * record_size, 70 for k = 2 and 35
  // bytes a record, and subspan checks no bounds: the data must hold count whole records.
  return [nav_data](std::size_t k) { return zone_texts_of(nav_data.subspan(k * record_size, record_size)); };
}

}  // namespace

std::string zones_csv(const area_table& table) { return zones_csv(table.rows().size(), table_source(table)); }
std::string zones_json(const area_table& table) {
  return zones_json(table.rows().size(), table_source(table));
}

std::string zones_csv(std::span<const std::uint8_t> nav_data, std::size_t count) {
  return zones_csv(count, record_source(nav_data));
}
void write_zones_csv(std::span<const std::uint8_t> nav_data, std::size_t count, const chunk_sink& sink) {
  write_zones_csv(count, record_source(nav_data), sink);
}
std::string zones_json(std::span<const std::uint8_t> nav_data, std::size_t count) {
  return zones_json(count, record_source(nav_data));
}

}  // namespace navareo
