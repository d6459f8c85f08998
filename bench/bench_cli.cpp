// navareo-cli as whole processes, next to cat on the same map file: what a
// script that calls the tool pays, process start included. The output goes
// through a pipe that this program reads to the end, for every command alike.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "bench_maps.h"
#include "format/cmp_format.h"
#include "map_builder.h"

extern char** environ;

namespace {

using navareo::bench::bench_path;
using navareo::bench::map_with_areas;

// The largest resident memory of a command run since the last take_rss().
double largest_rss_mb = 0;

// Every benchmark here reports it as the counter max_rss_mb (each must have
// the same counters, for the CSV that scripts/run-bench reads).
void take_rss(benchmark::State& s) {
  s.counters["max_rss_mb"] = largest_rss_mb;
  largest_rss_mb = 0;
}

// Runs the command, reads its standard output to the end and returns how many
// bytes it wrote, keeping them in *kept when asked. Any exit status but the
// expected one is a failure. The output is dropped as it is read unless kept:
// a command's largest memory as the system counts it includes this program's
// own (it is started as a copy of this one), which must stay small.
std::size_t run(const std::vector<std::string>& command, int expected_status = 0,
                std::string* kept = nullptr) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (failed) throw std::runtime_error("cannot start " + command[0]);
  std::size_t output = 0;
  char buffer[65536];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    output += static_cast<std::size_t>(n);
    if (kept) kept->append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  largest_rss_mb = std::max(largest_rss_mb, static_cast<double>(usage.ru_maxrss) / 1024.0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != expected_status)
    throw std::runtime_error(command[0] + " failed");
  return output;
}

void process_start(benchmark::State& s) {
  for (auto _ : s) run({"/bin/true"});
  take_rss(s);
}
BENCHMARK(process_start)->Name("process_start_true")->Unit(benchmark::kMillisecond)->UseRealTime();

