#include "base/save_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace navareo {
namespace {

using byte_buffer = std::vector<std::uint8_t>;

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

// The journal's layout, all numbers little-endian:
//   "NAVJRNL1", total length (u64), device, inode (u64), size, modification
//   time, birth time (i64 nanoseconds; birth 0 when the file system keeps
//   none), original length (u64), the target's path (u32 length, bytes),
//   the number of ranges (u32), each range as offset and length (u64) and its
//   original bytes, and last a checksum (u64) of everything before it.
constexpr char magic[8] = {'N', 'A', 'V', 'J', 'R', 'N', 'L', '1'};

struct byte_range {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct target_identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t birth_ns = 0;
};

target_identity identity_with_birth(int fd, const struct stat& st) {
  target_identity t{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::int64_t>(st.st_size),
                    static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, 0};
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    t.birth_ns = static_cast<std::int64_t>(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec;
  return t;
}

// A checksum that finds a journal cut short or written in part; no defence
// against anyone forging one (the folder is private).
std::uint64_t checksum(std::span<const std::uint8_t> bytes) {
  auto mix = [](std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
  };
  std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ bytes.size();
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&w, bytes.data() + i, 8);  // the same as below, without a loop per byte
    } else {
      for (int b = 7; b >= 0; --b) w = (w << 8) | bytes[i + static_cast<std::size_t>(b)];
    }
    h = (h ^ (w * 0x87c37b91114253d5ULL)) * 0x4cf5ad432745937fULL;
    h = (h << 31) | (h >> 33);
  }
  std::uint64_t tail = 0;
  for (std::size_t b = bytes.size(); b > i; --b) tail = (tail << 8) | bytes[b - 1];
  return mix(h ^ (tail * 0x87c37b91114253d5ULL));
}

