#include "cli/replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "areas/area_table.h"
#include "base/file_io.h"
#include "map_builder.h"
#include "support/cli_runner.h"
#include "support/paused_child.h"
#include "support/temp_dir.h"
#include "zonetext/zones_text.h"

extern char** environ;

namespace navareo {
namespace {

using testing::cli_path;
using testing::folder_entries;
using testing::map_builder;
using testing::read_bytes;
using testing::run_cli;
using testing::temp_dir;
using bytes = std::vector<std::uint8_t>;

std::string write_text(const temp_dir& dir, const std::string& name, const std::string& text) {
  return dir.write(name, bytes(text.begin(), text.end()));
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

map_builder varied_map() {
  map_builder m;
  m.header.route_size = 12;
  m.header.style_file = 2;
  m.records = {{10, 20, 30, 5, 7, "Park, \"Old\""},
               {0, 0, 255, 255, 1,
                "\x8A"
                "koda"},
               {1, 2, 3, 4, 5, "two\nlines"},
               {9, 9, 9, 9, 9, ""},
               {6, 6, 6, 6, 6, "abcdefghijklmnopqrstuvwxyz0123"}};
  return m;
}

TEST(replace_command, zones_then_replace_gives_the_same_file) {
  for (const char* form : {"", " --json"}) {
    SCOPED_TRACE(form);
    temp_dir dir;
    const auto original = varied_map().build();
    const auto map = dir.write("m.cmp", original);
    const auto zones = run_cli("zones" + std::string(form) + " " + quoted(map), dir);
    ASSERT_EQ(zones.status, 0) << zones.err;
    const auto zones_file = write_text(dir, "zones.txt", zones.out);
    const auto r = run_cli("replace " + quoted(map) + " " + quoted(zones_file) + form, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_bytes(map), original);
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"m.cmp", "zones.txt"}));
  }
}

