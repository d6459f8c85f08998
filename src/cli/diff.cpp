/*
 * Prints what differs between two maps, as lines or JSON, and prints a single map as text for git.
 * Both commands undo an interrupted save before they read a map, build their whole output as one
 * string and print it once. run_diff passes two sets of map parts to compare_maps, while
 * run_textconv joins the kept report lines of a load with the parts of the same file.
 */
#include "cli/diff.h"

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "base/cp1250.h"
#include "base/ui_services.h"
#include "cli/command_line.h"
#include "cli/interrupted_save.h"
#include "format/editor_state.h"
#include "format/nav_reader.h"
#include "mapfile/load_cmp.h"
#include "mapfile/map_diff.h"

namespace navareo {
namespace {

// These overlap the shared statuses in number but not in meaning: 1 is a difference here and a
// failure in exit_failed, so the two sets must not be mixed.
constexpr int exit_same = 0;
constexpr int exit_differ = 1;
constexpr int exit_trouble = 2;

// The name has to be converted first, because dump throws on a string that is not valid UTF-8.
nlohmann::ordered_json zone_json(const nav_record& r) {
  return {{"name", utf8_from_cp1250(r.name)},
          {"left", r.left},
          {"top", r.top},
          {"width", r.width},
          {"height", r.height},
          {"fxt", r.fxt}};
}

// No difference becomes a JSON null, so the key is there either way.
nlohmann::ordered_json bytes_json(const std::optional<bytes_difference>& d) {
  if (!d) return nullptr;
  return {{"offset", d->offset}, {"length", d->length}, {"old_size", d->old_size}, {"new_size", d->new_size}};
}

std::string difference_json(const map_difference& d) {
  nlohmann::ordered_json out;
  out["same"] = d.same();
  out["header"] = nlohmann::ordered_json::array();
  for (const header_difference& h : d.header)
    out["header"].push_back({{"field", h.field}, {"old", h.old_value}, {"new", h.new_value}});
  out["other_data"] = bytes_json(d.other_data);
  out["after_areas"] = bytes_json(d.after_areas);
  out["areas"] = nlohmann::ordered_json::array();
  // Indexed by the value of area_difference::kind, so both must keep the same order.
  static const char* const kinds[] = {"changed", "added", "removed", "moved"};
  for (const area_difference& a : d.areas) {
    nlohmann::ordered_json entry = {{"change", kinds[static_cast<int>(a.what)]}};
    // An added area has no old side and a removed one no new side; the other kinds get both. Rows
    // are stored from 0 and printed from 1, so old_row 0 shows as 1.
    if (a.what != area_difference::kind::added) {
      entry["old_row"] = a.old_row + 1;
      entry["old"] = zone_json(a.old_record);
    }
    if (a.what != area_difference::kind::removed) {
      entry["new_row"] = a.new_row + 1;
      entry["new"] = zone_json(a.new_record);
    }
    if (a.what == area_difference::kind::moved) {
      entry["now_has_priority_over"] = a.over_count;
      entry["now_behind"] = a.under_count;
    }
    out["areas"].push_back(std::move(entry));
  }
  return out.dump(2) + "\n";
}

// The report lines a load writes, kept instead of shown.
class kept_report : public null_ui_services {
 public:
  std::vector<std::string> lines;
  void append_report_line(const std::string& line) override { lines.push_back(line); }
};

}  // namespace

int run_diff(const std::vector<std::string>& args) {
  auto parsed = command_line_or_exit(args, {{"--json"}, {}, 2, "diff takes OLD and NEW"});
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const command_args& a = std::get<command_args>(parsed);
  // Carries the answer out past run_guarded, whose own 1 means failure. It stays empty unless the
  // comparison and the printing both succeeded.
  std::optional<int> status;
  const int failed = run_guarded([&] {
    undo_interrupted_save_and_say_so(a.positional[0]);
    undo_interrupted_save_and_say_so(a.positional[1]);
    const map_difference d = compare_maps(read_map_parts(a.positional[0]), read_map_parts(a.positional[1]));
    std::string text;
    if (a.has("--json")) {
      text = difference_json(d);
    } else {
      for (const std::string& line : difference_lines(d)) text += line + "\n";
    }
    if (print_text(text) != exit_done) return exit_failed;
    status = d.same() ? exit_same : exit_differ;
    return exit_done;
  });
  // Maps that differ give failed 0 and status 1, so the result is 1; an unreadable map gives
  // failed 1 and no status, so the result is 2.
  return failed == exit_done && status ? *status : exit_trouble;
}

int run_textconv(const std::vector<std::string>& args) {
  auto parsed = command_line_or_exit(args, {{}, {}, 1, "textconv takes one FILE"});
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const std::string& path = std::get<command_args>(parsed).positional[0];
  return run_guarded([&] {
    undo_interrupted_save_and_say_so(path);
    // Declared outside the try block so that the lines kept before a failure can still be printed
    // by the handler.
    kept_report report;
    std::string text;
    // Used on success and on failure alike; a report of four lines or fewer adds nothing.
    const auto add_report = [&] {
      // The first lines are three spaces and the file's name.
      for (std::size_t k = 4; k < report.lines.size(); ++k) text += report.lines[k] + "\n";
    };
    try {
      editor_state state;
      report_map_file(path, state, report);
      const map_parts map = read_map_parts(path);
      add_report();
      char crc[16];
      std::snprintf(crc, sizeof crc, "%08X", crc32(map.other_data()));
      text += "other data : " + grouped(static_cast<std::int64_t>(map.other_data().size())) +
              " bytes, CRC-32 " + crc + "\n";
      text += "zones : " + std::to_string(map.records.size()) + "\n";
      for (const record_bytes& r : map.records) text += area_text(decode_record(r)) + "\n";
    } catch (const map_file_error& e) {
      // The failure may come after add_report has run, and its lines would then appear twice.
      text.clear();
      add_report();
      text += "the map cannot be read: " + e.reason() + "\n";
    }
    // A map_file_error handled above still ends with 0 once its text is printed; other exceptions
    // reach run_guarded and give 1.
    return print_text(text);
  });
}

}  // namespace navareo
