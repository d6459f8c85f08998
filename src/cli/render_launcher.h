// Finds and starts navareo-render for "navareo-cli render": beside
// navareo-cli in the build, or in the installed program folder. main() calls
// exec_render; the lookup is public for tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace navareo {

// The full path of this program's executable (/proc/self/exe), or nothing
// when it cannot be known, as in a mount namespace without /proc.
std::optional<std::string> executable_path();

// The navareo-render that belongs to the navareo-cli at self: beside it, else
// in the libexec folder of its installation. Only these fixed places count,
// never the current folder or PATH. Throws std::runtime_error with the
// message for the user when self is unknown or neither place holds the
// program.
std::string render_program(const std::optional<std::string>& self);

// Replaces this process with navareo-render ARGS; returns an exit status
// only when that program cannot be started. self: as executable_path().
int exec_render(const std::vector<std::string>& args, const std::optional<std::string>& self);

}  // namespace navareo
