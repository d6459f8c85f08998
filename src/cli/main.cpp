// navareo-cli: the editor's loading and saving without a window, for scripts
// and for checking a map file.
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "areas/area_table.h"
#include "cli/cli_output.h"
#include "cli/render_launcher.h"
#include "cli/replace.h"
#include "mapfile/editor_state.h"
#include "mapfile/load_cmp.h"
#include "base/file_io.h"
#include <stdexcept>

#ifndef NAVAREO_VERSION
#define NAVAREO_VERSION "0"
#endif

namespace {

using namespace navareo;

const char* const usage_text =
    "usage: navareo-cli COMMAND FILE [OPTIONS]\n"
    "\n"
    "commands:\n"
    "  report FILE            print the file info report of a map file\n"
    "  zones FILE [--json]    print the map's areas as CSV (or JSON)\n"
    "  replace FILE ZONES.csv [--json]\n"
    "                         rebuild the map's areas from a CSV (or JSON) file\n"
    "  render FILE -o OUT.png [--bitmap PICTURE] [--select N]\n"
    "                         draw the map picture with the areas outlined\n"
    "\n"
    "  --help                 show this help\n"
    "  --version              show the version\n";

// Prints the report as it is built; the version warning goes to stderr.
class cli_ui : public null_ui_services {
 public:
  explicit cli_ui(bool print_report) : print_report_(print_report) {}
  void show_message(const std::string& text) override {
    std::string shown = text;
    for (char& c : shown)
      if (c == '\r') c = '\n';
    std::cerr << shown << '\n';
  }
  void append_report_line(const std::string& line) override {
    if (print_report_) std::cout << line << '\n';
  }

 private:
  bool print_report_;
};

int usage_error(const std::string& message) {
  std::cerr << "navareo-cli: " << message << "\n" << "Try 'navareo-cli --help'.\n";
  return 2;
}

int load_only(const std::string& path, bool print_report, area_table& table) {
  editor_state state;
  cli_ui ui(print_report);
  try {
    load_cmp(path, state, table, ui);
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "navareo-cli: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

// The areas as loading would list them, read straight from the file's bytes:
// the same checks and failures as a load, without building the table.
int print_zones(const std::string& path, bool json) {
  try {
    const mapped_file file(path);
    const auto data = file.bytes();
    if (data.size() < header_size) throw std::runtime_error("Stream read error");
    const cmp_header header = decode_header(data);
    if (header.version != supported_version) cli_ui(false).show_message(version_warning_text);
    const auto records = navigation_records(data, header);
    const std::size_t count = records.size() / record_size;
    bool written = true;
    auto sink = [&written](std::string& chunk) {
      written = written && std::fwrite(chunk.data(), 1, chunk.size(), stdout) == chunk.size();
      chunk.clear();
    };
    if (json) {
      std::string out = zones_json(records, count);
      sink(out);
    } else {
      write_zones_csv(records, count, sink);
    }
    if (!written || std::fflush(stdout) != 0) throw std::runtime_error("Stream write error");
  } catch (const std::exception& e) {
    std::cerr << "navareo-cli: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage_error("no command given");
  if (args[0] == "--help" || args[0] == "-h") {
    std::cout << usage_text;
    return 0;
  }
  if (args[0] == "--version") {
    std::cout << "navareo-cli " NAVAREO_VERSION "\n";
    return 0;
  }
  const std::string command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "render") {
    std::cout.flush();
    return exec_render(rest);
  }
  if (command == "replace") return run_replace(rest);
  std::vector<std::string> positional;
  bool json = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--json") json = true;
    else if (args[i] == "--help") {
      std::cout << usage_text;
      return 0;
    } else if (args[i].size() > 1 && args[i][0] == '-') return usage_error("unknown option " + args[i]);
    else positional.push_back(args[i]);
  }
  if (command == "report") {
    if (positional.size() != 1 || json) return usage_error("report takes one FILE");
    area_table table;
    const int status = load_only(positional[0], true, table);
    std::cout.flush();
    return status;
  }
  if (command == "zones") {
    if (positional.size() != 1) return usage_error("zones takes one FILE");
    return print_zones(positional[0], json);
  }
  return usage_error("unknown command " + command);
}
