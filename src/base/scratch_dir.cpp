/*
 * Picks the path of the per-user scratch folder from the environment or the password database,
 * creates it, and opens it. Creation and opening apply the same privacy test, but creation throws
 * on failure while opening returns an empty descriptor.
 */
#include "base/scratch_dir.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace navareo {
namespace {

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

}  // namespace

bool is_private_folder(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
}

void ensure_private_dir(const std::string& path) {
  std::string partial;
  std::size_t pos = 0;
  // For "/a/b" this makes "/a", then "/a/b"; the search starts past the leading slash. An existing
  // entry of any kind passes here, so the lstat below decides what the last one is.
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) fail("Cannot create folder " + partial);
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    // When lstat failed, st is still all zero, so this test is false and the general message
    // follows.
    if (S_ISLNK(st.st_mode))
      fail("The scratch folder " + path +
           " is a symbolic link; it must be a real folder of yours with mode 0700");
    fail("Cannot create folder " + path);
  }
  if (!is_private_folder(st))
    fail("The scratch folder " + path + " is not private; it must be a real folder of yours with mode 0700");
}

file_descriptor open_private_folder(const std::string& path) {
  file_descriptor dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  // Checking the descriptor rather than the path means the folder tested is the one returned.
  if (!dir || ::fstat(dir.get(), &st) != 0 || !is_private_folder(st)) return {};
  return dir;
}

std::string scratch_dir_path() {
  std::string base;
  // An unset, empty or relative value is passed over.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else {
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h == '/') {
      home = h;
    } else if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
      home = pw->pw_dir;
    } else {
      return "";
    }
    base = home + "/.cache";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/navareo";
}

}  // namespace navareo
