// navareo-cli merge BASE OURS THEIRS: git's merge driver for map files (its
// %O %A %B). Merges the two sides' changes (mapfile/map_merge.h) and writes
// the result over OURS with the one write of new navigation data
// (mapfile/write_navigation.h), as git expects.
#pragma once

#include <string>
#include <vector>

namespace navareo {

// args: everything after the word "merge". Returns the exit status: 0 merged
// without a conflict; 1 merged with conflicts (OURS holds our side of each,
// and each is printed with both sides), so that git marks the file
// conflicted; 2 trouble (wrong arguments, a map that cannot be read or
// written), OURS left as it was.
int run_merge(const std::vector<std::string>& args);

}  // namespace navareo
