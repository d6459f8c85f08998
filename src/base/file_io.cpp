#include "base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace navareo {
namespace {

io_faults faults;

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

// write(2) through the test seam; returns false with errno set on failure.
bool write_all(int fd, std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    std::size_t chunk = data.size() - done;
    if (faults.disk_full) {
      errno = ENOSPC;
      return false;
    }
    if (faults.fail_write_after) {
      if (*faults.fail_write_after == 0) {
        errno = EIO;
        return false;
      }
      chunk = std::min(chunk, *faults.fail_write_after);
    }
    const ssize_t n = ::write(fd, data.data() + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (faults.fail_write_after) *faults.fail_write_after -= static_cast<std::size_t>(n);
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool sync_fd(int fd) {
  if (faults.fail_fsync) {
    errno = EIO;
    return false;
  }
  return ::fsync(fd) == 0;
}

bool rename_file(const std::string& from, const std::string& to) {
  if (faults.fail_rename) {
    errno = EIO;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

class fd_closer {
 public:
  explicit fd_closer(int fd) : fd_(fd) {}
  ~fd_closer() {
    if (fd_ >= 0) ::close(fd_);
  }
  fd_closer(const fd_closer&) = delete;
  fd_closer& operator=(const fd_closer&) = delete;
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Fills the XXXXXX of name with random letters; false if that fails.
bool mkstemp_name(std::string& name) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uint8_t random[6];
  std::FILE* urandom = std::fopen("/dev/urandom", "rb");
  if (!urandom) return false;
  const bool ok = std::fread(random, 1, sizeof random, urandom) == sizeof random;
  std::fclose(urandom);
  if (!ok) return false;
  for (std::size_t i = 0; i < 6; ++i) name[name.size() - 6 + i] = letters[random[i] % (sizeof letters - 1)];
  return true;
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

io_faults& injected_io_faults() { return faults; }

byte_buffer read_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("Cannot open file " + path);
  fd_closer closer(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) fail("Cannot open file " + path);
  // Read straight into the buffer, sized from the file; a file that turns out
  // longer (or has no size, like a pipe) grows it.
  byte_buffer data(S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0);
  std::size_t filled = 0;
  std::uint8_t spill[65536];
  for (;;) {
    const bool room = filled < data.size();
    const ssize_t n =
        room ? ::read(fd, data.data() + filled, data.size() - filled) : ::read(fd, spill, sizeof spill);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("Stream read error");
    }
    if (n == 0) break;
    if (room) {
      filled += static_cast<std::size_t>(n);
    } else {
      data.insert(data.end(), spill, spill + n);
      filled = data.size();
    }
  }
  data.resize(filled);
  return data;
}

void write_scratch_file(const std::string& path, std::span<const std::uint8_t> data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) fail("Cannot create file " + path);
  fd_closer closer(fd);
  if (!write_all(fd, data)) fail("Stream write error");
  if (::close(closer.release()) != 0) fail("Stream write error");
}

void replace_file_atomically(const std::string& path, std::span<const std::uint8_t> data) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) fail("Cannot create file " + path);
  const std::string target = resolved;
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) fail("Cannot create file " + path);
  // A file the user made read-only stays untouched, even for root.
  if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) fail("Cannot create file " + path);

  // The new content is written into a file without a name where the system
  // allows it, so a crash while writing leaves nothing behind; it gets a name
  // only for the moment between the link and the rename.
  const std::string folder = folder_of(target);
  std::string temp = folder + "/.navareo-save-XXXXXX";
  // Naming an anonymous file later goes through /proc.
  bool anonymous = ::access("/proc/self/fd", X_OK) == 0;
  int fd = anonymous ? ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
  if (fd < 0) {
    anonymous = false;
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
  }
  if (fd < 0) fail("Cannot create file " + path + ": " + std::strerror(errno));
  fd_closer closer(fd);
  bool named = !anonymous;
  auto abandon = [&](const char* what) {
    const std::string reason = std::strerror(errno);
    if (named) ::unlink(temp.c_str());
    fail(std::string(what) + " " + path + ": " + reason);
  };
  if (::fchmod(fd, st.st_mode & 07777) != 0) abandon("Cannot create file");
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
    // Not the owner: the file becomes ours, as any editor's save would make it.
  }
  if (!write_all(fd, data)) abandon("Cannot write file");
  if (!sync_fd(fd)) abandon("Cannot write file");
  if (anonymous) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; !named; ++attempt) {
      temp = folder + "/.navareo-save-XXXXXX";
      // mktemp only picks a free name here; linkat refuses one taken meanwhile.
      if (mkstemp_name(temp) &&
          ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
        named = true;
      else if (errno != EEXIST || attempt > 100)
        abandon("Cannot create file");
    }
  }
  if (::close(closer.release()) != 0) abandon("Cannot write file");
  if (!rename_file(temp, target)) abandon("Cannot replace file");
  // Make the rename itself durable.
  const int dir = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool delete_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

void ensure_private_dir(const std::string& path) {
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) fail("Cannot create folder " + partial);
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) fail("Cannot create folder " + path);
}

std::string scratch_dir_path() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.cache";
  } else {
    base = "/tmp/navareo-" + std::to_string(::getuid());
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/navareo";
}

}  // namespace navareo
