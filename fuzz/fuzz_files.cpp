/*
 * Gives a fuzz target real files to work on and a way to stop on a failed check. The first path
 * asked for creates the private folder and registers its removal at exit; write_fuzz_file then
 * replaces a named file in it for each input. Errors in this code end in fail, which aborts.
 */
#include "fuzz_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace navareo::fuzzing {
namespace {

void remove_folder(const std::string& path) {
  if (DIR* dir = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string inner = path + "/" + name;
      // unlink refuses a directory, and that failure leads into the recursion. A symbolic link is
      // itself unlinked, not followed.
      if (::unlink(inner.c_str()) != 0) remove_folder(inner);
    }
    ::closedir(dir);
  }
  ::rmdir(path.c_str());
}

const std::string& folder() {
  // Never destroyed: the clean-up at exit runs after static destructors.
  static const std::string& path = *new std::string([] {
    // In memory where there is such a place: the save syncs what it writes.
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/navareo-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) fail("cannot make a private folder under " + pattern);
    std::atexit([] { remove_folder(folder()); });
    return pattern;
  }());
  return path;
}

}  // namespace

std::string fuzz_path(const std::string& name) { return folder() + "/" + name; }

std::string write_fuzz_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz_path(name);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) fail("cannot write " + path);
  std::size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from done. Size 0 skips it and
  // leaves an empty file.
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) fail("cannot write " + path);
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return path;
}

void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  // abort runs no atexit handlers, so the folder stays on disk after a failed check.
  std::abort();
}

}  // namespace navareo::fuzzing
