// navareo-cli cover FILE [--dry-run]: adds areas named "gap" that cover
// exactly the blocks of the map in no area, at the end of the table, and
// writes the map as replace does. --dry-run prints the rows it would add in
// the CSV form of `zones` instead and changes nothing.
#pragma once

#include <string>
#include <vector>

namespace navareo {

// args: everything after the word "cover". Returns the exit status: 0 done
// (the areas added, or no gaps to cover), 1 the map could not be used or no
// fxt number is free (FILE unchanged), 2 wrong arguments.
int run_cover(const std::vector<std::string>& args);

}  // namespace navareo
