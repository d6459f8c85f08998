/*
 * Runs the command line tool through popen and gathers its output, error text and exit status in
 * one result. Standard output arrives through the pipe; standard error goes to a file in the
 * test's folder, which is read once the process has ended and then deleted.
 */
#include "support/cli_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace navareo::testing {

std::string cli_path() { return std::string(NAVAREO_BINARY_DIR) + "/src/cli/navareo-cli"; }

std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // A single quote cannot stand inside single quotes, so it closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

cli_result run_cli(const std::string& args, const temp_dir& dir) {
  const std::string err_file = dir.file("stderr.txt");
  const std::string cmd = cli_path() + " " + args + " 2>" + shell_quoted(err_file);
  cli_result r{};
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int raw = ::pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const auto e = read_bytes(err_file);
  r.err.assign(e.begin(), e.end());
  ::unlink(err_file.c_str());
  return r;
}

}  // namespace navareo::testing
