/*
 * Builds benchmark map files on first demand and keeps them for the whole run. map_with_areas
 * remembers a path per count, so a repeated count returns at once without writing. Its path comes
 * from bench_path, whose first call makes the private folder and registers the removal at exit.
 */
#include "bench_maps.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "map_builder.h"

namespace navareo::bench {
namespace {

const std::string& folder() {
  // Never destroyed: the clean-up at exit runs after static destructors.
  static const std::string& path = *new std::string([] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/navareo-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder under " + pattern);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder(), ignored);
    });
    return pattern;
  }());
  return path;
}

}  // namespace

std::string bench_path(const std::string& name) { return folder() + "/" + name; }

const std::string& map_with_areas(int count) {
  static std::map<int, std::string> written;
  auto& path = written[count];
  if (path.empty()) {
    testing::map_builder m = testing::sample_city();
    m.records.clear();
    std::uint32_t seed = 12345;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<std::uint8_t>(seed >> 16);
    };
    for (int k = 0; k < count; ++k) {
      const std::uint8_t left = next(), top = next();
      // Braced values are evaluated left to right, so the draws keep their order and a count gives
      // the same areas in each run. Left 200 leaves next() % 56, a width of 0 to 55, so left plus
      // width stays within 255.
      m.records.push_back({left, top, static_cast<std::uint8_t>(next() % (256 - left)),
                           static_cast<std::uint8_t>(next() % (256 - top)), next(),
                           "zone " + std::to_string(k + 1)});
    }
    path = bench_path("map-" + std::to_string(count) + ".cmp");
    testing::write_bytes(path, m.build());
  }
  return path;
}

}  // namespace navareo::bench
