// navareo-cli git-setup [DIR]: sets up the git repository that holds DIR
// (the current folder when none is given) for map files: the line
// "*.cmp diff=navareo merge=navareo" in its top-level .gitattributes, and in
// its own config the text form for diffs (diff.navareo.textconv) and the
// merge driver (merge.navareo.driver), both running this navareo-cli. Running
// it again changes nothing; it prints what it did.
#pragma once

#include <string>
#include <vector>

namespace navareo {

inline constexpr const char* git_attributes_line = "*.cmp diff=navareo merge=navareo";

// args: everything after the word "git-setup". Returns 0 done, 1 when git
// fails or a file cannot be written, 2 for wrong arguments.
int run_git_setup(const std::vector<std::string>& args);

}  // namespace navareo
