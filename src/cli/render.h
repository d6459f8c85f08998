// navareo-cli render FILE -o OUT.png [--bitmap PICTURE] [--select N]
#pragma once

#include <string>
#include <vector>

namespace navareo {

// args: everything after the word "render". Returns the exit status.
int run_render(const std::vector<std::string>& args);

}  // namespace navareo
