// navareo-cli replace FILE ZONES.csv [--json]: rebuilds a map file's
// navigation data from the zones text that `navareo-cli zones` prints, with
// the save's own record building and file rebuild, and replaces the file in
// one atomic step. main() dispatches here; the readers of the zones text are
// in zonetext/zones_reader.h.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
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

// The write of replace, for every command that rebuilds a map's navigation
// data. Undoes an interrupted save of map_path, reads the start of the map
// with a load's checks and makes sure that it can be written, then calls
// build, which appends the new navigation records to the sink it gets; they
// go to the new file as they come. The map is then replaced in one atomic
// step, journaled, when it is still the file that was read. build returns an
// exit status to end with instead of writing (the map is left as it was), or
// nothing to go on. Any failure prints "navareo-cli: <message>" and gives 1,
// the map left unchanged.
using navigation_builder = std::function<std::optional<int>(byte_sink& records)>;
int rewrite_navigation(const std::string& map_path, const navigation_builder& build);

}  // namespace navareo
