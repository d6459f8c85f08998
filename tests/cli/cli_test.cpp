#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "map_builder.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace {

using navareo::testing::map_builder;
using navareo::testing::run_cli;
using navareo::testing::temp_dir;

TEST(navareo_cli, report_prints_the_file_info_lines) {
  temp_dir dir;
  map_builder m;
  m.records = {{1, 2, 3, 4, 5, "A"}};
  m.trailer = navareo::testing::signature("sig");
  const auto path = dir.write("m.cmp", m.build());
  const auto r = run_cli("report '" + path + "'", dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            " \n \n \nm.cmp\nfile format version (must be 331) : 331\nstyle file : 1\nsample number : 0\n"
            "size of route data : 0\nsize of object data : 0\nsize of colmuns data : 0\n"
            "size of block colmuns data 0\nsize of navigation data : 35\ntrash after end : 60 bytes\n\n"
            "junction 25 signature : sig\n");
  EXPECT_EQ(r.err, "");
}

TEST(navareo_cli, report_of_a_failing_load_prints_what_it_has_and_exits_1) {
  temp_dir dir;
  map_builder m;
  m.header.version = 330;
  m.records = {{1, 2, 3, 4, 5, "A"}};
  auto bytes = m.build();
  bytes.resize(bytes.size() - 10);
  const auto path = dir.write("m.cmp", bytes);
  const auto r = run_cli("report '" + path + "'", dir);
  EXPECT_EQ(r.status, 1);
  // The lines it got to, never a negative amount of trash, then the reason.
  EXPECT_TRUE(r.out.ends_with("size of navigation data : 35\n")) << r.out;
  EXPECT_EQ(r.err,
            "Warning ! map format vrsion is not 331 !!!\n\npress ok to continue loading ...\n"
            "navareo-cli: its navigation data (35 bytes at offset 262280) does not fit in the file (262305 "
            "bytes)\n");
}

// A map file with a huge sparse stretch after its navigation data: report
// reads only the header it shows, so the file's size does not matter.
TEST(navareo_cli, report_of_a_huge_sparse_file_reads_only_its_header) {
  temp_dir dir;
  map_builder m;
  m.records = {{1, 2, 3, 4, 5, "A"}};
  const auto path = dir.write("huge.cmp", m.build());
  const std::int64_t size = std::int64_t{2} << 40;  // 2 TiB, more than any allocation may take
  ASSERT_EQ(::truncate(path.c_str(), size), 0);
  const auto r = run_cli("report '" + path + "'", dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.ends_with("trash after end : " + std::to_string(size - 262280 - 35) + " bytes\n"))
      << r.out;
}

// Output that cannot be written is a failure, never a silent success: a full
// disk and a closed standard output alike.
TEST(navareo_cli, output_that_cannot_be_written_fails) {
  temp_dir dir;
  map_builder m;
  m.records = {{1, 2, 3, 4, 5, "A"}};
  const auto path = dir.write("m.cmp", m.build());
  for (const std::string& command : {"report '" + path + "'", std::string("--help"), std::string("--version"),
                                     std::string("zones --help")}) {
    for (const char* output : {">/dev/full", ">&-"}) {
      SCOPED_TRACE(command + " " + output);
      const auto r = run_cli(command + " " + output, dir);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "navareo-cli: Stream write error\n");
    }
  }
}

// A thumbnailer runs without a session: render writes its names and says
// nothing about the runtime folder it does not use.
TEST(navareo_cli, render_with_names_is_quiet_without_a_runtime_folder) {
  temp_dir dir;
  map_builder m;
  m.records = {{1, 2, 30, 40, 5, "Park"}};
  const auto path = dir.write("m.cmp", m.build());
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept = runtime ? runtime : "";
  ::unsetenv("XDG_RUNTIME_DIR");
  const auto r = run_cli("render --names -o '" + dir.file("m.png") + "' '" + path + "'", dir);
  if (runtime) ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
}

TEST(navareo_cli, zones_as_csv_and_json) {
  temp_dir dir;
  map_builder m;
  m.records = {{10, 20, 30, 5, 7, "Park, \"Old\""},
               {0, 0, 255, 255, 1,
                "\x8A"
                "koda"}};
  const auto path = dir.write("m.cmp", m.build());
  auto r = run_cli("zones '" + path + "'", dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.out,
      "name,left,top,width,height,fxt\r\n\"Park, \"\"Old\"\"\",10,20,30,5,7\r\nŠkoda,0,0,255,255,1\r\n");
  r = run_cli("zones --json '" + path + "'", dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.out,
      "[\n  {\"name\": \"Park, \\\"Old\\\"\", \"left\": 10, \"top\": 20, \"width\": 30, \"height\": 5, "
      "\"fxt\": 7},\n"
      "  {\"name\": \"Škoda\", \"left\": 0, \"top\": 0, \"width\": 255, \"height\": 255, \"fxt\": 1}\n]\n");
}

