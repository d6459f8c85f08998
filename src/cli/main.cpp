// navareo-cli: the editor's loading and saving without a window, for scripts
// and for checking a map file.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "areas/area_table.h"
#include "areas/zone_analysis.h"
#include "base/cp1250.h"
#include "base/file_io.h"
#include "base/ui_services.h"
#include "cli/cli_output.h"
#include "cli/command_line.h"
#include "cli/interrupted_save.h"
#include "cli/render_launcher.h"
#include "cli/replace.h"
#include "mapfile/editor_state.h"
#include "mapfile/load_cmp.h"

#ifndef NAVAREO_VERSION
#define NAVAREO_VERSION "0"
#endif

namespace {

using namespace navareo;

// Prints the report as it is built; the version warning goes to stderr.
class cli_ui : public null_ui_services {
 public:
  explicit cli_ui(bool print_report) : print_report_(print_report) {}
  void show_message(const std::string& text) override { std::cerr << message_with_newlines(text) << '\n'; }
  void append_report_line(const std::string& line) override {
    if (print_report_) std::cout << line << '\n';
  }

 private:
  bool print_report_;
};

// The report as a load writes it, with the load's failures; the table that a
// load would fill is not needed here, and building it is most of a load's work.
int print_report(const std::string& path) {
  editor_state state;
  cli_ui ui(true);
  try {
    report_map_file(path, state, ui);
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "navareo-cli: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

int write_out(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::cerr << "navareo-cli: Stream write error\n";
    return 1;
  }
  return 0;
}

// A map file opened for its navigation records: the header with the checks
// and the version warning of a load, and the records read in pieces when
// asked for, so that a large map never needs its whole file in memory.
class navigation_file {
 public:
  explicit navigation_file(const std::string& path) : fd_(open_regular_file(path, st_)) {
    if (st_.st_size < static_cast<off_t>(header_size)) throw std::runtime_error("Stream read error");
    header_bytes head{};
    read_at(head.data(), head.size(), 0);
    header_ = decode_header(head);
    if (header_.version != supported_version) cli_ui(false).show_message(version_warning_text);
    check_navigation_span(header_, static_cast<std::int64_t>(st_.st_size));
    count_ = header_.nav_size > 0 ? static_cast<std::size_t>(record_count(header_)) : 0;
  }

  const cmp_header& header() const { return header_; }
  std::size_t count() const { return count_; }

  // Records first .. first + n - 1, one after the other.
  void read_records(std::uint8_t* to, std::size_t first, std::size_t n) const {
    read_at(to, n * record_size, nav_start(header_) + static_cast<std::int64_t>(first * record_size));
  }

  // fn(piece, n) for pieces of n records each, in order.
  template <class F>
  void for_each_piece(F&& fn) const {
    std::vector<std::uint8_t> piece(std::min(count_, records_per_piece) * record_size);
    for (std::size_t first = 0; first < count_; first += records_per_piece) {
      const std::size_t n = std::min(records_per_piece, count_ - first);
      read_records(piece.data(), first, n);
      fn(std::span<const std::uint8_t>(piece.data(), n * record_size), n);
    }
  }

  static constexpr std::size_t records_per_piece = 2048;

 private:
  void read_at(std::uint8_t* to, std::size_t length, std::int64_t offset) const {
    const auto n = fd_.read_all_at(to, length, offset);
    if (!n || *n != length) throw std::runtime_error("Stream read error");
  }

  struct stat st_ {};
  file_descriptor fd_;
  cmp_header header_;
  std::size_t count_ = 0;
};

// The areas as loading would list them, read straight from the file: the
// same checks and failures as a load, without building the table. The
// navigation data is read and printed in pieces, so a large map never needs
// its whole file in memory.
int print_zones(const std::string& path, bool json) {
  try {
    const navigation_file map(path);
    const std::size_t count = map.count();
    if (json) {
      // JSON output is small next to the data and keeps to one piece.
      byte_buffer records(count * record_size);
      if (count > 0) map.read_records(records.data(), 0, count);
      return write_out(zones_json(records, count));
    }
    constexpr std::size_t records_per_piece = navigation_file::records_per_piece;
    std::vector<std::uint8_t> piece(records_per_piece * record_size);
    std::size_t first_in_piece = count;  // nothing read yet
    record_digits digits{};
    const zone_source zone = [&](std::size_t k) {
      if (k < first_in_piece || k >= first_in_piece + records_per_piece) {
        first_in_piece = k;
        map.read_records(piece.data(), k, std::min(records_per_piece, count - k));
      }
      return zone_texts_of(std::span(piece).subspan((k - first_in_piece) * record_size, record_size), digits);
    };
    bool written = true;
    write_zones_csv(count, zone, [&written](std::string& chunk) {
      written = written && std::fwrite(chunk.data(), 1, chunk.size(), stdout) == chunk.size();
      chunk.clear();
    });
    if (!written || std::fflush(stdout) != 0) throw std::runtime_error("Stream write error");
  } catch (const std::exception& e) {
    std::cerr << "navareo-cli: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

std::string rows_text(const std::vector<int>& rows) {
  if (rows.empty()) return "";
  std::string out = rows.size() == 1 ? " (row " : " (rows ";
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (k > 0) out += ", ";
    out += std::to_string(rows[k] + 1);
  }
  return out + ")";
}

std::string summary_text(std::size_t errors, std::size_t warnings) {
  if (errors + warnings == 0) return "no findings";
  const auto counted = [](std::size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
  };
  return counted(errors + warnings, "finding") + ": " + counted(errors, "error") + ", " +
         counted(warnings, "warning");
}

// check: one line per finding and a summary, or the same as JSON. Rows count
// from 1, as the table's "zone : k" captions do.
int print_check(const std::string& path, bool json) {
  const navigation_file map(path);
  zone_list zones;
  zones.areas.reserve(map.count());
  map.for_each_piece(
      [&](std::span<const std::uint8_t> piece, std::size_t n) { append_records(zones, piece, n); });
  const zone_analysis analysis = analyse_zones(std::move(zones));
  std::size_t errors = 0, warnings = 0;
  for (const finding& f : analysis.findings) ++(f.level == severity::error ? errors : warnings);
  std::string out;
  if (json) {
    // One finding a line, so that a long list of rows stays readable.
    const auto dump = [](const nlohmann::ordered_json& j) {
      return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    };
    out = "{\n  \"areas\": " + std::to_string(map.count()) +
          ",\n  \"uncovered_blocks\": " + std::to_string(analysis.cover.uncovered) + ",\n  \"findings\": [";
    for (std::size_t k = 0; k < analysis.findings.size(); ++k) {
      const finding& f = analysis.findings[k];
      std::vector<int> rows;
      rows.reserve(f.rows.size());
      for (const int r : f.rows) rows.push_back(r + 1);
      out += (k == 0 ? "\n    " : ",\n    ") + dump({{"severity", severity_name(f.level)},
                                                     {"check", check_name(f.kind)},
                                                     {"message", f.message},
                                                     {"rows", rows}});
    }
    out += std::string(analysis.findings.empty() ? "]" : "\n  ]") +
           ",\n  \"errors\": " + std::to_string(errors) + ",\n  \"warnings\": " + std::to_string(warnings) +
           "\n}\n";
  } else {
    for (const finding& f : analysis.findings)
      out += std::string(severity_name(f.level)) + ": " + f.message + rows_text(f.rows) + "\n";
    out += summary_text(errors, warnings) + "\n";
  }
  if (write_out(out) != 0) return exit_failed;
  return analysis.findings.empty() ? exit_done : exit_findings;
}

// fxt: the lines of the game's text file, names in UTF-8 or as stored.
int print_fxt(const std::string& path, bool raw) {
  const navigation_file map(path);
  fxt_lines_builder lines(map.header().style_file);
  map.for_each_piece([&](std::span<const std::uint8_t> piece, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
      const nav_record r = decode_record(piece.subspan(k * record_size, record_size));
      lines.add(r.fxt, r.name);
    }
  });
  std::string out;
  for (const std::string& line : lines.take()) {
    if (raw)
      out += line;
    else
      append_utf8_from_cp1250(out, line);
    out += '\n';
  }
  return write_out(out);
}

// Runs a command that reads a map file; a failure exits with 1.
template <class F>
int guarded(F&& run) {
  try {
    return run();
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "navareo-cli: " << e.what() << '\n';
    return exit_failed;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage_error("no command given");
  if (args[0] == "--help" || args[0] == "-h") {
    std::cout << usage_text;
    return exit_done;
  }
  if (args[0] == "--version") {
    std::cout << "navareo-cli " NAVAREO_VERSION "\n";
    return exit_done;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "render") {
    std::cout.flush();
    return exec_render(rest);
  }
  if (command == "replace") return run_replace(rest);

  struct simple_command {
    const char* name;
    const char* flag;  // the one option it takes, or nullptr
    int (*run)(const std::string& path, bool flag);
  };
  static const simple_command commands[] = {
      {"report", nullptr,
       [](const std::string& path, bool) {
         const int status = print_report(path);
         std::cout.flush();
         return status;
       }},
      {"zones", "--json", [](const std::string& path, bool json) { return print_zones(path, json); }},
      {"check", "--json",
       [](const std::string& path, bool json) { return guarded([&] { return print_check(path, json); }); }},
      {"fxt", "--raw",
       [](const std::string& path, bool raw) { return guarded([&] { return print_fxt(path, raw); }); }},
  };
  for (const simple_command& c : commands) {
    if (command != c.name) continue;
    command_syntax syntax;
    if (c.flag) syntax.flags = {c.flag};
    syntax.positional_error = command + " takes one FILE";
    auto parsed = command_line_or_exit(rest, syntax);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    const command_args& a = std::get<command_args>(parsed);
    const int settled = guarded([&] {
      undo_interrupted_save_and_say_so(a.positional[0]);
      return exit_done;
    });
    if (settled != exit_done) return settled;
    return c.run(a.positional[0], c.flag && a.flags.count(c.flag));
  }
  return usage_error("unknown command " + command);
}
