// navareo-cli check: the checks of a map file run as its records are read,
// and the findings as text or JSON. main runs check_map and prints one of the
// two forms; tests call the formatting directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "areas/finding_text.h"
#include "areas/zone_analysis.h"
#include "format/nav_reader.h"

namespace navareo {

struct check_result {
  std::size_t areas = 0;
  std::int32_t uncovered = 0;
  std::vector<finding> findings;

  std::size_t errors() const;
  std::size_t warnings() const;
};

// Reads the records of map in pieces and checks them as they come; what it
// keeps does not grow with the number of areas (see zone_checker).
check_result check_map(nav_reader& map);

// One line a finding, "error: <message> (rows 1, 2 and 5 more)", then the
// summary ("no findings", or "3 findings: 1 error, 2 warnings").
std::string check_text(const check_result& result);
// The same as one JSON object; a finding with more rows than it lists has
// "more_rows".
std::string check_json(const check_result& result);

}  // namespace navareo
