/*
 * Checks that the render program is looked up from the path given for navareo-cli itself, and that
 * nothing runs when that path is missing or has no folder. Small shell scripts take the program's
 * place, and each would create a mark file if executed. The lookup checks compare the returned
 * path or the error text, while the last test forks a child that tries a real launch and then
 * looks for the mark.
 */
#include "cli/render_launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/file_io.h"
#include "support/temp_dir.h"

namespace navareo {
namespace {

using testing::temp_dir;

// A shell script that leaves a mark when it runs.
void write_program(const std::string& path, const std::string& mark) {
  const std::string script = "#!/bin/sh\n: > '" + mark + "'\n";
  // The path needs a slash: without one, rfind gives npos and the whole path would be created as a
  // folder.
  std::filesystem::create_directories(path.substr(0, path.rfind('/')));
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(script.c_str(), f);
  std::fclose(f);
  ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
}

std::string message_of(const std::optional<std::string>& self) {
  try {
    render_program(self);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "found";
}

TEST(render_launcher, finds_the_program_only_in_fixed_places_beside_itself) {
  temp_dir dir;
  const std::string bin = dir.file("bin"), libexec = dir.file("libexec");
  std::filesystem::create_directories(bin);
  // This comes before any program is written, so both places are still empty.
  EXPECT_EQ(message_of(bin + "/navareo-cli"), "render is not available (navareo-render is not installed)");
  write_program(libexec + "/navareo/navareo-render", dir.file("ran"));
  // The installed layout: bin/navareo-cli and libexec/navareo/navareo-render.
  const std::string installed = render_program(bin + "/navareo-cli");
  EXPECT_TRUE(file_exists(installed));
  // The slash is part of the comparison, so a sibling folder whose name merely starts with "bin"
  // would not pass.
  EXPECT_EQ(installed.substr(0, bin.size() + 1), bin + "/");
  // The build tree: both in one folder, which comes first.
  write_program(bin + "/navareo-render", dir.file("ran"));
  EXPECT_EQ(render_program(bin + "/navareo-cli"), bin + "/navareo-render");
}

// Without its own location, render runs nothing: not a navareo-render in the
// current folder, not one on PATH.
TEST(render_launcher, an_unknown_location_runs_nothing) {
  temp_dir dir;
  const std::string mark = dir.file("ran");
  write_program(dir.file("here/navareo-render"), mark);
  const std::string expected =
      "render cannot find navareo-render: the location of navareo-cli is unknown (/proc/self/exe cannot be "
      "read)";
  EXPECT_EQ(message_of(std::nullopt), expected);
  // A bare name has no folder to search from, so it counts as unknown too.
  EXPECT_EQ(message_of(std::string("navareo-cli")), expected);
  // The child keeps the changed folder and PATH out of the test process; status 9 tells a failed
  // chdir from the expected 1.
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.file("here").c_str()) != 0) ::_exit(9);
    ::setenv("PATH", dir.file("here").c_str(), 1);
    ::_exit(exec_render({"m.cmp", "-o", "m.png"}, std::nullopt));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  // Had the script run, the status would be 0.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_FALSE(file_exists(mark));
}

}  // namespace
}  // namespace navareo
