// Saves into a map file itself, killed at many moments: the next open, by
// navareo-cli or by the window, sees exactly the old zones or exactly the new
// ones, and no journal stays behind.
#include <fcntl.h>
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
#include "base/file_io.h"
#include "base/save_journal.h"
#include "format/cmp_format.h"
#include "map_builder.h"
#include "mapfile/save_cmp.h"
#include "support/cli_runner.h"
#include "zonetext/zones_text.h"

extern char** environ;

namespace navareo {
namespace {

using testing::editor_fixture;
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

// One map, hard-linked so that saves write into it, and the navareo-cli zones
// that reads it after a kill, running while the other map has its turn.
struct lane {
  std::string map;
  bool holds_a = true;
  const std::string* old_zones = nullptr;  // what the map held before the killed save
  pid_t zones = -1;
  std::string out, err;  // where that run writes
};

pid_t start_zones(const lane& l) {
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, l.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, l.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  const std::string cli = testing::cli_path();
  const char* argv[] = {cli.c_str(), "zones", l.map.c_str(), nullptr};
  pid_t pid = 0;
  EXPECT_EQ(::posix_spawn(&pid, cli.c_str(), &actions, nullptr, const_cast<char**>(argv), environ), 0);
  ::posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string text_of(const std::string& path) {
  const byte_buffer b = read_file(path);  // in one piece: the files are large
  return std::string(b.begin(), b.end());
}

// A journal beside the map or in the scratch folder.
bool has_journal(const std::string& scratch, const std::string& map) {
  struct stat st {};
  if (::stat(map.c_str(), &st) != 0) return false;
  const std::string journal = journal_path(scratch, st.st_dev, st.st_ino);
  return ::access(journal.c_str(), F_OK) == 0 || ::access(journal_beside(map).c_str(), F_OK) == 0;
}

TEST(editor_interrupted_save, a_killed_save_of_a_million_areas_is_seen_whole_by_the_next_open) {
  editor_fixture f;
  TEditor& w = *f.window;
  // Old and new zones of different lengths and contents.
  const map_builder a = million_areas("a", 1000000, 0);
  const map_builder b = million_areas("b", 1000001, 3);
  const bytes a_bytes = a.build(), b_bytes = b.build();
  const auto start = static_cast<std::ptrdiff_t>(nav_start(a.header));
  const std::string a_nav = f.dir.write("a.nav", bytes(a_bytes.begin() + start, a_bytes.end()));
  const std::string b_nav = f.dir.write("b.nav", bytes(b_bytes.begin() + start, b_bytes.end()));
  ASSERT_EQ(::mkdir(f.dir.file("maps").c_str(), 0755), 0);
  const std::string b_map = f.dir.write("maps/b.cmp", b_bytes);
  const std::string b_zones = run_cli("zones " + shell_quoted(b_map), f.dir).out;
  ::unlink(b_map.c_str());
  std::vector<lane> lanes(2);
  for (std::size_t k = 0; k < lanes.size(); ++k) {
    const std::string name = "maps/map" + std::to_string(k);
    lanes[k].map = f.dir.write(name + ".cmp", a_bytes);
    ASSERT_EQ(::link(lanes[k].map.c_str(), f.dir.file(name + "-twin.cmp").c_str()), 0);
    lanes[k].out = f.dir.file("zones" + std::to_string(k) + ".out");
    lanes[k].err = f.dir.file("zones" + std::to_string(k) + ".err");
  }
  const std::string a_zones = run_cli("zones " + shell_quoted(lanes[0].map), f.dir).out;
  ASSERT_NE(a_zones, b_zones);

  int killed = 0, undone = 0, window_opens = 0;
  // Checks what the lane's navareo-cli zones saw.
  auto finish = [&](lane& l) {
    if (l.zones < 0) return;
    int status = 0;
    ::waitpid(l.zones, &status, 0);
    l.zones = -1;
    const std::string out = text_of(l.out), err = text_of(l.err);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
    ASSERT_TRUE(out == a_zones || out == b_zones) << out.size() << " bytes";
    if (!err.empty()) {
      EXPECT_EQ(err, interrupted_save_undone_text(l.map) + "\n");
      EXPECT_EQ(out, *l.old_zones);
      ++undone;
    }
    EXPECT_FALSE(has_journal(f.scratch(), l.map));
    l.holds_a = out == a_zones;
  };

  // Kills after pieces of the journal's write and of the file's, and at each
  // step between them; pieces are 512 KiB, and both writes take about 70.
  std::vector<std::string> stops;
  for (int piece = 1; piece <= 140; piece += 2) stops.push_back("piece:" + std::to_string(piece));
  for (int k = 0; k < 7; ++k)
    for (const char* step :
         {journal_step::journal_written, journal_step::journal_flushed, journal_step::file_written,
          journal_step::file_flushed, journal_step::journal_removed})
      stops.push_back(std::string("step:") + step);

  const auto began = std::chrono::steady_clock::now();
  for (std::size_t round = 0; round < stops.size(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round) + ", " + stops[round]);
    // The two maps take turns, so that one's navareo-cli runs while the
    // other's save is killed.
    lane& l = lanes[round % 2];
    finish(l);
    if (!kill_save_at(l.map, l.holds_a ? b_nav : a_nav, stops[round])) {
      l.holds_a = !l.holds_a;  // the save ended first
      continue;
    }
    ++killed;
    l.old_zones = l.holds_a ? &a_zones : &b_zones;
    if (round % 10 == 0) {
      // The window's Open is the next open here.
      ++window_opens;
      f.dialogs.messages.clear();
      ASSERT_TRUE(w.open_map(l.map));
      const std::string seen = zones_csv(w.table());
      ASSERT_TRUE(seen == a_zones || seen == b_zones);
      for (const shown_message& m : f.dialogs.messages) {
        EXPECT_EQ(m, (shown_message{interrupted_save_undone_text(l.map), false}));
        EXPECT_EQ(seen, *l.old_zones);
        ++undone;
      }
      EXPECT_FALSE(has_journal(f.scratch(), l.map));
    }
    l.zones = start_zones(l);
  }
  for (lane& l : lanes) finish(l);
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
