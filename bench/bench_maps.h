// Map files with many areas for the benchmarks, written once into a private
// folder that is removed when the benchmark program ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace navareo::bench {

// A map of the sample's layout with count areas of varied size and place,
// named "zone <k>"; written once per count and reused.
const std::string& map_with_areas(int count);

// <private folder>/<name>
std::string bench_path(const std::string& name);

}  // namespace navareo::bench
