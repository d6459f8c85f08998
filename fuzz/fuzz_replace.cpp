// The zones readers of navareo-cli replace on arbitrary text: the first byte
// picks CSV or JSON. A text either gives records or fails with a zones_error
// that names a line of the text; the records it gives, printed again by
// navareo-cli zones (in either form), read back as the same records.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_table.h"
#include "cli/replace.h"
#include "fuzz_files.h"
#include "zonetext/zones_text.h"

namespace {

using navareo::nav_record;
using navareo::fuzzing::fail;

std::vector<nav_record> read_zones(bool json, std::string_view text) {
  return json ? navareo::zones_from_json(text) : navareo::zones_from_csv(text);
}

navareo::area_table table_of(const std::vector<nav_record>& records) {
  std::vector<navareo::area_row> rows;
  for (const auto& r : records)
    rows.push_back({r.name,
                    {std::to_string(r.left), std::to_string(r.top), std::to_string(r.width),
                     std::to_string(r.height), std::to_string(r.fxt)}});
  navareo::area_table table;
  table.append_rows(std::move(rows));
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool json = data[0] & 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<nav_record> records;
  try {
    records = read_zones(json, text);
  } catch (const navareo::zones_error& e) {
    const auto lines = 1 + std::count(text.begin(), text.end(), '\n');
    if (e.line() < 1 || e.line() > lines + 1) fail("zones_error names line " + std::to_string(e.line()));
    return 0;
  }
  const navareo::area_table table = table_of(records);
  for (const bool as_json : {false, true}) {
    const std::string printed = as_json ? navareo::zones_json(table) : navareo::zones_csv(table);
    std::vector<nav_record> again;
    try {
      again = read_zones(as_json, printed);
    } catch (const navareo::zones_error& e) {
      fail(std::string("printed zones do not read back: ") + e.what() + "\n" + printed);
    }
    if (again != records) fail("printed zones read back differently:\n" + printed);
  }
  return 0;
}
