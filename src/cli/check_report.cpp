/*
 * Runs the zone checks over a map and renders the outcome as plain text or JSON. check_map streams
 * the records piece by piece, feeding each one to a coverage builder and a checker, and gathers
 * the findings once the last piece is through. Both renderers read only the finished check_result,
 * so they need no map.
 */
#include "cli/check_report.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "areas/finding_text.h"
#include "base/counted.h"
#include "zonetext/json_writer.h"

namespace navareo {

std::size_t check_result::errors() const {
  return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(),
                                                [](const finding& f) { return f.level == severity::error; }));
}

// Every finding that is not an error counts as a warning, so the two counts always add up to the
// number of findings.
std::size_t check_result::warnings() const { return findings.size() - errors(); }

check_result check_map(nav_reader& map) {
  coverage_builder cover(false);
  zone_checker checker(check_rows_listed);
  check_result result;
  zone_area area;  // its name stays empty: the checks see the record's own bytes
  map.for_each_piece([&](std::size_t first, std::span<const std::uint8_t> piece) {
    for (std::size_t i = 0; i * record_size < piece.size(); ++i) {
      const std::uint8_t* r = piece.data() + i * record_size;
      // A name ends at its first zero byte.
      const auto* name = reinterpret_cast<const char*>(r + 5);
      // A name that fills all name_size bytes has no zero; the length is then name_size, so the
      // view never runs into the next record.
      const void* zero = std::memchr(name, 0, name_size);
      // Rows count from 0 across the whole map: record 2 of a piece whose first is 100 is row 102.
      area.row = static_cast<int>(first + i);
      area.left = r[0];
      area.top = r[1];
      area.width = r[2];
      area.height = r[3];
      area.fxt = r[4];
      const std::string_view name_bytes(
          name, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - name) : name_size);
      // The area joins the coverage first, and what that returns goes to the checker with it.
      checker.add(area, name_bytes, cover.add(area));
    }
    // Overwritten by each piece, so the last one leaves the total: first 100 with 20 records gives
    // 120.
    result.areas = first + piece.size() / record_size;
  });
  result.uncovered = cover.cover().uncovered;
  result.findings = checker.findings(cover.cover());
  return result;
}

std::string check_text(const check_result& result) {
  std::string out;
  for (const finding& f : result.findings) out += finding_line(f, check_rows_listed) + "\n";
  const std::size_t errors = result.errors(), warnings = result.warnings();
  if (errors + warnings == 0)
    out += "no findings\n";
  else
    out += counted(errors + warnings, "finding") + ": " + counted(errors, "error") + ", " +
           counted(warnings, "warning") + "\n";
  return out;
}

std::string check_json(const check_result& result) {
  // One finding a line, so that a long list of rows stays readable.
  std::string out = "{\n  \"areas\": " + std::to_string(result.areas) +
                    ",\n  \"uncovered_blocks\": " + std::to_string(result.uncovered) + ",\n  \"findings\": [";
  for (std::size_t k = 0; k < result.findings.size(); ++k) {
    const finding& f = result.findings[k];
    // The comma goes before each finding but the first, so none trails the last.
    out += k == 0 ? "\n    " : ",\n    ";
    out += "{\"severity\":";
    append_json_string(out, severity_name(f.level));
    out += ",\"check\":";
    append_json_string(out, check_name(f.kind));
    out += ",\"message\":";
    append_json_string(out, f.message);
    out += ",\"rows\":";
    std::vector<int> rows;
    rows.reserve(f.rows.size());
    // Rows are kept from 0 but written from 1, so row 0 appears as 1.
    for (const int r : f.rows) rows.push_back(r + 1);
    append_json_numbers(out, rows);
    // The key is left out when no rows were dropped from the list.
    if (f.more_rows > 0) out += ",\"more_rows\":" + std::to_string(f.more_rows);
    out += "}";
  }
  // An empty list closes on its own line as [].
  out += std::string(result.findings.empty() ? "]" : "\n  ]") +
         ",\n  \"errors\": " + std::to_string(result.errors()) +
         ",\n  \"warnings\": " + std::to_string(result.warnings()) + "\n}\n";
  return out;
}

}  // namespace navareo
