#include "cli/replace.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "areas/area_table.h"
#include "areas/entry_fields.h"
#include "base/cp1250.h"
#include "base/file_io.h"
#include "base/parse_int.h"
#include "cli/command_line.h"
#include "cli/interrupted_save.h"
#include "mapfile/write_navigation.h"
#include "zonetext/zones_text.h"

namespace navareo {
namespace {

int failure(const std::string& message) {
  std::cerr << "navareo-cli: " << message << '\n';
  return 1;
}

// Appends the zones file's records to `records`. The file is read in pieces,
// and while it is being checked only the first zones are written, so that a
// file with more than a map can hold fails without having written them all; a
// file with many zones is then read a second time to write them all.
void read_zones_file(const std::string& path, bool json, byte_sink& records) {
  struct stat st {};
  const file_descriptor fd = open_regular_file(path, st);
  constexpr std::size_t written_while_checking = std::size_t{1} << 17;
  // JSON zones come one at a time: they go out in pieces of this many bytes.
  constexpr std::size_t piece = std::size_t{1} << 16;
  // Returns whether every zone was written.
  const auto pass = [&](bool write_all) {
    std::int64_t offset = 0;
    std::size_t count = 0;
    bool kept = true;
    records.truncate(0);
    const byte_reader read = [&](std::span<char> into) {
      const auto n = fd.read_all_at(into.data(), into.size(), offset);
      if (!n) throw std::runtime_error("Stream read error");
      offset += static_cast<std::int64_t>(*n);
      return *n;
    };
    // Past written_while_checking zones on the first pass, only counted.
    const auto over = [&](std::size_t zones) {
      count += zones;
      kept = kept && (write_all || count <= written_while_checking);
      return !kept;
    };
    if (json) {
      byte_buffer pending;
      read_zones_json(read, most_areas, [&](const nav_record& r) {
        if (over(1)) return;
        const record_bytes b = encode_record(r);
        pending.insert(pending.end(), b.begin(), b.end());
        if (pending.size() >= piece) {
          records.append(pending);
          pending.clear();
        }
      });
      if (kept) records.append(pending);
    } else {
      read_zone_records_csv(read, most_areas, [&](std::span<const std::uint8_t> batch) {
        if (!over(batch.size() / record_size)) records.append(batch);
      });
    }
    return kept;
  };
  if (!pass(false)) pass(true);
}

}  // namespace

int run_replace(const std::vector<std::string>& args) {
  auto parsed = command_line_or_exit(args, {{"--json"}, {}, 2, "replace takes FILE and ZONES"});
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const command_args& arguments = std::get<command_args>(parsed);
  const bool json = arguments.has("--json");
  const std::string& map_path = arguments.positional[0];
  const std::string& zones_path = arguments.positional[1];
  std::optional<int> status;
  return run_guarded([&] {
    undo_interrupted_save_and_say_so(map_path);
    write_navigation(
        map_path,
        [&](byte_sink& records) {
          try {
            read_zones_file(zones_path, json, records);
          } catch (const zones_error& e) {
            if (e.line_in_text())
              status = failure(zones_path + ": " + e.what());
            else
              status = failure(zones_path + ":" + std::to_string(e.line()) + ": " + e.what());
          }
          return !status;
        },
        told_write());
    return status.value_or(exit_done);
  });
}

}  // namespace navareo