void put_u64(byte_buffer& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_u32(byte_buffer& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Reads the journal's fields in order; any read past its end marks it bad.
class journal_reader {
 public:
  explicit journal_reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  std::uint64_t u64() { return number(8); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(number(4)); }
  std::span<const std::uint8_t> take(std::uint64_t n) {
    if (!ok_ || n > bytes_.size() - at_) {
      ok_ = false;
      return {};
    }
    const auto s = bytes_.subspan(at_, static_cast<std::size_t>(n));
    at_ += static_cast<std::size_t>(n);
    return s;
  }
  std::size_t position() const { return at_; }

 private:
  std::uint64_t number(std::size_t n) {
    const auto s = take(n);
    std::uint64_t v = 0;
    for (std::size_t i = s.size(); i > 0; --i) v = (v << 8) | s[i - 1];
    return v;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

struct journal {
  target_identity target;
  std::uint64_t original_length = 0;
  std::vector<std::pair<byte_range, std::span<const std::uint8_t>>> ranges;
};

// The journal's content, or nothing when it is incomplete.
std::optional<journal> parse_journal(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < sizeof magic + 16 || !std::equal(magic, magic + sizeof magic, bytes.begin()))
    return std::nullopt;
  const auto body = bytes.first(bytes.size() - 8);
  journal_reader r(bytes);
  r.take(sizeof magic);
  if (r.u64() != bytes.size()) return std::nullopt;
  journal_reader end(bytes.last(8));
  if (end.u64() != checksum(body)) return std::nullopt;
  journal j;
  j.target.device = r.u64();
  j.target.inode = r.u64();
  j.target.size = static_cast<std::int64_t>(r.u64());
  j.target.mtime_ns = static_cast<std::int64_t>(r.u64());
  j.target.birth_ns = static_cast<std::int64_t>(r.u64());
  j.original_length = r.u64();
  r.take(r.u32());  // the path, for people reading the folder
  const std::uint32_t count = r.u32();
  for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
    byte_range range;
    range.offset = r.u64();
    range.length = r.u64();
    const auto original = r.take(range.length);
    if (!r.ok() || range.offset > j.original_length || range.length > j.original_length - range.offset)
      return std::nullopt;
    j.ranges.push_back({range, original});
  }
  if (!r.ok() || r.position() != body.size() || j.original_length > std::uint64_t{LLONG_MAX})
    return std::nullopt;
  return j;
}

// The ranges a write of data over old changes: runs of 4 KiB blocks that
// differ, cut to their first and last differing byte, and the stretch where
// the lengths differ (written when the file grows, cut when it shrinks).
std::vector<byte_range> changed_ranges(std::span<const std::uint8_t> old,
                                       std::span<const std::uint8_t> data) {
  constexpr std::size_t block = 4096;
  const std::size_t common = std::min(old.size(), data.size());
  auto differs = [&](std::size_t from) {
    const std::size_t n = std::min(block, common - from);
    return std::memcmp(old.data() + from, data.data() + from, n) != 0;
  };
  std::vector<byte_range> out;
  for (std::size_t pos = 0; pos < common;) {
    if (!differs(pos)) {
      pos += std::min(block, common - pos);
      continue;
    }
    std::size_t end = pos + std::min(block, common - pos);
    while (end < common && differs(end)) end += std::min(block, common - end);
    std::size_t first = pos;
    while (old[first] == data[first]) ++first;
    std::size_t last = end;
    while (old[last - 1] == data[last - 1]) --last;
    out.push_back({first, last - first});
    pos = end;
  }
  if (old.size() != data.size()) {
    const std::size_t longer = std::max(old.size(), data.size());
    if (!out.empty() && out.back().offset + out.back().length == common)
      out.back().length = longer - out.back().offset;
    else
      out.push_back({common, longer - common});
  }
  return out;
}

byte_buffer build_journal(const std::string& target, const target_identity& id,
                          std::span<const std::uint8_t> old, const std::vector<byte_range>& ranges) {
  std::size_t kept = 0;
  for (const auto& r : ranges)
    if (r.offset < old.size()) kept += std::min<std::size_t>(r.length, old.size() - r.offset);
  // Made from the magic, then reserved: g++ 12 at -O3 takes inserts into a
  // reserved empty vector for writes past its end and warns.
  byte_buffer out(magic, magic + sizeof magic);
  out.reserve(sizeof magic + 64 + target.size() + 8 + ranges.size() * 16 + kept + 8);
  put_u64(out, 0);  // the total length, known at the end
  put_u64(out, id.device);
  put_u64(out, id.inode);
  put_u64(out, static_cast<std::uint64_t>(id.size));
  put_u64(out, static_cast<std::uint64_t>(id.mtime_ns));
  put_u64(out, static_cast<std::uint64_t>(id.birth_ns));
  put_u64(out, old.size());
  put_u32(out, static_cast<std::uint32_t>(target.size()));
  out.insert(out.end(), target.begin(), target.end());
  std::uint32_t count = 0;
  for (const auto& r : ranges) count += r.offset < old.size() ? 1 : 0;
  put_u32(out, count);
  for (const auto& r : ranges) {
    // What lies past the old end needs no bytes: the rollback cuts it off.
    if (r.offset >= old.size()) continue;
    const std::size_t n = std::min<std::size_t>(r.length, old.size() - r.offset);
    put_u64(out, r.offset);
    put_u64(out, n);
    const auto from = old.begin() + static_cast<std::ptrdiff_t>(r.offset);
    out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(n));
  }
  const std::uint64_t total = out.size() + 8;
  for (int i = 0; i < 8; ++i)
    out[sizeof magic + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(total >> (8 * i));
  put_u64(out, checksum(out));
  return out;
}

std::string name_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void step(const char* name) {
  if (injected_io_faults().at_step) injected_io_faults().at_step(name);
}

std::string being_saved_text(const std::string& verb, const std::string& path) {
  return verb + path + ": another program is saving it; try again when that save has ended";
}

// Opens the journal and takes its lock, which a save holds from the journal's
// creation to its removal. Empty when there is none and create is false.
file_descriptor lock_journal(int dir, const std::string& name, bool create, const std::string& verb,
                             const std::string& path, const std::string& shown) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    file_descriptor fd(::openat(dir, name.c_str(),
                                O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0), 0600));
    if (!fd) {
      if (!create && errno == ENOENT) return {};
      fail(verb + path + ": cannot open its journal " + shown + ": " + std::strerror(errno));
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) fail(being_saved_text(verb, path));
      fail(verb + path + ": cannot lock its journal " + shown + ": " + std::strerror(errno));
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode))
      fail(verb + path + ": its journal " + shown + " is not a regular file");
    // The lock counts only on the file that still has the name: a save that
    // ended meanwhile removed the one that was opened.
    if (::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
        named.st_dev == held.st_dev)
      return fd;
  }
  fail(being_saved_text(verb, path));
}

