// Finds and starts navareo-render for "navareo-cli render": beside
// navareo-cli in the build, or in the installed program folder.
#pragma once

#include <string>
#include <vector>

namespace navareo {

// Replaces this process with navareo-render ARGS; returns an exit status
// only when that program cannot be started.
int exec_render(const std::vector<std::string>& args);

}  // namespace navareo
