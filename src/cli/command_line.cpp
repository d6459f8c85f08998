/*
 * Parses a command's arguments, holds the usage text and gives the commands their common way to
 * print and to fail. command_line_or_exit comes first: it calls parse_command_line and yields
 * either the arguments or a status to end with. The command's work then runs inside run_guarded,
 * which turns exceptions into a message and exit_failed. Output sent to std::cout counts as
 * written only once flush_output has checked it.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>

#include "format/nav_reader.h"

namespace navareo {

const char* const usage_text =
    "usage: navareo-cli COMMAND FILE [OPTIONS]\n"
    "\n"
    "commands:\n"
    "  report FILE            print the file info report of a map file\n"
    "  zones FILE [--json]    print the map's areas as CSV (or JSON)\n"
    "  check FILE [--json]    look for blocks in no area, areas that win no block,\n"
    "                         areas of no size or past the map's edge, empty names,\n"
    "                         fxt numbers with two names, names the map's code\n"
    "                         page cannot hold and names with control characters\n"
    "  fxt FILE [--raw]       print the areas' lines of the game's text file, such as\n"
    "                         [002area010]Woodside, in UTF-8 (or as stored; only\n"
    "                         --raw prints names with control characters)\n"
    "  replace FILE ZONES.csv [--json]\n"
    "                         rebuild the map's areas from a CSV (or JSON) file\n"
    "  cover FILE [--dry-run]\n"
    "                         add areas named \"gap\" over the blocks in no area\n"
    "                         (--dry-run: print them as CSV and change nothing)\n"
    "  diff OLD NEW [--json]  what changed between two maps, area by area\n"
    "                         (exit status 0 the same, 1 different, 2 trouble)\n"
    "  textconv FILE          the map as text for git diff, one area a line\n"
    "  merge BASE OURS THEIRS merge two changed copies of a map for git (%O %A %B);\n"
    "                         writes OURS, exit status 1 on conflicts\n"
    "  git-setup [DIR]        set up the git repository at DIR for map files\n"
    "  render FILE -o OUT.png [--bitmap PICTURE] [--select N] [--coverage] [--names]\n"
    "         [--scale N | --size PIXELS]\n"
    "                         draw the map picture with the areas outlined;\n"
    "                         --coverage marks blocks in no area, --names writes the\n"
    "                         areas' names, --scale N draws each block N x N pixels,\n"
    "                         --size fits the picture into PIXELS x PIXELS\n"
    "\n"
    "  --help                 show this help\n"
    "  --version              show the version\n"
    "\n"
    "exit status: 0 done, 1 a file could not be read or written, 2 wrong arguments,\n"
    "3 check found something.\n";

// The status that run returns is passed on unchanged. An exception not derived from std::exception
// is not caught here.
int run_guarded(const std::function<int()>& run) {
  try {
    return run();
  } catch (const map_file_error& e) {
    // main turns off sync_with_stdio, so std::cout and stdout buffer separately; both are flushed
    // to put earlier output ahead of the message.
    std::cout.flush();
    std::fflush(stdout);
    std::cerr << "navareo-cli: " << e.reason() << '\n';
  } catch (const std::exception& e) {
    std::cout.flush();
    std::fflush(stdout);
    std::cerr << "navareo-cli: " << e.what() << '\n';
  }
  return exit_failed;
}

std::variant<command_args, std::string> parse_command_line(const std::vector<std::string>& args,
                                                           const command_syntax& syntax) {
  // Options match only as whole words, so "--json=1" is unknown even where "--json" is listed.
  const auto listed = [](const std::vector<std::string>& names, const std::string& a) {
    return std::find(names.begin(), names.end(), a) != names.end();
  };
  command_args out;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An empty argument and a lone "-" are shorter than two characters and count as positional, as
    // does everything after "--".
    if (options_ended || a.size() < 2 || a[0] != '-') {
      out.positional.push_back(a);
    } else if (a == "--") {
      options_ended = true;
    } else if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (listed(syntax.flags, a)) {
      out.flags.insert(a);
    } else if (listed(syntax.valued, a)) {
      // The next argument is taken as the value whatever it looks like: "-o --names" stores
      // "--names" under "-o" and does not set that flag.
      if (i + 1 >= args.size()) return a + " needs a value";
      out.values[a] = args[++i];
    } else {
      return "unknown option " + a;
    }
  }
  // Help lifts only the check of the count, so "zones --help" passes without a FILE. An unknown
  // option or a missing value has already returned from the loop, even with --help present.
  if (!out.help && out.positional.size() != syntax.positional) return syntax.positional_error;
  return out;
}

int usage_error(const std::string& message) {
  std::cerr << "navareo-cli: " << message << "\n"
            << "Try 'navareo-cli --help'.\n";
  return exit_usage;
}

int flush_output() {
  // The stream also tests false when an earlier write to it failed, so one check at the end covers
  // all the output before it.
  if (std::cout.flush()) return exit_done;
  std::cerr << "navareo-cli: Stream write error\n";
  return exit_failed;
}

void say_on_stderr(const std::string& text) { std::cerr << "navareo-cli: " << text << '\n'; }

// Only the notice is set; the other options keep the defaults of navigation_write.
navigation_write told_write() {
  navigation_write write;
  write.notice = say_on_stderr;
  return write;
}

int print_text(std::string_view text) {
  std::cout << text;
  return flush_output();
}

// A syntax error is looked at before help. Help ends with the status of printing the usage text,
// which is exit_failed when standard output cannot be written.
std::variant<command_args, int> command_line_or_exit(const std::vector<std::string>& args,
                                                     const command_syntax& syntax) {
  auto parsed = parse_command_line(args, syntax);
  if (const auto* message = std::get_if<std::string>(&parsed)) return usage_error(*message);
  // Not const, so that the return below can move the arguments into the result instead of copying
  // them.
  auto& a = std::get<command_args>(parsed);
  if (a.help) return print_text(usage_text);
  return std::move(a);
}

}  // namespace navareo
