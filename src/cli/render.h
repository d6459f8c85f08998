// navareo-cli render FILE -o OUT.png [--bitmap PICTURE] [--select N]
//   [--coverage] [--names] [--scale N | --size PIXELS]
#pragma once

#include <string>
#include <vector>

namespace navareo {

// args: everything after the word "render". Returns the exit status.
int run_render(const std::vector<std::string>& args);

// Whether the arguments ask for names, which need the fonts of a
// QGuiApplication; the other drawing needs none.
bool wants_names(const std::vector<std::string>& args);

}  // namespace navareo
