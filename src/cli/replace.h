// navareo-cli replace FILE ZONES.csv [--json]: rebuilds a map file's
// navigation data from the zones text that `navareo-cli zones` prints, with
// the save's own record building and file rebuild, and replaces the file in
// one atomic step. main() dispatches here; the readers are public for tests.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "mapfile/cmp_format.h"

namespace navareo {

// args: everything after the word "replace". Returns the exit status: 0 done
// (nothing printed), 1 the map or the zones could not be used (FILE
// unchanged), 2 wrong arguments.
int run_replace(const std::vector<std::string>& args);

// A fault in the zones text, with the line (counted from 1) it was found on.
class zones_error : public std::runtime_error {
 public:
  zones_error(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// The CSV form (RFC 4180, LF or CRLF line ends, the header line
// "name,left,top,width,height,fxt" first; empty lines are skipped) and the
// JSON form (RFC 8259, a byte order mark allowed: an array of objects with
// exactly the keys name, left, top, width, height and fxt; the numbers as
// numbers or strings). Names are UTF-8 and
// become Windows-1250 bytes; numbers are read with parse_int and kept as their
// low 8 bits, as the save does. Throws zones_error.
std::vector<nav_record> zones_from_csv(std::string_view text);
std::vector<nav_record> zones_from_json(std::string_view text);

}  // namespace navareo
