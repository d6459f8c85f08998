// navareo-cli diff OLD NEW [--json]: what changed between two map files,
// area by area (mapfile/map_diff.h). navareo-cli textconv FILE: the text form
// of a map for git's diff, log -p and show, one area a line.
#pragma once

#include <string>
#include <vector>

namespace navareo {

// args: everything after the word "diff". Returns the exit status, as
// diff(1): 0 the maps are the same, 1 they differ, 2 trouble (wrong
// arguments, a map that cannot be read).
int run_diff(const std::vector<std::string>& args);

// args: everything after the word "textconv". Prints the file info report
// (without the file's name, which git makes up), one line with the length and
// a checksum of the map's other data, the number of areas and one line per
// area. A map that does not load prints the reason as its last line, so that
// git goes on with the other files. Returns 0, 1 when the file cannot be
// read, 2 for wrong arguments.
int run_textconv(const std::vector<std::string>& args);

}  // namespace navareo
