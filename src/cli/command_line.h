// The one argument parser of navareo-cli and its commands (render runs in a
// program of its own and parses with the same rules): options may come before,
// between or after the positional arguments, "--" ends the options, "--help"
// anywhere prints the usage text, and every mistake is a usage error with exit
// status 2.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mapfile/write_navigation.h"

namespace navareo {

// The usage text that --help prints, for every command alike.
extern const char* const usage_text;

// Exit statuses shared by all commands.
inline constexpr int exit_done = 0;
inline constexpr int exit_failed = 1;    // a file could not be read or written
inline constexpr int exit_usage = 2;     // wrong arguments
inline constexpr int exit_findings = 3;  // check found something

// What a command accepts: its option names ("--json", "-o") and whether each
// takes a value (the next argument), and how many positional arguments.
struct command_syntax {
  std::vector<std::string> flags;
  std::vector<std::string> valued;
  std::size_t positional = 1;
  std::string positional_error;  // the message for another count, "zones takes one FILE"
};

struct command_args {
  std::vector<std::string> positional;
  std::set<std::string> flags;
  std::map<std::string, std::string> values;  // the last value given wins
  bool help = false;                          // --help or -h was given

  bool has(const std::string& option) const { return flags.count(option) || values.count(option); }
};

// The arguments after the command word. Returns the usage error's text when
// they do not fit the syntax.
std::variant<command_args, std::string> parse_command_line(const std::vector<std::string>& args,
                                                           const command_syntax& syntax);

// Prints "navareo-cli: <message>" and a hint on standard error; returns 2.
int usage_error(const std::string& message);

// The one guard of navareo-cli's commands: runs a command and gives its exit
// status; a failure prints "navareo-cli: <message>" on standard error (for a
// map file that cannot be loaded, the reason it gives) after what standard
// output holds so far, and gives exit_failed.
int run_guarded(const std::function<int()>& run);
// Prints "navareo-cli: <text>" on standard error: what a command tells
// beside its output, such as where a save's journal went.
void say_on_stderr(const std::string& text);
// The options of a command's write of a map, its notices on standard error.
navigation_write told_write();
// Writes text to standard output and flushes it: exit_done, or exit_failed
// with "Stream write error" on standard error when the output cannot be
// written (a full disk, a closed descriptor).
int print_text(std::string_view text);
// The same check for what has been written to std::cout so far.
int flush_output();

// Runs parse_command_line and handles --help (usage on standard output, 0)
// and usage errors (2). Returns the arguments, or the exit status to end with.
std::variant<command_args, int> command_line_or_exit(const std::vector<std::string>& args,
                                                     const command_syntax& syntax);

}  // namespace navareo