void cat_bench(benchmark::State& s) {
  const std::string& map = map_with_areas(static_cast<int>(s.range(0)));
  for (auto _ : s) benchmark::DoNotOptimize(run({"/bin/cat", map}));
  take_rss(s);
}
BENCHMARK(cat_bench)
    ->Name("cat")
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void zones_bench(benchmark::State& s) {
  const std::string& map = map_with_areas(static_cast<int>(s.range(0)));
  for (auto _ : s) benchmark::DoNotOptimize(run({NAVAREO_CLI, "zones", map}));
  take_rss(s);
}
BENCHMARK(zones_bench)
    ->Name("cli_zones")
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The commands that read a map and print: report, check (which finds
// something on these maps, so exits 3) and fxt.
void reading_command_bench(benchmark::State& s, const char* command, int status) {
  const std::string& map = map_with_areas(static_cast<int>(s.range(0)));
  for (auto _ : s) benchmark::DoNotOptimize(run({NAVAREO_CLI, command, map}, status));
  take_rss(s);
}
BENCHMARK_CAPTURE(reading_command_bench, report, "report", 0)
    ->Name("cli_report")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(reading_command_bench, check, "check", 3)
    ->Name("cli_check")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(reading_command_bench, fxt, "fxt", 0)
    ->Name("cli_fxt")
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A map that declares `areas` records and holds them as a sparse file of
// zero bytes: 350 MB for 10 million areas, almost nothing on disk.
const std::string& sparse_map(int areas) {
  static std::map<int, std::string> written;
  auto& path = written[areas];
  if (path.empty()) {
    navareo::testing::map_builder m;
    m.set_nav_size = false;
    m.header.nav_size = areas * 35;
    path = bench_path("sparse-" + std::to_string(areas) + ".cmp");
    navareo::testing::write_bytes(path, m.build());
    if (::truncate(path.c_str(), 262280 + std::int64_t{areas} * 35) != 0)
      throw std::runtime_error("truncate");
  }
  return path;
}

// What a file manager's thumbnailer runs on every map file it shows.
void thumbnail_bench(benchmark::State& s) {
  const std::string& map = sparse_map(static_cast<int>(s.range(0)));
  const std::string png = bench_path("thumb.png");
  for (auto _ : s) run({NAVAREO_CLI, "render", "-o", png, "--size", "128", "--", map});
  take_rss(s);
}
BENCHMARK(thumbnail_bench)
    ->Name("cli_thumbnail_sparse")
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// zones --json and check on a sparse map of many areas: memory must not
// follow the number of areas.
void sparse_reading_bench(benchmark::State& s, const char* command, const char* option, int status) {
  const std::string& map = sparse_map(static_cast<int>(s.range(0)));
  for (auto _ : s) benchmark::DoNotOptimize(run({NAVAREO_CLI, command, option, map}, status));
  take_rss(s);
}
BENCHMARK_CAPTURE(sparse_reading_bench, zones, "zones", "--json", 0)
    ->Name("cli_zones_json_sparse")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(sparse_reading_bench, check, "check", "--json", 3)
    ->Name("cli_check_sparse")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What writing the same file costs at the least: cp onto an existing copy.
void cp_bench(benchmark::State& s) {
  const int areas = static_cast<int>(s.range(0));
  const std::string& map = map_with_areas(areas);
  const std::string copy = bench_path("cp-" + std::to_string(areas) + ".cmp");
  for (auto _ : s) run({"/bin/cp", map, copy});
  take_rss(s);
}
BENCHMARK(cp_bench)->Name("cp")->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writes the zones that navareo-cli zones printed back into a copy of the
// map; the same table each round, so each round does the same work.
void replace_bench(benchmark::State& s) {
  const int areas = static_cast<int>(s.range(0));
  const std::string& map = map_with_areas(areas);
  const std::string copy = bench_path("replace-" + std::to_string(areas) + ".cmp");
  const std::string zones = bench_path("zones-" + std::to_string(areas) + ".csv");
  std::filesystem::copy_file(map, copy, std::filesystem::copy_options::overwrite_existing);
  std::string csv;
  run({NAVAREO_CLI, "zones", map}, 0, &csv);
  navareo::write_scratch_file(zones,
                              std::span(reinterpret_cast<const std::uint8_t*>(csv.data()), csv.size()));
  for (auto _ : s) run({NAVAREO_CLI, "replace", copy, zones});
  take_rss(s);
}
BENCHMARK(replace_bench)
    ->Name("cli_replace")
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A zones file of 1 GiB whose first name never ends (a sparse file, so it
// takes no room): replace must refuse it as soon as the name is too long,
// not after reading it all.
void replace_refused_bench(benchmark::State& s) {
  const std::string& map = map_with_areas(100);
  const std::string copy = bench_path("replace-refused.cmp");
  const std::string zones = bench_path("huge-name.csv");
  std::filesystem::copy_file(map, copy, std::filesystem::copy_options::overwrite_existing);
  const std::string head = "name,left,top,width,height,fxt\n\"";
  navareo::write_scratch_file(zones,
                              std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()));
  std::filesystem::resize_file(zones, std::uintmax_t{1} << 30);
  for (auto _ : s) run({NAVAREO_CLI, "replace", copy, zones}, 1);
}
BENCHMARK(replace_refused_bench)->Name("cli_replace_1gib_name")->Unit(benchmark::kMillisecond)->UseRealTime();

// cover on a map whose areas are 1 x 1 blocks on half the grid, picked at
// random: every round covers a fresh copy, so each does the same work.
void cover_bench(benchmark::State& s) {
  const int areas = static_cast<int>(s.range(0));
  const std::string map = bench_path("cover-" + std::to_string(areas) + ".cmp");
  const std::string copy = bench_path("cover-copy.cmp");
  navareo::testing::map_builder m;
  std::vector<int> blocks(256 * 256);
  for (int i = 0; i < 256 * 256; ++i) blocks[static_cast<std::size_t>(i)] = i;
  std::mt19937 rng(4242);
  std::shuffle(blocks.begin(), blocks.end(), rng);
  for (int k = 0; k < areas; ++k) {
    const int b = blocks[static_cast<std::size_t>(k)];
    m.records.push_back({static_cast<std::uint8_t>(b % 256), static_cast<std::uint8_t>(b / 256), 1, 1,
                         static_cast<std::uint8_t>(k % 200), "block"});
  }
  navareo::testing::write_bytes(map, m.build());
  for (auto _ : s) {
    s.PauseTiming();
    std::filesystem::copy_file(map, copy, std::filesystem::copy_options::overwrite_existing);
    s.ResumeTiming();
    run({NAVAREO_CLI, "cover", copy});
  }
  take_rss(s);
}
BENCHMARK(cover_bench)
    ->Name("cli_cover_half_random")
    ->Arg(32768)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Two people's copies of a map of `areas` areas for diff and merge: ours
// (side 0) and theirs (side 1) each change, remove, add and move other areas,
// so that they merge without a conflict; side 2 is the map turned upside
// down, every area in another place.
const std::string& edited_map(int areas, int side) {
  static std::map<std::pair<int, int>, std::string> written;
  auto& path = written[{areas, side}];
  if (!path.empty()) return path;
  const std::vector<std::uint8_t> bytes = navareo::read_file(map_with_areas(areas));
  const navareo::cmp_header header = navareo::decode_header(bytes);
  const auto start = static_cast<std::size_t>(navareo::nav_start(header));
  std::vector<navareo::nav_record> records;
  for (std::size_t at = start; at + 35 <= bytes.size(); at += 35)
    records.push_back(navareo::decode_record(std::span(bytes).subspan(at, 35)));
  if (side == 2) {
    std::reverse(records.begin(), records.end());
  } else {
    const int shift = side * 50;
    std::vector<navareo::nav_record> out;
    for (int k = 0; k < static_cast<int>(records.size()); ++k) {
      navareo::nav_record r = records[static_cast<std::size_t>(k)];
      if (k % 100 == shift) r.fxt = static_cast<std::uint8_t>(r.fxt + 1);
      if (k % 100 == shift + 10) continue;
      out.push_back(r);
      if (k % 500 == shift + 20) out.push_back({1, 2, 3, 4, 5, "added " + std::to_string(k)});
    }
    // One area in a thousand moves a hundred rows up.
    for (std::size_t k = 1000 + static_cast<std::size_t>(shift) + 30; k < out.size(); k += 1000)
      std::rotate(out.begin() + static_cast<std::ptrdiff_t>(k - 100),
                  out.begin() + static_cast<std::ptrdiff_t>(k),
                  out.begin() + static_cast<std::ptrdiff_t>(k + 1));
    records = std::move(out);
  }
  navareo::testing::map_builder m = navareo::testing::sample_city();
  m.records = std::move(records);
  m.trailer.clear();
  path = bench_path("edited-" + std::to_string(areas) + "-" + std::to_string(side) + ".cmp");
  navareo::testing::write_bytes(path, m.build());
  return path;
}

// diff of ours against the map, and of the map turned upside down (the most
// a diff can be asked to match), and textconv of a map.
void diff_bench(benchmark::State& s, int side) {
  const int areas = static_cast<int>(s.range(0));
  const std::string& base = edited_map(areas, 1);  // written like the others, without a trailer
  const std::string& other = edited_map(areas, side);
  for (auto _ : s) benchmark::DoNotOptimize(run({NAVAREO_CLI, "diff", base, other}, 1));
  take_rss(s);
}
BENCHMARK_CAPTURE(diff_bench, edited, 0)
    ->Name("cli_diff")
    ->Arg(5000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(diff_bench, reversed, 2)
    ->Name("cli_diff_reversed")
    ->Arg(5000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void textconv_bench(benchmark::State& s) {
  const std::string& map = edited_map(static_cast<int>(s.range(0)), 0);
  for (auto _ : s) benchmark::DoNotOptimize(run({NAVAREO_CLI, "textconv", map}));
  take_rss(s);
}
BENCHMARK(textconv_bench)
    ->Name("cli_textconv")
    ->Arg(5000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// git's merge of the two copies over the original map: a fresh copy of ours
// each round, since the merge writes it.
void merge_bench(benchmark::State& s) {
  const int areas = static_cast<int>(s.range(0));
  const std::string base = bench_path("merge-base-" + std::to_string(areas) + ".cmp");
  {
    navareo::testing::map_builder m = navareo::testing::sample_city();
    const std::vector<std::uint8_t> bytes = navareo::read_file(map_with_areas(areas));
    const auto start = static_cast<std::size_t>(navareo::nav_start(navareo::decode_header(bytes)));
    m.records.clear();
    for (std::size_t at = start; at + 35 <= bytes.size(); at += 35)
      m.records.push_back(navareo::decode_record(std::span(bytes).subspan(at, 35)));
    m.trailer.clear();
    navareo::testing::write_bytes(base, m.build());
  }
  const std::string copy = bench_path("merge-ours.cmp");
  for (auto _ : s) {
    s.PauseTiming();
    std::filesystem::copy_file(edited_map(areas, 0), copy, std::filesystem::copy_options::overwrite_existing);
    s.ResumeTiming();
    run({NAVAREO_CLI, "merge", base, copy, edited_map(areas, 1)});
  }
  take_rss(s);
}
BENCHMARK(merge_bench)
    ->Name("cli_merge")
    ->Arg(5000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
