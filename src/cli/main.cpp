// navareo-cli: the editor's loading and saving without a window, for scripts
// and for checking a map file.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "areas/area_table.h"
#include "areas/zone_analysis.h"
#include "base/cp1250.h"
#include "base/file_io.h"
#include "base/ui_services.h"
#include "cli/check_report.h"
#include "cli/command_line.h"
#include "cli/cover.h"
#include "cli/diff.h"
#include "cli/git_setup.h"
#include "cli/interrupted_save.h"
#include "cli/merge.h"
#include "cli/render_launcher.h"
#include "cli/replace.h"
#include "format/editor_state.h"
#include "format/nav_reader.h"
#include "mapfile/load_cmp.h"
#include "zonetext/zones_text.h"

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
  report_map_file(path, state, ui);
  return exit_done;
}

int write_out(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    throw std::runtime_error("Stream write error");
  return exit_done;
}

// Hands the pieces of a long text to standard output as they are made.
class stdout_sink {
 public:
  chunk_sink sink() {
    return [this](std::string& chunk) {
      written_ = written_ && std::fwrite(chunk.data(), 1, chunk.size(), stdout) == chunk.size();
      chunk.clear();
    };
  }
  void finish() const {
    if (!written_ || std::fflush(stdout) != 0) throw std::runtime_error("Stream write error");
  }

 private:
  bool written_ = true;
};

// Opens a map file for its records, with the checks and the version warning
// of a load.
nav_reader open_map(const std::string& path) {
  nav_reader map(path);
  if (map.header().version != supported_version) cli_ui(false).show_message(version_warning_text);
  map.check_records();
  return map;
}

// The areas as loading would list them, read straight from the file in
// pieces and printed as they come, so a large map never needs its whole file
// (or its whole text) in memory. On a terminal a name's control characters show as escapes (as check
// shows them), so that a name cannot move the cursor or forge lines; a file
// or a pipe gets the bytes as they are.
int print_zones(const std::string& path, bool json) {
  nav_reader map = open_map(path);
  const std::size_t count = map.check_records();
  std::span<const std::uint8_t> piece;
  std::size_t first_in_piece = count;  // nothing read yet
  const bool terminal = !json && ::isatty(STDOUT_FILENO) == 1;
  std::string shown;
  const zone_source zone = [&](std::size_t k) {
    if (k < first_in_piece || k >= first_in_piece + nav_reader::records_per_piece) {
      first_in_piece = k;
      piece = map.piece_at(k);
    }
    zone_texts z = zone_texts_of(piece.subspan((k - first_in_piece) * record_size, record_size));
    if (terminal && has_control_character(z.name)) {
      shown = quotable(z.name);
      z.name = shown;
    }
    return z;
  };
  stdout_sink out;
  if (json)
    write_zones_json(count, zone, out.sink());
  else
    write_zones_csv(count, zone, out.sink());
  out.finish();
  return exit_done;
}

// check: one line per finding and a summary, or the same as JSON.
int print_check(const std::string& path, bool json) {
  nav_reader map = open_map(path);
  const check_result result = check_map(map);
  write_out(json ? check_json(result) : check_text(result));
  return result.findings.empty() ? exit_done : exit_findings;
}

// fxt: the lines of the game's text file, names in UTF-8 or as stored. A
// name with a control character would add or break lines of that file, so
// such a map is refused unless the bytes are asked for as stored.
int print_fxt(const std::string& path, bool raw) {
  nav_reader map = open_map(path);
  fxt_lines_builder lines(map.header().style_file);
  std::vector<int> bad_rows;
  std::size_t bad = 0;
  map.for_each_record([&](std::size_t k, const nav_record& r) {
    if (!raw && has_control_character(r.name) && bad++ < check_rows_listed)
      bad_rows.push_back(static_cast<int>(k) + 1);
    lines.add(r.fxt, r.name);
  });
  if (bad > 0) {
    std::string rows;
    for (const int row : bad_rows) rows += (rows.empty() ? "" : ", ") + std::to_string(row);
    if (bad > bad_rows.size()) rows += " and " + std::to_string(bad - bad_rows.size()) + " more";
    throw std::runtime_error((bad == 1 ? "the name of row " : "the names of rows ") + rows +
                             (bad == 1 ? " holds" : " hold") +
                             " a control character; fxt --raw prints names as they are stored");
  }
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

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage_error("no command given");
  if (args[0] == "--help" || args[0] == "-h") return print_text(usage_text);
  if (args[0] == "--version") return print_text("navareo-cli " NAVAREO_VERSION "\n");
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "render") {
    std::cout.flush();
    return exec_render(rest, executable_path());
  }
  if (command == "replace") return run_replace(rest);
  if (command == "cover") return run_cover(rest);
  if (command == "diff") return run_diff(rest);
  if (command == "textconv") return run_textconv(rest);
  if (command == "merge") return run_merge(rest);
  if (command == "git-setup") return run_git_setup(rest);

  struct simple_command {
    const char* name;
    const char* flag;  // the one option it takes, or nullptr
    int (*run)(const std::string& path, bool flag);
  };
  static const simple_command commands[] = {
      {"report", nullptr,
       [](const std::string& path, bool) {
         const int status = print_report(path);
         return flush_output() == exit_done ? status : exit_failed;
       }},
      {"zones", "--json", print_zones},
      {"check", "--json", print_check},
      {"fxt", "--raw", print_fxt},
  };
  for (const simple_command& c : commands) {
    if (command != c.name) continue;
    command_syntax syntax;
    if (c.flag) syntax.flags = {c.flag};
    syntax.positional_error = command + " takes one FILE";
    auto parsed = command_line_or_exit(rest, syntax);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    const command_args& a = std::get<command_args>(parsed);
    const std::string& path = a.positional[0];
    const bool flag = c.flag && a.flags.count(c.flag);
    return run_guarded([&] {
      undo_interrupted_save_and_say_so(path);
      return c.run(path, flag);
    });
  }
  return usage_error("unknown command " + command);
}
