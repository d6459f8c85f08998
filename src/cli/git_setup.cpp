/*
 * Prepares a git repository for map files by running git as a child process and editing its
 * .gitattributes. run_git_setup asks git for the top folder and finds this program's path, then
 * adds the attributes line and sets three config keys. Each of these steps looks at what is there
 * and writes only when it differs. A step that throws ends the run but leaves the earlier ones
 * done, and a new run passes over those.
 */
#include "cli/git_setup.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "base/file_io.h"
#include "cli/command_line.h"
#include "cli/render_launcher.h"

// POSIX leaves this declaration to the program; run_git passes it on so that git gets the caller's
// environment.
extern char** environ;

namespace navareo {
namespace {

struct git_result {
  // Stays -1 when git did not exit by itself, for example when a signal ended it, so callers
  // compare with 0.
  int status = -1;
  std::string out;
};

// Runs git with these arguments, each passed as it is: no shell sees them.
// A question's answer is all that counts: its complaints are not shown.
git_result run_git(const std::vector<std::string>& args, bool question = false) {
  int out[2];
  // Close-on-exec keeps both pipe ends out of git, except for the duplicate made as its standard
  // output, which does not inherit the flag.
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("cannot run git");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (question) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> command = {"git"};
  command.insert(command.end(), args.begin(), args.end());
  // The pointers lead into the strings of command, which must stay unchanged until the spawn is
  // done.
  std::vector<char*> argv;
  for (std::string& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int failed = ::posix_spawnp(&pid, "git", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // The parent's write end had to be closed before this: while it is open, read never sees the end
  // of the output and the loop would hang.
  git_result r;
  if (failed == 0) {
    char buf[4096];
    ssize_t n = 0;
    // Everything is read before waitpid, since git would block on a full pipe while this process
    // waited for it to exit.
    while ((n = ::read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) r.out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  // posix_spawnp returns its error number instead of setting errno. The throw waits until both
  // pipe ends are closed.
  if (failed != 0) throw std::runtime_error("cannot run git: " + std::string(std::strerror(failed)));
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// The text as one word for the shell that git runs a diff or merge command
// through.
std::string shell_word(const std::string& text) {
  // A single quote cannot stand inside single quotes, so each one closes the word, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string without_line_end(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Sets a key of the repository's own config unless it holds the value already.
void set_config(const std::string& top, const std::string& key, const std::string& value) {
  // An unset key makes git exit with a nonzero status, which leads to setting it. With --local, a
  // value from the user's global config does not count.
  const git_result now = run_git({"-C", top, "config", "--local", "--get", key}, true);
  if (now.status == 0 && without_line_end(now.out) == value) {
    std::cout << key << " is already " << value << '\n';
    return;
  }
  if (run_git({"-C", top, "config", "--local", key, value}).status != 0)
    throw std::runtime_error("git config could not set " + key);
  std::cout << "set " << key << " to " << value << '\n';
}

// Adds the attributes line to the top-level .gitattributes unless a line
// already says exactly that.
void add_attributes(const std::string& top) {
  const std::string path = top + "/.gitattributes";
  std::string text;
  if (file_exists(path)) {
    const byte_buffer bytes = read_file(path);
    text.assign(bytes.begin(), bytes.end());
  }
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    if (without_line_end(text.substr(from, end - from)) == git_attributes_line) {
      std::cout << path << " already holds " << git_attributes_line << '\n';
      return;
    }
    // For a last line without a newline, end is text.size(), so this goes one past it and the loop
    // stops.
    from = end + 1;
  }
  // Without this, an unfinished last line and the new one would run together into a single line.
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += std::string(git_attributes_line) + "\n";
  write_new_file(path, byte_buffer(text.begin(), text.end()));
  std::cout << "added " << git_attributes_line << " to " << path << '\n';
}

}  // namespace

int run_git_setup(const std::vector<std::string>& args) {
  // DIR may be left out.
  const char* const count_error = "git-setup takes at most one DIR";
  // A trial parse that allows no positional argument; it also succeeds for --help. "sub" fails it
  // and passes the next parse as DIR, while "a b" fails both and gets count_error.
  const bool no_dir =
      std::holds_alternative<command_args>(parse_command_line(args, {{}, {}, 0, count_error}));
  auto parsed = command_line_or_exit(args, {{}, {}, no_dir ? 0u : 1u, count_error});
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  const std::string dir = no_dir ? "." : std::get<command_args>(parsed).positional[0];
  return run_guarded([&] {
    const git_result top = run_git({"-C", dir, "rev-parse", "--show-toplevel"}, true);
    if (top.status != 0) throw std::runtime_error(dir + " is not in a git repository");
    const std::string root = without_line_end(top.out);
    // Looked up before the first change, so that a failure here leaves the repository as it was.
    const std::optional<std::string> self = executable_path();
    if (!self) throw std::runtime_error("cannot find this program's own path for git to run it");
    add_attributes(root);
    set_config(root, "diff.navareo.textconv", shell_word(*self) + " textconv");
    set_config(root, "merge.navareo.name", "Navareo map merge");
    // Git replaces %O, %A and %B with files holding the common ancestor, our version and theirs,
    // the order that merge takes as BASE OURS THEIRS.
    set_config(root, "merge.navareo.driver", shell_word(*self) + " merge %O %A %B");
    return exit_done;
  });
}

}  // namespace navareo