TEST(replace_command, rebuilds_the_navigation_data_and_drops_the_trailer) {
  temp_dir dir;
  map_builder m = varied_map();
  m.trailer = testing::signature("signed");
  const auto map = dir.write("m.cmp", m.build());
  const auto zones =
      write_text(dir, "z.csv", "name,left,top,width,height,fxt\nNew,44,1,2,3,4\nŠkoda,0,0,255,255,1\n");
  const auto r = run_cli("replace " + quoted(map) + " " + quoted(zones), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  m.trailer.clear();
  m.records = {{44, 1, 2, 3, 4, "New"},
               {0, 0, 255, 255, 1,
                "\x8A"
                "koda"}};
  EXPECT_EQ(read_bytes(map), m.build());
}

TEST(replace_command, errors_leave_the_file_unchanged) {
  struct error_case {
    std::string zones;  // empty: no zones file at all
    std::string options;
    int status;
    std::string err;  // what stderr starts with; ZONES stands for the zones file's path
  };
  const std::vector<error_case> cases = {
      {"name,left,top,width,height,fxt\r\nA,1,2,3,4,5\r\nB,1,2,three,4,5\r\n", "", 1,
       "navareo-cli: ZONES:3: 'three' is not a valid integer value\n"},
      {"name,left,top,width,height,fxt\r\nСофия,1,2,3,4,5\r\n", "", 1,
       "navareo-cli: ZONES:2: the name \"София\" cannot be written in Windows-1250\n"},
      {"name,left,top,width,height,fxt\r\n\"A,1,2,3,4,5\r\n", "", 1,
       "navareo-cli: ZONES:2: a quoted field is not closed\n"},
      {"A,1,2,3,4,5\r\n", "", 1,
       "navareo-cli: ZONES:1: the first line must be the header name,left,top,width,height,fxt\n"},
      {"[{\"name\": \"A\"}]", " --json", 1, "navareo-cli: ZONES:1: the zone has no \"left\"\n"},
      {"", "", 1, "navareo-cli: Cannot open file ZONES\n"},
      {"name,left,top,width,height,fxt\r\n", " --bogus", 2, "navareo-cli: unknown option --bogus\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zones + c.options);
    temp_dir dir;
    const auto original = varied_map().build();
    const auto map = dir.write("m.cmp", original);
    const std::string zones_path =
        c.zones.empty() ? dir.file("missing.csv") : write_text(dir, "z.csv", c.zones);
    const auto r = run_cli("replace " + quoted(map) + " " + quoted(zones_path) + c.options, dir);
    std::string expected = c.err;
    if (const auto at = expected.find("ZONES"); at != std::string::npos) expected.replace(at, 5, zones_path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.err.starts_with(expected)) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_bytes(map), original);
  }
}

TEST(replace_command, a_map_that_does_not_load_is_not_touched) {
  temp_dir dir;
  auto original = varied_map().build();
  original.resize(original.size() - 10);  // the navigation data runs past the end
  const auto map = dir.write("m.cmp", original);
  const auto zones = write_text(dir, "z.csv", "name,left,top,width,height,fxt\r\n");
  const auto r = run_cli("replace " + quoted(map) + " " + quoted(zones), dir);
  EXPECT_EQ(r.status, 1);
  // The reason every command gives, not a bare read error.
  EXPECT_EQ(r.err.rfind("navareo-cli: its navigation data (", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(") does not fit in the file ("), std::string::npos) << r.err;
  EXPECT_EQ(read_bytes(map), original);
}

// replace run as a process of its own, with the most memory it held.
struct measured_run {
  int status;  // -1 when it did not exit normally
  std::string err;
  long max_rss_kib;
};
measured_run run_measured(const std::vector<std::string>& args, const temp_dir& dir) {
  const std::string cli = cli_path(), err_file = dir.file("stderr.txt");
  std::vector<char*> argv = {const_cast<char*>(cli.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  EXPECT_EQ(::posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  const auto err = read_bytes(err_file);
  ::unlink(err_file.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(err.begin(), err.end()), usage.ru_maxrss};
}

// A zones file of 1 GiB, sparse but for the bytes given: `before` at its
// start and `after` at its end, zero bytes in between.
std::string sparse_zones_file(const temp_dir& dir, const std::string& before, const std::string& after) {
  constexpr off_t size = off_t{1} << 30;
  const std::string path = write_text(dir, "huge.csv", before);
  const int fd = ::open(path.c_str(), O_WRONLY);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::pwrite(fd, after.data(), after.size(), size - static_cast<off_t>(after.size())),
            static_cast<ssize_t>(after.size()));
  ::close(fd);
  return path;
}

// Hostile zones files: each is refused with its line and a short message, in
// far less memory than the file's size, and the map stays as it was.
TEST(replace_command, hostile_zones_files_are_refused_in_little_memory) {
  struct hostile_case {
    std::string before, after;
    std::string message;  // after "navareo-cli: ZONES"
    bool json = false;
  };
  const std::string head = "name,left,top,width,height,fxt\r\n";
  const std::vector<hostile_case> cases = {
      {head + "\"Huge", "\",1,2,3,4,5\r\n", ":2: a name holds a NUL character"},
      {head + "Huge,", "1,2,3,4,5\r\n",
       ":2: left "
       "\"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x0"
       "0"
       "\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00…"
       "\" is too "
       "long for a number"},
      {"", head, ":1: the first line must be the header name,left,top,width,height,fxt"},
      {head + "\"" + std::string(2000, 'n'), "\",1,2,3,4,5\r\n",
       ":2: the name \"" + std::string(40, 'n') + "…\" is longer than 30 bytes in Windows-1250"},
      // Saved in Windows-1250 rather than UTF-8.
      {head + "Kav\xE1rna,1,2,3,4,5\r\n", "\n", ": line 2 is not UTF-8; save the file as UTF-8"},
      {"[\n{\"name\": \"A\", \"left\": ", "1}]", ":2: expected a number or a string", true},
      {"[\n{\"name\": \"" + std::string(2000, 'n'), "\"}]",
       ":2: the name \"" + std::string(40, 'n') + "…\" is longer than 30 bytes in Windows-1250", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    temp_dir dir;
    const auto original = varied_map().build();
    const auto map = dir.write("m.cmp", original);
    const std::string zones = sparse_zones_file(dir, c.before, c.after);
    const measured_run r = run_measured({"replace", map, zones, c.json ? "--json" : "--"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "navareo-cli: " + zones + c.message + "\n");
    EXPECT_LT(r.max_rss_kib, 256 * 1024);  // the file has 1024 MiB
    EXPECT_EQ(read_bytes(map), original);
  }
}

// More zones than are kept while the file is checked: it is read a second
// time, and every zone arrives.
TEST(replace_command, many_zones_are_read_in_two_passes) {
  temp_dir dir;
  const auto map = dir.write("m.cmp", varied_map().build());
  constexpr std::size_t count = (std::size_t{1} << 17) + 5;
  std::string csv = "name,left,top,width,height,fxt\n";
  csv.reserve(count * 16);
  for (std::size_t k = 0; k < count; ++k) csv += "z," + std::to_string(k % 256) + ",2,3,4,5\n";
  const auto zones = write_text(dir, "z.csv", csv);
  const auto r = run_cli("replace " + quoted(map) + " " + quoted(zones), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  const bytes now = read_bytes(map);
  const std::size_t start = 262280 + 12;
  ASSERT_EQ(now.size(), start + count * record_size);
  const std::vector<std::uint8_t> last(now.end() - record_size, now.end());
  EXPECT_EQ(decode_record(last), (nav_record{static_cast<std::uint8_t>((count - 1) % 256), 2, 3, 4, 5, "z"}));
}

bool has_temp_file(const std::string& folder) {
  for (const auto& name : folder_entries(folder))
    if (name.starts_with(".navareo-save-")) return true;
  return false;
}

// Kills replace at random moments while it rewrites a map: the file is always
// either the old bytes or the new ones, never a mixture or a cut. The kills
// land at random times over the length of a whole run (a little past it now
// and then), and every third one as soon as the temporary file shows. The map is large (4 MiB of
// route data) so that writing it takes a while, yet has few areas so that
// each run reaches the write quickly.
TEST(replace_command, a_killed_replace_leaves_the_old_or_the_new_file) {
  temp_dir dir;
  constexpr int areas = 1000;
  map_builder a, b;
  a.header.route_size = b.header.route_size = 4 << 20;
  for (int i = 0; i < areas; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    std::string a_name = "a", b_name = "b";
    a_name += std::to_string(i);
    b_name += std::to_string(areas - i);
    a.records.push_back({v, v, 1, 1, 0, a_name});
    b.records.push_back({0, v, 2, 2, 1, b_name});
  }
  b.records.pop_back();  // different lengths too
  const bytes a_bytes = a.build(), b_bytes = b.build();
  auto zones_of = [&](const map_builder& m, const char* name) {
    area_table table;
    std::vector<area_row> rows;
    for (const auto& r : m.records)
      rows.push_back({r.name,
                      {std::to_string(r.left), std::to_string(r.top), std::to_string(r.width),
                       std::to_string(r.height), std::to_string(r.fxt)}});
    table.append_rows(std::move(rows));
    return write_text(dir, name, zones_csv(table));
  };
  const std::string zones_a = zones_of(a, "a.csv"), zones_b = zones_of(b, "b.csv");
  const std::string map = dir.write("big.cmp", a_bytes);

  auto start = [&](const std::string& zones) {
    const std::string cli = cli_path();
    const char* argv[] = {cli.c_str(), "replace", map.c_str(), zones.c_str(), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawn(&pid, cli.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    return pid;
  };

  // How long a whole run takes on this machine and build, so that the kills
  // below spread over the run however fast it is.
  const auto run_start = std::chrono::steady_clock::now();
  {
    int status = 0;
    ::waitpid(start(zones_b), &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto whole_run =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - run_start);

  std::mt19937 random(12345);
  std::uniform_int_distribution<std::int64_t> delay_us(0, whole_run.count() * 6 / 5);
  int killed = 0;
  for (int round = 0; round < 30; ++round) {
    const bool holds_a = read_file(map) == a_bytes;
    const pid_t pid = start(holds_a ? zones_b : zones_a);
    int status = 0;
    if (round % 3 == 0) {
      // Every third kill comes as soon as the temporary file shows.
      while (!has_temp_file(dir.path()) && ::waitpid(pid, &status, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    }
    ::kill(pid, SIGKILL);  // harmless when it has already been reaped
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) ++killed;
    const bytes now = read_file(map);
    ASSERT_TRUE(now == a_bytes || now == b_bytes) << "round " << round << ": " << now.size() << " bytes";
    // What a killed run leaves is its own hidden temporary file; replace
    // never deletes files it did not make, so the test clears them.
    for (const auto& name : folder_entries(dir.path()))
      if (name.starts_with(".navareo-save-")) ::unlink(dir.file(name).c_str());
  }
  EXPECT_GT(killed, 0);

  // A run that completes leaves nothing behind.
  const bool holds_a = read_file(map) == a_bytes;
  int status = 0;
  ::waitpid(start(holds_a ? zones_b : zones_a), &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_file(map), holds_a ? b_bytes : a_bytes);
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"a.csv", "b.csv", "big.cmp"}));
}

// Runs replace in a child process that stops at a pause point of the write:
// after `after_bytes` bytes of the new map, or just before its rename when
// there is no count. Returns once the child is there (paused) or has ended.
testing::paused_child start_paused(const std::vector<std::string>& args,
                                   std::optional<std::size_t> after_bytes) {
  return testing::start_paused([&](const testing::stop_here& stop) {
    if (after_bytes)
      injected_io_faults().after_write = [stop, n = *after_bytes](std::size_t written) {
        if (written >= n) stop();
      };
    else
      injected_io_faults().before_rename = stop;
    return run_replace(args);
  });
}

// Kills replace in the middle of writing the new map, every run at a known
// point: the file is always the old bytes or the new ones, and a temporary
// file left by a kill just before the rename goes with the next run.
TEST(replace_command, kills_in_the_middle_of_the_write_leave_the_old_or_the_new_file) {
  temp_dir dir;
  map_builder a, b;
  a.header.route_size = b.header.route_size = 4 << 20;  // the write takes several pieces
  a.records = {{1, 1, 1, 1, 1, "a"}};
  b.records = {{2, 2, 2, 2, 2, "b"}, {3, 3, 3, 3, 3, "c"}};
  const bytes a_bytes = a.build(), b_bytes = b.build();
  const std::string zones_a = write_text(dir, "a.csv", "name,left,top,width,height,fxt\na,1,1,1,1,1\n");
  const std::string zones_b =
      write_text(dir, "b.csv", "name,left,top,width,height,fxt\nb,2,2,2,2,2\nc,3,3,3,3,3\n");
  const std::string map = dir.write("big.cmp", a_bytes);

  std::mt19937 random(2026);
  int killed_mid_write = 0;
  int torn = 0;
  int stale_left = 0;
  for (int round = 0; round < 130; ++round) {
    const bool holds_a = read_file(map) == a_bytes;
    const std::size_t total = holds_a ? b_bytes.size() : a_bytes.size();
    // Every tenth run stops at the rename, the others after 1 to 3 MiB of
    // the 4 MiB and more.
    std::optional<std::size_t> at;
    if (round % 10 != 9) at = std::uniform_int_distribution<std::size_t>(1, 3)(random) << 20;
    const testing::paused_child run = start_paused({map, holds_a ? zones_b : zones_a}, at);
    const int status = testing::kill_and_reap(run.pid);
    const bytes now = read_file(map);
    if (now != a_bytes && now != b_bytes) ++torn;
    if (run.paused && WIFSIGNALED(status) && at && *at < total) ++killed_mid_write;
    if (!at && has_temp_file(dir.path())) ++stale_left;
  }
  ::testing::Test::RecordProperty("killed_mid_write", killed_mid_write);
  std::cout << "killed in the middle of the write: " << killed_mid_write << ", torn files: " << torn
            << ", temporary files left at the rename: " << stale_left << "\n";
  EXPECT_GE(killed_mid_write, 100);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(stale_left, 13);  // each was there after its kill...

  // ...and the next run removes what the last one left.
  const bool holds_a = read_file(map) == a_bytes;
  int status = 0;
  const testing::paused_child done = start_paused({map, holds_a ? zones_b : zones_a}, std::size_t{1} << 40);
  ::waitpid(done.pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_file(map), holds_a ? b_bytes : a_bytes);
  EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"a.csv", "b.csv", "big.cmp"}));
}

}  // namespace
}  // namespace navareo
