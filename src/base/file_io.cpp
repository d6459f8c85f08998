#include "base/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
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
  const struct stat written = write_journaled(
      path, target, fd, now, old, data, journal_dir, [&] { check_expected(path, options); }, options.notice);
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

struct file_replacement::parts {
  std::string path;    // as the caller named it, for messages
  std::string target;  // the file itself, links followed
  struct stat st {};   // the file being replaced
  replace_options options;
  file_descriptor folder;
  // The rename way: the temporary file, its name once it has one, where the
  // next append goes and the most it has held.
  file_descriptor fd;
  std::string temp_name;
  std::int64_t end = 0;
  std::int64_t high = 0;
  // The rewrite in place: the whole new content.
  bool in_place = false;
  byte_buffer content;
  bool committed = false;

  [[noreturn]] void fail_with_reason(const char* what) const {
    fail(std::string(what) + " " + path + ": " + std::strerror(errno));
  }
};

file_replacement::file_replacement(const std::string& path, const replace_options& options)
    : parts_(std::make_unique<parts>()) {
  parts& p = *parts_;
  p.path = path;
  p.options = options;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) fail("Cannot create file " + path);
  p.target = resolved;
  const file_descriptor old = open_regular_file(p.target, p.st);
  // A file the user made read-only stays untouched, even for root.
  if ((p.st.st_mode & 0222) == 0 || ::access(p.target.c_str(), W_OK) != 0) fail("Cannot create file " + path);
  check_expected(path, options);

  p.folder = open_folder(folder_of(p.target));
  if (!p.folder) fail("Cannot create file " + path + ": " + std::strerror(errno));
  remove_stale_temporaries(p.folder.get());
  // Another name for the same file would keep the old content after a rename.
  if (p.st.st_nlink == 1) p.fd = prepare_twin(p.folder.get(), old.get(), p.st, p.temp_name);
  p.in_place = !p.fd;
}

file_replacement::~file_replacement() {
  parts& p = *parts_;
  if (!p.committed && !p.temp_name.empty()) ::unlinkat(p.folder.get(), p.temp_name.c_str(), 0);
}

void file_replacement::append(std::span<const std::uint8_t> bytes) {
  parts& p = *parts_;
  if (p.in_place) {
    p.content.insert(p.content.end(), bytes.begin(), bytes.end());
    return;
  }
  if (!p.fd.write_all_at(bytes, p.end)) p.fail_with_reason("Cannot write file");
  p.end += static_cast<std::int64_t>(bytes.size());
  p.high = std::max(p.high, p.end);
}

void file_replacement::append(byte_buffer&& bytes) {
  parts& p = *parts_;
  if (p.in_place && p.content.empty())
    p.content = std::move(bytes);
  else
    append(std::span<const std::uint8_t>(bytes));
}

std::int64_t file_replacement::size() const {
  const parts& p = *parts_;
  return p.in_place ? static_cast<std::int64_t>(p.content.size()) : p.end;
}

void file_replacement::truncate(std::int64_t size) {
  parts& p = *parts_;
  if (size < 0 || size > file_replacement::size()) throw std::logic_error("truncating past the end");
  if (p.in_place)
    p.content.resize(static_cast<std::size_t>(size));
  else
    p.end = size;  // the file itself is cut at the commit
}

void file_replacement::overwrite(std::int64_t offset, std::span<const std::uint8_t> bytes) {
  parts& p = *parts_;
  if (offset < 0 || offset + static_cast<std::int64_t>(bytes.size()) > size())
    throw std::logic_error("overwriting past the end");
  if (p.in_place)
    std::copy(bytes.begin(), bytes.end(), p.content.begin() + offset);
  else if (!p.fd.write_all_at(bytes, offset))
    p.fail_with_reason("Cannot write file");
}

file_identity file_replacement::commit() {
  parts& p = *parts_;
  if (p.committed) throw std::logic_error("a file replaced twice");
  if (p.in_place) {
    p.committed = true;
    return replace_in_place(p.path, p.target, p.st, p.content, p.options);
  }
  if (p.high > p.end && ::ftruncate(p.fd.get(), static_cast<off_t>(p.end)) != 0)
    p.fail_with_reason("Cannot write file");
  if (!p.fd.sync()) p.fail_with_reason("Cannot write file");
  if (p.temp_name.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(p.fd.get());
    for (int attempt = 0; p.temp_name.empty(); ++attempt) {
      const std::string candidate = temp_prefix + random_letters(8);
      // linkat refuses a name that is taken.
      if (::linkat(AT_FDCWD, self.c_str(), p.folder.get(), candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
        p.temp_name = candidate;
      else if (errno != EEXIST || attempt > 100)
        p.fail_with_reason("Cannot create file");
    }
  }
  struct stat written {};
  if (::fstat(p.fd.get(), &written) != 0) p.fail_with_reason("Cannot write file");
  check_expected(p.path, p.options);
  if (injected_io_faults().before_rename) injected_io_faults().before_rename();
  if (!rename_path(p.folder.get(), p.temp_name, p.folder.get(), name_of(p.target)))
    p.fail_with_reason("Cannot replace file");
  p.committed = true;
  // The rename itself must last.
  ::fsync(p.folder.get());
  // The descriptor keeps the lock until here; closing it ends the save.
  p.fd.reset();
  return identity_of(written);
}

file_identity replace_file_atomically(const std::string& path, std::span<const std::uint8_t> data,
                                      const replace_options& options) {
  file_replacement out(path, options);
  out.append(data);
  return out.commit();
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