void remove_journal(int dir, const std::string& name) {
  ::unlinkat(dir, name.c_str(), 0);
  ::fsync(dir);
}

// Writes the ranges of data (the new content, or the old one for a rollback)
// and sets the length. False with errno set when a write fails.
bool write_ranges(const file_descriptor& fd, const std::vector<byte_range>& ranges,
                  std::span<const std::uint8_t> data) {
  for (const auto& r : ranges) {
    if (r.offset >= data.size()) continue;
    const std::size_t n = std::min<std::size_t>(r.length, data.size() - r.offset);
    if (!fd.write_all_at(data.subspan(static_cast<std::size_t>(r.offset), n),
                         static_cast<std::int64_t>(r.offset)))
      return false;
  }
  return true;
}

bool set_length_and_flush(const file_descriptor& fd, std::uint64_t length) {
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return false;
  if (static_cast<std::uint64_t>(st.st_size) != length &&
      ::ftruncate(fd.get(), static_cast<off_t>(length)) != 0)
    return false;
  return fd.sync();
}

}  // namespace

std::string journal_path(const std::string& journal_dir, std::uint64_t device, std::uint64_t inode) {
  return journal_dir + "/journal-" + std::to_string(device) + "-" + std::to_string(inode);
}

std::string interrupted_save_undone_text(const std::string& path) {
  return "An interrupted save of " + path + " was undone; the map is as it was before that save.";
}

struct stat write_journaled(const std::string& path, const file_descriptor& fd, const struct stat& st,
                            std::span<const std::uint8_t> old, std::span<const std::uint8_t> data,
                            const std::string& journal_dir, const std::function<void()>& before_write) {
  const std::string verb = "Cannot write file ";
  ensure_private_dir(journal_dir);
  const file_descriptor dir = open_private_folder(journal_dir);
  const target_identity id = identity_with_birth(fd.get(), st);
  const std::string shown = journal_path(journal_dir, id.device, id.inode);
  if (!dir) fail("Cannot create file " + shown);
  const std::string name = name_of(shown);
  const file_descriptor journal_fd = lock_journal(dir.get(), name, true, verb, path, shown);
  struct stat existing {};
  if (::fstat(journal_fd.get(), &existing) != 0 || existing.st_size != 0)
    fail(verb + path + ": an interrupted save of it has to be undone first; open it again");

  const std::vector<byte_range> ranges = changed_ranges(old, data);
  const byte_buffer journal_bytes = build_journal(path, id, old, ranges);
  auto write_journal = [&] {
    if (!journal_fd.write_all(journal_bytes)) return false;
    step(journal_step::journal_written);
    return journal_fd.sync() && ::fsync(dir.get()) == 0;
  };
  if (!write_journal()) {
    const std::string reason = std::strerror(errno);
    remove_journal(dir.get(), name);
    fail(verb + shown + ": " + reason);
  }
  step(journal_step::journal_flushed);
  try {
    before_write();
  } catch (...) {
    remove_journal(dir.get(), name);
    throw;
  }

  auto write_file = [&] {
    if (!write_ranges(fd, ranges, data)) return false;
    step(journal_step::file_written);
    return set_length_and_flush(fd, data.size());
  };
  if (!write_file()) {
    const std::string reason = std::strerror(errno);
    if (write_ranges(fd, ranges, old) && set_length_and_flush(fd, old.size())) {
      remove_journal(dir.get(), name);
      fail(verb + path + ": " + reason);
    }
    fail(verb + path + ": " + reason + "; its old content is kept in " + shown +
         ", and the next open of the file puts it back");
  }
  step(journal_step::file_flushed);
  struct stat written {};
  ::fstat(fd.get(), &written);

  // A journal that stayed would undo this save at the next open; if it cannot
  // be removed, emptied it counts as incomplete and goes unused.
  if (::unlinkat(dir.get(), name.c_str(), 0) != 0 &&
      (::ftruncate(journal_fd.get(), 0) != 0 || !journal_fd.sync()))
    fail("The map was saved to " + path + ", but its journal " + shown +
         " cannot be removed: " + std::strerror(errno) + ". Remove it before the file is opened again");
  step(journal_step::journal_removed);
  ::fsync(dir.get());
  return written;
}

