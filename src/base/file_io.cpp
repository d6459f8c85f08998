#include "base/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

#include "base/save_journal.h"
#include "base/scratch_dir.h"

namespace navareo {
namespace {

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

constexpr const char* temp_prefix = ".navareo-save-";

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string random_letters(std::size_t count) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += letters[pick(generator)];
  return out;
}

// Opens a folder itself, never a link to one.
file_descriptor open_folder(const std::string& path) {
  return file_descriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

const char* const not_private_reason =
    "its folder is not a private folder of this user (a real folder of yours with mode 0700)";

// The private folder a scratch file lives in, opened and checked as one step.
file_descriptor open_scratch_folder(const std::string& file_path, const char* verb) {
  file_descriptor dir = open_folder(folder_of(file_path));
  if (!dir) fail(std::string(verb) + file_path);
  struct stat st {};
  if (::fstat(dir.get(), &st) != 0) fail(std::string(verb) + file_path);
  if (!is_private_folder(st)) fail(std::string(verb) + file_path + ": " + not_private_reason);
  return dir;
}

// A new file with a random name in an open folder: the descriptor and the name.
file_descriptor create_unique(int dir, const std::string& prefix, std::string& name, mode_t mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = prefix + random_letters(8);
    file_descriptor fd(
        ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
    if (fd || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return {};
}

// Temporary files of saves that were killed before their rename: nobody holds
// their lock any more. A save that is still running holds the lock on its own.
void remove_stale_temporaries(int dir) {
  const int copy = ::dup(dir);
  if (copy < 0) return;
  DIR* listing = ::fdopendir(copy);
  if (!listing) {
    ::close(copy);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (!name.starts_with(temp_prefix)) continue;
    file_descriptor fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) continue;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    struct stat now {};
    // Only the file that was locked, not one that took its name meanwhile.
    if (::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino &&
        now.st_dev == st.st_dev)
      ::unlinkat(dir, name.c_str(), 0);
  }
  ::closedir(listing);
}

// The extended attributes of a file (ACLs are among them), name by name.
std::optional<std::vector<std::string>> attribute_names(int fd) {
  std::vector<char> list;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) return std::vector<std::string>{};
      return std::nullopt;
    }
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;  // grew meanwhile
    if (got < 0) return std::nullopt;
    list.resize(static_cast<std::size_t>(got));
    break;
  }
  std::vector<std::string> names;
  for (std::size_t i = 0; i < list.size();) {
    const std::string name(list.data() + i);
    i += name.size() + 1;
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

std::optional<std::vector<char>> attribute_value(int fd, const std::string& name) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::vector<char> value(static_cast<std::size_t>(size));
    const ssize_t got = size == 0 ? 0 : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
  }
}

// Gives the new file exactly the attributes of the old one: what the folder's
// default ACL put on it goes, what the old file had comes over. False when
// that cannot be done.
bool copy_attributes(int from, int to) {
  const auto wanted = attribute_names(from);
  const auto present = attribute_names(to);
  if (!wanted || !present) return false;
  for (const auto& name : *present) {
    bool keep = false;
    for (const auto& w : *wanted) keep = keep || w == name;
    if (!keep && ::fremovexattr(to, name.c_str()) != 0) return false;
  }
  for (const auto& name : *wanted) {
    const auto value = attribute_value(from, name);
    if (!value) return false;
    const auto current = attribute_value(to, name);
    if (current && *current == *value) continue;  // e.g. a security label set by the system
    if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) return false;
  }
  return true;
}

void check_expected(const std::string& path, const replace_options& options) {
  if (!options.expected) return;
  if (identity_of_path(path) != options.expected) fail(changed_on_disk_text(path));
}

