// Loading arbitrary bytes as a map file, then saving the table back and
// loading the result. Checked against the file layout read here byte by byte:
// the rows are the file's records, a load fails only on navigation data
// outside the file, and a save keeps every byte before the navigation data
// except nav_size, or refuses and leaves the file alone.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "areas/area_table.h"
#include "base/failure_reporter.h"
#include "base/file_io.h"
#include "format/editor_state.h"
#include "fuzz_files.h"
#include "mapfile/load_cmp.h"
#include "mapfile/save_cmp.h"

namespace {

using navareo::fuzzing::fail;

class report_recorder : public navareo::null_ui_services {
 public:
  void clear_report() override { lines.clear(); }
  void append_report_line(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

std::int64_t i32_at(const std::uint8_t* p) {
  const std::uint32_t v = p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  return static_cast<std::int32_t>(v);
}

struct expected_layout {
  std::int64_t nav_start = 0;  // after the signed 32-bit wrap
  std::int64_t nav_size = 0;
  bool loads = false;
};

expected_layout layout_of(const std::uint8_t* data, std::size_t size) {
  expected_layout e;
  if (size < 28) return e;
  std::int64_t start = 262280;
  for (int offset = 8; offset <= 20; offset += 4) start += i32_at(data + offset);
  e.nav_start = static_cast<std::int32_t>(static_cast<std::uint32_t>(start & 0xFFFFFFFF));
  e.nav_size = i32_at(data + 24);
  e.loads = e.nav_size == 0 || (e.nav_size > 0 && e.nav_start >= 0 &&
                                e.nav_start + e.nav_size <= static_cast<std::int64_t>(size));
  return e;
}

// Row k as the table must show it: the name's bytes up to the first zero (at
// most 30), and the five fields as unsigned decimal.
navareo::area_row expected_row(const std::uint8_t* record) {
  navareo::area_row row;
  for (int i = 5; i < 35 && record[i] != 0; ++i) row.caption.push_back(static_cast<char>(record[i]));
  for (int i = 0; i < 5; ++i) row.sub_items.push_back(std::to_string(record[i]));
  return row;
}

void check_load(const std::uint8_t* data, std::size_t size, const navareo::editor_state& state,
                const navareo::area_table& table, const report_recorder& ui, bool loaded) {
  const expected_layout e = layout_of(data, size);
  if (state.loading) fail("loading is still set after the load");
  if (loaded != e.loads)
    fail(loaded ? "a load succeeded with navigation data outside the file" : "a load failed");
  if (size >= 28) {
    const std::string trash =
        "trash after end : " + std::to_string(static_cast<std::int64_t>(size) - e.nav_start - e.nav_size) +
        " bytes";
    bool found = false;
    for (const auto& line : ui.lines) found = found || line == trash;
    if (!found) fail("no line \"" + trash + "\" in the report");
  }
  if (!loaded) return;
  const std::int64_t count = e.nav_size / 35;
  if (state.area_count != count || table.count() != count) fail("wrong number of rows");
  for (int k = 0; k < table.count(); ++k)
    if (*table.row(k) != expected_row(data + e.nav_start + 35 * k))
      fail("row " + std::to_string(k) + " differs");
}

void check_save(const std::vector<std::uint8_t>& before, const std::string& path,
                navareo::editor_state& state, const navareo::area_table& table, report_recorder& ui) {
  const expected_layout e = layout_of(before.data(), before.size());
  const bool can_cut = e.nav_start >= 28 && e.nav_start <= static_cast<std::int64_t>(before.size());
  bool saved = true;
  try {
    navareo::save_navigation_data(state, table, ui);
  } catch (const std::runtime_error&) {
    saved = false;
  }
  const navareo::byte_buffer after = navareo::read_file(path);
  if (!saved) {
    if (can_cut) fail("a save failed");
    if (after != before) fail("a refused save changed the file");
    return;
  }
  if (!can_cut) fail("a save cut the file where the header says nothing sensible");
  const std::size_t start = static_cast<std::size_t>(e.nav_start);
  const std::size_t rows = static_cast<std::size_t>(table.count());
  if (after.size() != start + 35 * rows) fail("the saved file has the wrong length");
  for (std::size_t i = 0; i < start; ++i)
    if ((i < 24 || i >= 28) && after[i] != before[i]) fail("a saved byte before the navigation data changed");
  if (i32_at(after.data() + 24) != static_cast<std::int64_t>(35 * rows)) fail("wrong nav_size after a save");

  // The saved table loads back as it was.
  navareo::area_table reloaded;
  navareo::editor_state again;
  navareo::load_cmp(path, again, reloaded, ui);
  if (reloaded.rows() != table.rows()) fail("the saved rows do not load back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = navareo::fuzzing::write_fuzz_file("map.cmp", data, size);
  navareo::editor_state state;
  navareo::area_table table;
  report_recorder ui;
  bool loaded = true;
  try {
    navareo::load_cmp(path, state, table, ui);
  } catch (const std::runtime_error& e) {
    if (std::string(e.what()) != "Stream read error") fail(std::string("unexpected failure: ") + e.what());
    loaded = false;
  }
  check_load(data, size, state, table, ui, loaded);
  if (!loaded) return 0;

  static const navareo::failure_reporter reporter;
  navareo::prepare_scratch_files(state, reporter, navareo::fuzzing::fuzz_path("scratch"));
  check_save(std::vector<std::uint8_t>(data, data + size), path, state, table, ui);
  return 0;
}
