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
#include "base/ui_services.h"
#include "cli/cli_output.h"
#include "cli/command_line.h"
#include "cli/interrupted_save.h"
#include "format/editor_state.h"
#include "mapfile/load_cmp.h"
#include "mapfile/save_cmp.h"

namespace navareo {
namespace {

int failure(const std::string& message) {
  std::cerr << "navareo-cli: " << message << '\n';
  return 1;
}

// The map as a replace needs it: its header image and nav_start in state, and
// what it was when read (its identity and the bytes before its navigation
// data) for the write's change check. Only those bytes are read, never the
// old navigation data or what follows it.
void read_map_start(const std::string& path, editor_state& state) {
  struct stat st {};
  const file_descriptor fd = open_regular_file(path, st);
  const auto size = static_cast<std::int64_t>(st.st_size);
  null_ui_services quiet;
  // The checks and messages of a load, on the header alone.
  report_map_file(path, state, quiet);
  state.current_file = path;
  // The file may have been replaced between the two opens: what is written
  // rests on the bytes of the one opened first.
  const byte_buffer head = read_range(fd, 0, header_size);
  if (decode_header(head) != state.header)
    throw std::runtime_error(changed_on_disk_text(path) + "; nothing was written");
  check_navigation_span(state.header, size);
  auto loaded = std::make_shared<loaded_file>();
  loaded->identity = identity_of(st);
  if (state.nav_start >= static_cast<std::int32_t>(header_size) && state.nav_start <= size) {
    loaded->prefix = read_range(fd, 0, static_cast<std::size_t>(state.nav_start));
    loaded->has_prefix = true;
  }
  state.loaded = std::move(loaded);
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

int rewrite_navigation(const std::string& map_path, const navigation_builder& build) {
  try {
    undo_interrupted_save_and_say_so(map_path);
    // The map must load, as in the window, to know its header and where its
    // navigation data starts.
    editor_state state;
    read_map_start(map_path, state);
    // The map is written only if it is still the file that was read: nobody
    // answers a question here, so a change in between is a failure. What the
    // save tells (where its journal went) goes to standard error.
    class telling_ui final : public null_ui_services {
      void show_message(const std::string& text) override { std::cerr << "navareo-cli: " << text << '\n'; }
    } told;
    std::optional<int> status;
    const bool written = write_map_file_streamed(state, told, "", [&](byte_sink& records) {
      status = build(records);
      return !status;
    });
    if (status) return *status;
    if (!written) return failure(changed_on_disk_text(map_path) + "; nothing was written");
  } catch (const map_file_error& e) {
    // Navigation data that does not fit: the reason, as the window gives it.
    return failure(e.reason());
  } catch (const std::exception& e) {
    return failure(e.what());
  }
  return 0;
}

int run_replace(const std::vector<std::string>& args) {
  auto parsed = command_line_or_exit(args, {{"--json"}, {}, 2, "replace takes FILE and ZONES"});
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const command_args& arguments = std::get<command_args>(parsed);
  const bool json = arguments.has("--json");
  const std::string& map_path = arguments.positional[0];
  const std::string& zones_path = arguments.positional[1];
  return rewrite_navigation(map_path, [&](byte_sink& records) -> std::optional<int> {
    try {
      read_zones_file(zones_path, json, records);
    } catch (const zones_error& e) {
      if (e.line_in_text()) return failure(zones_path + ": " + e.what());
      return failure(zones_path + ":" + std::to_string(e.line()) + ": " + e.what());
    }
    return std::nullopt;
  });
}

}  // namespace navareo
