// navareo-cli replace FILE ZONES.csv [--json]: rebuilds a map file's
// navigation data from the zones text that `navareo-cli zones` prints and
// writes it with the one write of new navigation data
// (mapfile/write_navigation.h). main() dispatches here; the readers of the
// zones text are in zonetext/zones_reader.h.
#pragma once

#include <string>
#include <vector>

#include "base/file_io.h"
#include "format/cmp_format.h"
#include "zonetext/zones_reader.h"

namespace navareo {

// args: everything after the word "replace". Returns the exit status: 0 done
// (nothing printed), 1 the map or the zones could not be used (FILE
// unchanged), 2 wrong arguments.
int run_replace(const std::vector<std::string>& args);

}  // namespace navareo
