// Saves into a map file itself, killed at many moments: the next open, by
// navareo-cli or by the window, sees exactly the old zones or exactly the new
// ones, and no journal stays behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "app/editor_fixture.h"
#include "base/save_journal.h"
#include "cli/cli_output.h"
#include "map_builder.h"
#include "mapfile/cmp_format.h"
#include "mapfile/save_cmp.h"
#include "support/cli_runner.h"

extern char** environ;

namespace navareo {
namespace {

using testing::editor_fixture;
using testing::folder_entries;
using testing::map_builder;
using testing::run_cli;
using testing::shell_quoted;
using testing::shown_message;
using bytes = std::vector<std::uint8_t>;

map_builder million_areas(const char* prefix, int count, int shift) {
  map_builder m;
  m.header.route_size = 4096;
  m.records.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto v = static_cast<std::uint8_t>(i + shift);
    m.records.push_back({v, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(1 + shift),
                         static_cast<std::uint8_t>(i % 5), static_cast<std::uint8_t>(shift),
                         prefix + std::to_string(i)});
  }
  return m;
}

// Runs interrupted_save_child on the map and kills it where it stopped.
// True when it got there before the save ended.
bool kill_save_at(const std::string& map, const std::string& nav_data, const std::string& stop) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  ::posix_spawn_file_actions_addclose(&actions, fds[0]);
  const std::string child = NAVAREO_SAVE_CHILD;
  const char* argv[] = {child.c_str(), map.c_str(), nav_data.c_str(), stop.c_str(), nullptr};
  pid_t pid = 0;
  EXPECT_EQ(::posix_spawn(&pid, child.c_str(), &actions, nullptr, const_cast<char**>(argv), environ), 0);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  char c = 0;
  const bool paused = ::read(fds[0], &c, 1) == 1;
  ::close(fds[0]);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return paused;
}

TEST(editor_interrupted_save, a_killed_save_of_a_million_areas_is_seen_whole_by_the_next_open) {
  editor_fixture f;
  TEditor& w = *f.window;
  // Old and new zones of different lengths and contents.
  const map_builder a = million_areas("a", 1000000, 0);
  const map_builder b = million_areas("b", 1000001, 3);
  const bytes a_bytes = a.build(), b_bytes = b.build();
  const auto start = static_cast<std::size_t>(nav_start(a.header));
  const std::string a_nav =
      f.dir.write("a.nav", bytes(a_bytes.begin() + static_cast<std::ptrdiff_t>(start), a_bytes.end()));
  const std::string b_nav =
      f.dir.write("b.nav", bytes(b_bytes.begin() + static_cast<std::ptrdiff_t>(start), b_bytes.end()));
  ASSERT_EQ(::mkdir(f.dir.file("maps").c_str(), 0755), 0);
  const std::string map = f.dir.write("maps/map.cmp", b_bytes);
  const std::string zones = "zones " + shell_quoted(map);
  const std::string b_zones = run_cli(zones, f.dir).out;
  testing::write_bytes(map, a_bytes);
  const std::string a_zones = run_cli(zones, f.dir).out;
  ASSERT_NE(a_zones, b_zones);
  ASSERT_EQ(::link(map.c_str(), f.dir.file("maps/twin.cmp").c_str()), 0);  // so the save writes in place

  // Kills after pieces of the journal's write and of the file's, and at each
  // step between them; pieces are 512 KiB, and both writes take about 70.
  std::vector<std::string> stops;
  for (int piece = 1; piece <= 140; piece += 2) stops.push_back("piece:" + std::to_string(piece));
  for (int k = 0; k < 7; ++k)
    for (const char* step :
         {journal_step::journal_written, journal_step::journal_flushed, journal_step::file_written,
          journal_step::file_flushed, journal_step::journal_removed})
      stops.push_back(std::string("step:") + step);

  const std::string notice = interrupted_save_undone_text(map) + "\n";
  bool holds_a = true;
  int killed = 0, undone = 0, window_opens = 0;
  const auto began = std::chrono::steady_clock::now();
  for (std::size_t round = 0; round < stops.size(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + ", " + stops[round]);
    if (!kill_save_at(map, holds_a ? b_nav : a_nav, stops[round])) {
      holds_a = !holds_a;  // the save ended first
      continue;
    }
    ++killed;
    const std::string& old_zones = holds_a ? a_zones : b_zones;
    bool told = false;
    if (round % 10 == 0) {
      // The window's Open, before navareo-cli sees the file.
      ++window_opens;
      f.dialogs.messages.clear();
      ASSERT_TRUE(w.open_map(map));
      const std::string seen = zones_csv(w.table());
      ASSERT_TRUE(seen == a_zones || seen == b_zones);
      for (const shown_message& m : f.dialogs.messages) {
        EXPECT_EQ(m, (shown_message{interrupted_save_undone_text(map), false}));
        told = true;
      }
      EXPECT_EQ(folder_entries(f.scratch()), std::vector<std::string>{navdata_done_file});
    }
    const auto r = run_cli(zones, f.dir);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(r.out == a_zones || r.out == b_zones) << r.out.size() << " bytes";
    if (!r.err.empty()) {
      EXPECT_EQ(r.err, notice);
      told = true;
    }
    if (told) {
      ++undone;
      EXPECT_EQ(r.out, old_zones);
    }
    EXPECT_EQ(folder_entries(f.scratch()), std::vector<std::string>{navdata_done_file});
    holds_a = r.out == a_zones;
  }
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count();
  std::cout << "killed " << killed << " saves, " << undone << " undone, " << window_opens
            << " seen by the window, in " << seconds << " s\n";
  EXPECT_GE(killed, 100);
  EXPECT_GE(window_opens, 10);
  EXPECT_GT(undone, 50);
}

}  // namespace
}  // namespace navareo
