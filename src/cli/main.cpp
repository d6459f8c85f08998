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
#include "cli/render.h"
#include "cli/replace.h"
#include "mapfile/editor_state.h"
#include "mapfile/load_cmp.h"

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
  if (command == "render") return run_render(rest);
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
    area_table table;
    if (const int status = load_only(positional[0], false, table)) return status;
    std::cout << (json ? zones_json(table) : zones_csv(table));
    std::cout.flush();
    return 0;
  }
  return usage_error("unknown command " + command);
}