// A temporary file in the map's folder that will take the map's place: owned
// like it, with its attributes and mode. Empty when the folder cannot take a
// new file or the new file cannot be made to look like the old one; the rename
// would then change what the file is.
file_descriptor prepare_twin(int folder, int old_fd, const struct stat& st, std::string& temp_name) {
  // An anonymous file: a crash while writing leaves nothing behind. It gets a
  // name only for the moment between the link and the rename.
  file_descriptor fd(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  temp_name.clear();
  if (!fd) fd = create_unique(folder, temp_prefix, temp_name, 0600);
  if (!fd) return {};
  // Held until the process ends, so that no other save takes it for stale.
  ::flock(fd.get(), LOCK_EX);
  auto give_up = [&] {
    if (!temp_name.empty()) ::unlinkat(folder, temp_name.c_str(), 0);
    temp_name.clear();
    return file_descriptor();
  };
  // Owner before mode: a change of owner clears setuid and setgid.
  if (::fchown(fd.get(), st.st_uid, st.st_gid) != 0) return give_up();
  if (!copy_attributes(old_fd, fd.get())) return give_up();
  if (::fchmod(fd.get(), st.st_mode & 07777) != 0) return give_up();
  return fd;
}

file_identity replace_by_rename(const std::string& path, const std::string& target, int folder,
                                file_descriptor fd, std::string temp_name, std::span<const std::uint8_t> data,
                                const replace_options& options) {
  auto abandon = [&](const char* what) {
    const std::string reason = std::strerror(errno);
    if (!temp_name.empty()) ::unlinkat(folder, temp_name.c_str(), 0);
    fail(std::string(what) + " " + path + ": " + reason);
  };
  if (!fd.write_all(data)) abandon("Cannot write file");
  if (!fd.sync()) abandon("Cannot write file");
  if (temp_name.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    for (int attempt = 0; temp_name.empty(); ++attempt) {
      const std::string candidate = temp_prefix + random_letters(8);
      // linkat refuses a name that is taken.
      if (::linkat(AT_FDCWD, self.c_str(), folder, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
        temp_name = candidate;
      else if (errno != EEXIST || attempt > 100)
        abandon("Cannot create file");
    }
  }
  struct stat written {};
  if (::fstat(fd.get(), &written) != 0) abandon("Cannot write file");
  try {
    check_expected(path, options);
  } catch (const std::runtime_error&) {
    ::unlinkat(folder, temp_name.c_str(), 0);
    throw;
  }
  if (injected_io_faults().before_rename) injected_io_faults().before_rename();
  if (!rename_path(folder, temp_name, folder, name_of(target))) abandon("Cannot replace file");
  // The rename itself must last.
  ::fsync(folder);
  // The descriptor keeps the lock until here; closing it ends the save.
  fd.reset();
  return identity_of(written);
}

// Writes the new content into the file itself, journaled, so that a crash in
// the middle is undone by the next open.
file_identity replace_in_place(const std::string& path, const std::string& target, const struct stat& st,
                               std::span<const std::uint8_t> data, const replace_options& options) {
  const std::string journal_dir = options.journal_dir.empty() ? scratch_dir_path() : options.journal_dir;
  if (journal_dir.empty()) fail("Cannot write file " + path + ": there is no scratch folder for its journal");
  // A save of this file that was killed earlier is undone before anything is
  // read: its journal holds the bytes the file had before.
  undo_interrupted_save(target, journal_dir);
  file_descriptor fd(::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) fail("Cannot create file " + path);
  struct stat now {};
  if (::fstat(fd.get(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev ||
      !S_ISREG(now.st_mode))
    fail(changed_on_disk_text(path));
  const byte_buffer old = read_range(fd, 0, static_cast<std::size_t>(now.st_size));
  const struct stat written =
      write_journaled(path, fd, now, old, data, journal_dir, [&] { check_expected(path, options); });
  return identity_of(written);
}

}  // namespace

file_descriptor open_regular_file(const std::string& path, struct stat& st) {
  file_descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) fail("Cannot open file " + path);
  if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) fail("Cannot open file " + path);
  if (!S_ISREG(st.st_mode)) fail("Cannot open file " + path + ": it is not a regular file");
  // Reads of a regular file never block; the flag only kept the open itself
  // from waiting (a FIFO without a writer).
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

byte_buffer read_file(const std::string& path) {
  struct stat st {};
  const file_descriptor fd = open_regular_file(path, st);
  // Sized from the file; a file that turns out longer grows the buffer.
  byte_buffer data(static_cast<std::size_t>(st.st_size));
  const auto got = fd.read_all(data.data(), data.size());
  if (!got) fail("Stream read error");
  data.resize(*got);
  if (*got < static_cast<std::size_t>(st.st_size)) return data;
  std::uint8_t spill[65536];
  for (;;) {
    const auto n = fd.read_all(spill, sizeof spill);
    if (!n) fail("Stream read error");
    data.insert(data.end(), spill, spill + *n);
    if (*n < sizeof spill) return data;
  }
}

byte_buffer read_range(const file_descriptor& fd, std::int64_t offset, std::size_t length) {
  if (offset < 0) fail("Stream read error");
  byte_buffer data(length);
  const auto got = fd.read_all_at(data.data(), length, offset);
  if (!got || *got != length) fail("Stream read error");
  return data;
}

file_identity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::int64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::optional<file_identity> identity_of_path(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return identity_of(st);
}

file_identity replace_file_atomically(const std::string& path, std::span<const std::uint8_t> data,
                                      const replace_options& options) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) fail("Cannot create file " + path);
  const std::string target = resolved;
  struct stat st {};
  const file_descriptor old = open_regular_file(target, st);
  // A file the user made read-only stays untouched, even for root.
  if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) fail("Cannot create file " + path);
  check_expected(path, options);

  const file_descriptor folder = open_folder(folder_of(target));
  if (!folder) fail("Cannot create file " + path + ": " + std::strerror(errno));
  remove_stale_temporaries(folder.get());
  // Another name for the same file would keep the old content after a rename.
  if (st.st_nlink == 1) {
    std::string temp_name;
    file_descriptor twin = prepare_twin(folder.get(), old.get(), st, temp_name);
    if (twin) return replace_by_rename(path, target, folder.get(), std::move(twin), temp_name, data, options);
  }
  return replace_in_place(path, target, st, data, options);
}