// What navareo-cli writes to a terminal: run with its standard output on a
// pseudo-terminal that passes the bytes as they are.
std::string on_a_terminal(const std::vector<std::string>& args) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  EXPECT_EQ(::grantpt(master), 0);
  EXPECT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  EXPECT_GE(slave, 0);
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  const std::string cli = navareo::testing::cli_path();
  std::vector<char*> argv = {const_cast<char*>(cli.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(slave, STDOUT_FILENO);
    ::execv(cli.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(slave);
  std::string out;
  char buffer[4096];
  // The terminal ends with an error once the program has closed its side.
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return out;
}

TEST(navareo_cli, zones_escapes_control_characters_on_a_terminal_and_nowhere_else) {
  temp_dir dir;
  map_builder m;
  m.records = {{1, 2, 3, 4, 5, "Two\r\nlines\x1b[2J"}, {6, 7, 8, 9, 10, "Plain"}};
  const auto path = dir.write("m.cmp", m.build());
  EXPECT_EQ(on_a_terminal({"zones", path}),
            "name,left,top,width,height,fxt\r\nTwo\\x0D\\x0Alines\\x1B[2J,1,2,3,4,5\r\nPlain,6,7,8,9,10\r\n");
  // To a file or a pipe, and as JSON, the bytes are those of the map.
  EXPECT_EQ(run_cli("zones '" + path + "'", dir).out,
            "name,left,top,width,height,fxt\r\n\"Two\r\nlines\x1b[2J\",1,2,3,4,5\r\nPlain,6,7,8,9,10\r\n");
  EXPECT_EQ(on_a_terminal({"zones", "--json", path}), run_cli("zones --json '" + path + "'", dir).out);
}

TEST(navareo_cli, usage_errors_exit_2_and_missing_files_exit_1) {
  temp_dir dir;
  EXPECT_EQ(run_cli("", dir).status, 2);
  EXPECT_EQ(run_cli("frobnicate x", dir).status, 2);
  EXPECT_EQ(run_cli("zones", dir).status, 2);
  EXPECT_EQ(run_cli("--help", dir).status, 0);
  EXPECT_EQ(run_cli("--version", dir).status, 0);
  const auto r = run_cli("zones '" + dir.file("none.cmp") + "'", dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "navareo-cli: Cannot open file " + dir.file("none.cmp") + "\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace

namespace {

// zones reads the file without building the table: it must fail and warn
// exactly where a load does.
TEST(navareo_cli, zones_fails_and_warns_where_loading_does) {
  struct zones_case {
    const char* what;
    std::int32_t version;
    std::int32_t route_size;
    std::int32_t cut;  // bytes removed from the end
    int status;
    std::string out;
    std::string err;
  };
  const std::string warning =
      "Warning ! map format vrsion is not 331 !!!\n\npress ok to continue loading ...\n";
  const zones_case cases[] = {
      {"good", 331, 0, 0, 0, "name,left,top,width,height,fxt\r\nA,1,2,3,4,5\r\n", ""},
      {"old version", 330, 0, 0, 0, "name,left,top,width,height,fxt\r\nA,1,2,3,4,5\r\n", warning},
      {"records past the end", 331, 0, 10, 1, "",
       "navareo-cli: its navigation data (35 bytes at offset 262280) does not fit in the file (262305 "
       "bytes)\n"},
      {"nav_start past the end", 331, 1000000, 0, 1, "",
       "navareo-cli: its navigation data (35 bytes at offset 1262280) does not fit in the file (262315 "
       "bytes)\n"},
      {"shorter than the header", 331, 0, 262280 + 35 - 20, 1, "",
       "navareo-cli: the file is shorter than the 28 bytes of a map file's header\n"},
  };
  for (const auto& c : cases) {
    temp_dir dir;
    map_builder m;
    m.records = {{1, 2, 3, 4, 5, "A"}};
    auto bytes = m.build();
    navareo::write_i32le(bytes, 0, c.version);
    navareo::write_i32le(bytes, 8, c.route_size);
    bytes.resize(bytes.size() - static_cast<std::size_t>(c.cut));
    const auto r = run_cli("zones " + navareo::testing::shell_quoted(dir.write("m.cmp", bytes)), dir);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

}  // namespace
