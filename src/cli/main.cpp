// navareo-cli: the editor's loading and saving without a window, for scripts
// and for checking a map file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "areas/area_table.h"
#include "base/file_io.h"
#include "cli/cli_output.h"
#include "cli/render_launcher.h"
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
  std::cerr << "navareo-cli: " << message << "\n"
            << "Try 'navareo-cli --help'.\n";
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

int write_out(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::cerr << "navareo-cli: Stream write error\n";
    return 1;
  }
  return 0;
}

// zones of a file that is not a regular file (a pipe): read whole.
int print_zones_of(const byte_buffer& data, bool json) {
  if (data.size() < header_size) throw std::runtime_error("Stream read error");
  const cmp_header header = decode_header(data);
  if (header.version != supported_version) cli_ui(false).show_message(version_warning_text);
  const auto records = navigation_records(data, header);
  const std::size_t count = records.size() / record_size;
  return write_out(json ? zones_json(records, count) : zones_csv(records, count));
}

// The areas as loading would list them, read straight from the file: the
// same checks and failures as a load, without building the table. The
// navigation data is read and printed in pieces, so a large map never needs
// its whole file in memory.
int print_zones(const std::string& path, bool json) {
  try {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("Cannot open file " + path);
    const std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* f) {
      ::close(*f);
      delete f;
    });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) throw std::runtime_error("Cannot open file " + path);
    if (!S_ISREG(st.st_mode)) return print_zones_of(read_file(path), json);
    const auto read_at = [fd](std::uint8_t* to, std::size_t length, std::int64_t offset) {
      std::size_t done = 0;
      while (done < length) {
        const ssize_t n =
            ::pread(fd, to + done, length - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("Stream read error");
        done += static_cast<std::size_t>(n);
      }
    };
    if (st.st_size < static_cast<off_t>(header_size)) throw std::runtime_error("Stream read error");
    header_bytes head{};
    read_at(head.data(), head.size(), 0);
    const cmp_header header = decode_header(head);
    if (header.version != supported_version) cli_ui(false).show_message(version_warning_text);
    check_navigation_span(header, static_cast<std::int64_t>(st.st_size));
    const std::size_t count = header.nav_size > 0 ? static_cast<std::size_t>(record_count(header)) : 0;
    if (json) {
      // JSON output is small next to the data and keeps to one piece.
      byte_buffer records(count * record_size);
      if (count > 0) read_at(records.data(), records.size(), nav_start(header));
      return write_out(zones_json(records, count));
    }
    constexpr std::size_t records_per_piece = 2048;
    std::vector<std::uint8_t> piece(records_per_piece * record_size);
    std::size_t first_in_piece = count;  // nothing read yet
    const std::int64_t start = nav_start(header);
    record_digits digits{};
    const zone_source zone = [&](std::size_t k) {
      if (k < first_in_piece || k >= first_in_piece + records_per_piece) {
        first_in_piece = k;
        const std::size_t n = std::min(records_per_piece, count - k);
        read_at(piece.data(), n * record_size, start + static_cast<std::int64_t>(k * record_size));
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
    if (args[i] == "--json")
      json = true;
    else if (args[i] == "--help") {
      std::cout << usage_text;
      return 0;
    } else if (args[i].size() > 1 && args[i][0] == '-')
      return usage_error("unknown option " + args[i]);
    else
      positional.push_back(args[i]);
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
