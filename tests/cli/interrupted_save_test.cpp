// Every command of navareo-cli undoes an interrupted save of the map it is
// given before reading it, and says so; it refuses a map whose interrupted
// save cannot be undone.
#include "cli/interrupted_save.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/save_journal.h"
#include "map_builder.h"
#include "support/cli_runner.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace navareo {
namespace {

using testing::folder_entries;
using testing::map_builder;
using testing::read_bytes;
using testing::run_cli;
using testing::shell_quoted;
using testing::temp_dir;
using bytes = std::vector<std::uint8_t>;

// A map with a second name (so that saves write into it) and the scratch
// folder that navareo-cli runs with, and a save of it killed half-way.
struct interrupted_map {
  temp_dir dir;
  std::string scratch = dir.file("cache/navareo");
  std::string map = dir.file("map.cmp");
  bytes old_bytes;

  interrupted_map() {
    ::setenv("XDG_CACHE_HOME", dir.file("cache").c_str(), 1);
    map_builder m;
    m.records = {{1, 2, 3, 4, 5, "Old"}, {6, 7, 8, 9, 10, "Older"}};
    old_bytes = m.build();
    testing::write_bytes(map, old_bytes);
    EXPECT_EQ(::link(map.c_str(), dir.file("twin.cmp").c_str()), 0);
    m.records = {{9, 9, 9, 9, 9, "New"}};
    const bytes new_bytes = m.build();
    // Killed once the new bytes are written and before they are flushed.
    const pid_t pid = ::fork();
    if (pid == 0) {
      injected_io_faults().at_step = [](const char* step) {
        if (std::string(step) == journal_step::file_written) ::raise(SIGKILL);
      };
      replace_file_atomically(map, new_bytes);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_NE(read_bytes(map), old_bytes);
    EXPECT_EQ(::access(journal().c_str(), F_OK), 0);
  }
  // Beside the map: its folder can take it.
  std::string journal() const { return journal_beside(map); }
  bool journal_stays() const { return ::access(journal().c_str(), F_OK) == 0; }
  ~interrupted_map() { ::unsetenv("XDG_CACHE_HOME"); }
};

TEST(interrupted_save, every_command_undoes_it_first_and_says_so) {
  struct command_case {
    std::string command;
    std::string after_map;  // the arguments after the map, made from the test's folder
  };
  const std::string csv = "name,left,top,width,height,fxt\r\nOld,1,2,3,4,5\r\nOlder,6,7,8,9,10\r\n";
  const std::vector<command_case> cases = {{"report", ""},          {"zones", ""}, {"zones", "--json"},
                                           {"check", ""},           {"fxt", ""},   {"render", "-o OUT.png"},
                                           {"replace", "ZONES.csv"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.after_map);
    interrupted_map m;
    std::string args = c.command + " " + shell_quoted(m.map) + " ";
    if (c.command == "render") args += "-o " + shell_quoted(m.dir.file("out.png"));
    if (c.command == "replace") args += shell_quoted(m.dir.write("zones.csv", bytes(csv.begin(), csv.end())));
    if (c.command == "zones") args += c.after_map;
    const auto r = run_cli(args, m.dir);
    EXPECT_EQ(r.err, interrupted_save_undone_text(m.map) + "\n");
    EXPECT_NE(r.status, 1);
    if (c.command == "zones" && c.after_map.empty()) {
      EXPECT_EQ(r.out, csv);
    }
    EXPECT_EQ(read_bytes(m.map), m.old_bytes);
    EXPECT_FALSE(m.journal_stays());
  }
}

TEST(interrupted_save, a_map_whose_save_cannot_be_undone_is_not_read) {
  interrupted_map m;
  const bytes torn = read_bytes(m.map);
  const std::string journal = m.journal();
  ASSERT_EQ(::chmod(m.map.c_str(), 0444), 0);
  for (const char* command : {"zones", "report"}) {
    SCOPED_TRACE(command);
    const auto r = run_cli(std::string(command) + " " + shell_quoted(m.map), m.dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "navareo-cli: Cannot open file " + m.map +
                         ": an interrupted save of it has to be undone, and the file cannot be written (it "
                         "is read-only); its journal " +
                         journal + " stays for the next open\n");
    EXPECT_EQ(read_bytes(m.map), torn);
    EXPECT_TRUE(m.journal_stays());
  }
  ASSERT_EQ(::chmod(m.map.c_str(), 0644), 0);
  const auto r = run_cli("report " + shell_quoted(m.map), m.dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, interrupted_save_undone_text(m.map) + "\n");
  EXPECT_EQ(read_bytes(m.map), m.old_bytes);
}

// A map put back with cp after the save was killed (cp writes into the file
// itself) is read as put back; the journal is kept aside, and said so once.
TEST(interrupted_save, a_map_put_back_with_cp_is_left_as_put_back) {
  interrupted_map m;
  map_builder older;
  older.records = {{1, 2, 3, 4, 5, "Oldest"}};
  const std::string backup = m.dir.write("backup.cmp", older.build());
  ASSERT_EQ(std::system(("cp " + shell_quoted(backup) + " " + shell_quoted(m.map)).c_str()), 0);
  auto r = run_cli("zones " + shell_quoted(m.map), m.dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "name,left,top,width,height,fxt\r\nOldest,1,2,3,4,5\r\n");
  std::string kept;
  for (const auto& name : folder_entries(m.dir.path()))
    if (name.starts_with(".map.cmp.navareo-journal.kept-")) kept = m.dir.file(name);
  ASSERT_NE(kept, "");
  EXPECT_EQ(r.err, journal_no_longer_matches_text(m.map, kept) + "\n");
  EXPECT_EQ(read_bytes(m.map), older.build());
  r = run_cli("zones " + shell_quoted(m.map), m.dir);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_bytes(m.map), older.build());
}

// A map that others save too, in a folder only its owner can write: the save
// of another user goes into the file itself and says where its journal is.
TEST(interrupted_save, a_save_whose_journal_others_cannot_see_says_so) {
  temp_dir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.file("shared").c_str(), 0755), 0);
  map_builder m;
  m.records = {{1, 2, 3, 4, 5, "Old"}};
  const std::string map = dir.write("shared/town.cmp", m.build());
  ASSERT_EQ(::chmod(map.c_str(), 0666), 0);
  const std::string csv = "name,left,top,width,height,fxt\nNew,9,9,9,9,9\n";
  const std::string zones = dir.write("zones.csv", bytes(csv.begin(), csv.end()));
  ASSERT_EQ(::chmod(zones.c_str(), 0644), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    testing::become_user(testing::other_uid, dir.file("cache"));
    ::dup2(fds[1], STDERR_FILENO);
    const std::string cli = testing::cli_path();
    ::execl(cli.c_str(), cli.c_str(), "replace", map.c_str(), zones.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string err;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    err.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
  EXPECT_EQ(err, "navareo-cli: " + journal_in_scratch_text(map) + "\n");
  EXPECT_EQ(run_cli("zones " + shell_quoted(map), dir).out,
            "name,left,top,width,height,fxt\r\nNew,9,9,9,9,9\r\n");
}

}  // namespace
}  // namespace navareo