void write_new_file(const std::string& path, std::span<const std::uint8_t> data) {
  // A rename would put a file in the place of a device or a FIFO.
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
    fail("Cannot create file " + path + ": it is not a regular file");
  const std::string folder_path = folder_of(path);
  const file_descriptor folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) fail("Cannot create file " + path + ": " + std::strerror(errno));
  std::string temp_name;
  file_descriptor fd = create_unique(folder.get(), temp_prefix, temp_name, 0666);
  if (!fd) fail("Cannot create file " + path + ": " + std::strerror(errno));
  ::flock(fd.get(), LOCK_EX);
  if (!fd.write_all(data) || !fd.sync() ||
      !rename_path(folder.get(), temp_name, folder.get(), name_of(path))) {
    const std::string reason = std::strerror(errno);
    ::unlinkat(folder.get(), temp_name.c_str(), 0);
    fail("Cannot write file " + path + ": " + reason);
  }
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool delete_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

file_descriptor open_scratch_file(const std::string& path, bool for_writing) {
  const char* verb = for_writing ? "Cannot create file " : "Cannot open file ";
  const file_descriptor dir = open_scratch_folder(path, verb);
  const int flags = for_writing ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
  file_descriptor fd(
      ::openat(dir.get(), name_of(path).c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) fail(verb + path);
  const int fl = ::fcntl(fd.get(), F_GETFL);
  if (fl >= 0) ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

void write_scratch_file(const std::string& path, std::span<const std::uint8_t> data) {
  file_descriptor fd = open_scratch_file(path, true);
  if (!fd.write_all(data) || !fd.close()) fail("Stream write error");
}

byte_buffer read_scratch_file(const std::string& path) {
  const file_descriptor fd = open_scratch_file(path, false);
  struct stat st {};
  ::fstat(fd.get(), &st);
  return read_range(fd, 0, static_cast<std::size_t>(st.st_size));
}

bool delete_scratch_file(const std::string& path) {
  const file_descriptor dir = open_folder(folder_of(path));
  struct stat st {};
  if (!dir || ::fstat(dir.get(), &st) != 0 || !is_private_folder(st)) return false;
  return ::unlinkat(dir.get(), name_of(path).c_str(), 0) == 0;
}

}  // namespace navareo
