// Text forms of the area table for navareo-cli: CSV (RFC 4180) and JSON, and
// the readers that take them back.
#pragma once

#include <string>
#include <vector>

#include "areas/area_table.h"

namespace navareo {

// Names are converted from the map's 8-bit code page to UTF-8.
std::string zones_csv(const area_table& table);
std::string zones_json(const area_table& table);

std::string csv_field(const std::string& utf8);
std::string json_string(const std::string& utf8);

}  // namespace navareo
