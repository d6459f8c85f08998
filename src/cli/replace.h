// navareo-cli replace FILE ZONES.csv [--json]
#pragma once

#include <string>
#include <vector>

namespace navareo {

// args: everything after the word "replace". Returns the exit status.
int run_replace(const std::vector<std::string>& args);

}  // namespace navareo