std::optional<std::string> undo_interrupted_save(const std::string& path, const std::string& journal_dir) {
  if (journal_dir.empty()) return std::nullopt;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // Only a folder that nobody else can write is trusted to tell what the
  // file held before.
  const file_descriptor dir = open_private_folder(journal_dir);
  if (!dir) return std::nullopt;
  const std::string shown =
      journal_path(journal_dir, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
  const std::string name = name_of(shown);
  const std::string verb = "Cannot open file ";
  const file_descriptor journal_fd = lock_journal(dir.get(), name, false, verb, path, shown);
  if (!journal_fd) return std::nullopt;

  struct stat js {};
  if (::fstat(journal_fd.get(), &js) != 0) fail(verb + path + ": cannot read its journal " + shown);
  byte_buffer bytes(static_cast<std::size_t>(js.st_size));
  const auto got = journal_fd.read_all_at(bytes.data(), bytes.size(), 0);
  if (!got) fail(verb + path + ": cannot read its journal " + shown + ": " + std::strerror(errno));
  bytes.resize(*got);
  const std::optional<journal> j = parse_journal(bytes);
  // Cut short: the save died before the file was touched.
  if (!j) {
    remove_journal(dir.get(), name);
    return std::nullopt;
  }

  auto refuse = [&](const std::string& reason) {
    fail(verb + path + ": an interrupted save of it has to be undone, and the file cannot be written (" +
         reason + "); its journal " + shown + " stays for the next open");
  };
  // A file the user made read-only stays untouched, even for root.
  if ((st.st_mode & 0222) == 0) refuse("it is read-only");
  file_descriptor fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (!fd) refuse(std::strerror(errno));
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) refuse(std::strerror(errno));
  const target_identity target = identity_with_birth(fd.get(), opened);
  // The journal names another file: the one it was written for is gone, and
  // its inode went to a new file since.
  if (target.device != j->target.device || target.inode != j->target.inode ||
      (target.birth_ns != 0 && j->target.birth_ns != 0 && target.birth_ns != j->target.birth_ns)) {
    remove_journal(dir.get(), name);
    return std::nullopt;
  }
  for (const auto& [range, original] : j->ranges)
    if (!fd.write_all_at(original, static_cast<std::int64_t>(range.offset))) refuse(std::strerror(errno));
  if (!set_length_and_flush(fd, j->original_length)) refuse(std::strerror(errno));
  if (::unlinkat(dir.get(), name.c_str(), 0) != 0)
    fail(verb + path + ": an interrupted save of it was undone, but its journal " + shown +
         " cannot be removed: " + std::strerror(errno));
  ::fsync(dir.get());
  return interrupted_save_undone_text(path);
}

}  // namespace navareo
