// navareo-cli replace FILE ZONES.csv [--json]: rebuilds a map file's
// navigation data from the zones text that `navareo-cli zones` prints, with
// the save's own record building and file rebuild, and replaces the file in
// one atomic step. main() dispatches here; the readers of the zones text are
// in zonetext/zones_reader.h.
#pragma once

#include <string>
#include <vector>

#include "zonetext/zones_reader.h"

namespace navareo {

// args: everything after the word "replace". Returns the exit status: 0 done
// (nothing printed), 1 the map or the zones could not be used (FILE
// unchanged), 2 wrong arguments.
int run_replace(const std::vector<std::string>& args);

}  // namespace navareo
