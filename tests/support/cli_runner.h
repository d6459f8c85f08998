// Runs the built navareo-cli the way a user's shell would, for the tests of
// its commands.
#pragma once

#include <string>

#include "support/temp_dir.h"

namespace navareo::testing {

struct cli_result {
  int status;  // exit status, -1 when it did not exit normally
  std::string out;
  std::string err;
};

std::string cli_path();
std::string shell_quoted(const std::string& text);
// args is already shell-quoted; standard error goes through a file in dir.
cli_result run_cli(const std::string& args, const temp_dir& dir);

}  // namespace navareo::testing
