#include "base/save_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace navareo {
namespace {

using byte_buffer = std::vector<std::uint8_t>;

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

// The journal's layout, all numbers little-endian:
//   "NAVJRNL2", total length (u64), device, inode (u64), birth time,
//   modification time (i64 nanoseconds; birth 0 when the file system keeps
//   none), old and new length (u64), the checksum of every byte the save
//   leaves alone (u64), the target's path (u32 length, bytes), the number of
//   units (u32), each unit as offset (u64), old and new length (u32), the
//   checksum of its new bytes (u64) and its old bytes, and last a checksum
//   (u64) of everything before it.
// A unit is the part of a changed range that lies in one 512-byte block of
// the file. A write cut off part-way (a kill, a power cut) leaves at most the
// unit it was writing half new; every other unit holds its old or its new
// bytes, and that is what an open checks before it rolls anything back.
constexpr char magic[8] = {'N', 'A', 'V', 'J', 'R', 'N', 'L', '2'};
constexpr std::uint64_t unit_size = 512;
// The bytes a save leaves alone are summed in pieces of this many.
constexpr std::size_t kept_piece = std::size_t{1} << 20;
// Magic, total length, device and inode: enough to tell whose journal it is.
constexpr std::size_t identity_bytes = sizeof magic + 24;

struct target_identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t birth_ns = 0;
  std::int64_t mtime_ns = 0;
};

target_identity identity_with_birth(int fd, const struct stat& st) {
  target_identity t{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), 0,
                    static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    t.birth_ns = static_cast<std::int64_t>(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec;
  return t;
}

// A checksum that finds a journal cut short or written in part, and bytes that
// are not the ones a save wrote or left; no defence against anyone forging
// one (who may write a journal that is trusted may write the map as well).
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

struct unit {
  std::uint64_t offset = 0;
  std::uint32_t old_length = 0;  // of its bytes, those the old file had
  std::uint32_t new_length = 0;  // and those the new file has
  std::uint64_t new_sum = 0;
  std::span<const std::uint8_t> old;
  std::uint64_t end() const { return offset + std::max(old_length, new_length); }
};

struct journal {
  target_identity target;
  std::uint64_t old_length = 0;
  std::uint64_t new_length = 0;
  std::uint64_t kept_sum = 0;
  std::vector<unit> units;
};

// The device and inode a journal names, from its first bytes alone (it may
// be incomplete); nothing when even those are missing.
std::optional<std::pair<std::uint64_t, std::uint64_t>> named_file(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < identity_bytes || !std::equal(magic, magic + sizeof magic, bytes.begin()))
    return std::nullopt;
  journal_reader r(bytes.subspan(sizeof magic + 8));
  const std::uint64_t device = r.u64();
  return std::pair{device, r.u64()};
}

// The journal's content, or nothing when it is incomplete.
std::optional<journal> parse_journal(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < identity_bytes + 8 || !std::equal(magic, magic + sizeof magic, bytes.begin()))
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
  j.target.birth_ns = static_cast<std::int64_t>(r.u64());
  j.target.mtime_ns = static_cast<std::int64_t>(r.u64());
  j.old_length = r.u64();
  j.new_length = r.u64();
  j.kept_sum = r.u64();
  r.take(r.u32());  // the path, for people reading the folder
  const std::uint32_t count = r.u32();
  const std::uint64_t longer = std::max(j.old_length, j.new_length);
  if (longer > std::uint64_t{LLONG_MAX}) return std::nullopt;
  std::uint64_t previous_end = 0;
  for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
    unit u;
    u.offset = r.u64();
    u.old_length = r.u32();
    u.new_length = r.u32();
    u.new_sum = r.u64();
    u.old = r.take(u.old_length);
    // Units come in order, each within one block and within its file.
    const std::uint64_t room = unit_size - u.offset % unit_size;
    if (!r.ok() || u.offset < previous_end || u.offset > longer || u.old_length > room ||
        u.new_length > room || (u.old_length == 0 && u.new_length == 0) ||
        (u.old_length != 0 && u.offset + u.old_length > j.old_length) ||
        (u.new_length != 0 && u.offset + u.new_length > j.new_length))
      return std::nullopt;
    previous_end = u.end();
    j.units.push_back(u);
  }
  if (!r.ok() || r.position() != body.size()) return std::nullopt;
  return j;
}

// The ranges a write of data over old changes: runs of 4 KiB blocks that
// differ, cut to their first and last differing byte, and the stretch where
// the lengths differ (written when the file grows, cut when it shrinks).
std::vector<std::pair<std::uint64_t, std::uint64_t>> changed_ranges(std::span<const std::uint8_t> old,
                                                                    std::span<const std::uint8_t> data) {
  constexpr std::size_t block = 4096;
  const std::size_t common = std::min(old.size(), data.size());
  auto differs = [&](std::size_t from) {
    const std::size_t n = std::min(block, common - from);
    return std::memcmp(old.data() + from, data.data() + from, n) != 0;
  };
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;  // offset and end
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
    out.push_back({first, last});
    pos = end;
  }
  if (old.size() != data.size()) {
    const std::size_t longer = std::max(old.size(), data.size());
    if (!out.empty() && out.back().second == common)
      out.back().second = longer;
    else
      out.push_back({common, longer});
  }
  return out;
}

// The ranges cut into units, without their bytes yet: each the part of a
// range in one block, from its first to its last byte that differs (a byte
// past the end of either side always does). The bytes in between that are
// the same on both sides count as kept.
std::vector<unit> units_of(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges,
                           std::span<const std::uint8_t> old, std::span<const std::uint8_t> data) {
  const std::uint64_t common = std::min(old.size(), data.size());
  auto differs = [&](std::uint64_t i) { return i >= common || old[i] != data[i]; };
  std::vector<unit> out;
  for (const auto& [from, to] : ranges) {
    for (std::uint64_t at = from; at < to;) {
      const std::uint64_t block_end = std::min(to, (at / unit_size + 1) * unit_size);
      std::uint64_t first = at;
      std::uint64_t end = block_end;
      while (first < end && !differs(first)) ++first;
      while (end > first && !differs(end - 1)) --end;
      if (first < end) {
        unit u;
        u.offset = first;
        u.old_length =
            static_cast<std::uint32_t>(std::min(end, std::max<std::uint64_t>(old.size(), first)) - first);
        u.new_length =
            static_cast<std::uint32_t>(std::min(end, std::max<std::uint64_t>(data.size(), first)) - first);
        out.push_back(u);
      }
      at = block_end;
    }
  }
  return out;
}

// The checksum of the bytes outside the units, which the save leaves as they
// are, in pieces of kept_piece counted from the start of each stretch.
std::uint64_t kept_checksum(std::span<const std::uint8_t> file, const std::vector<unit>& units) {
  std::uint64_t h = 0x243f6a8885a308d3ULL;
  auto add = [&](std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t at = from; at < to;) {
      const std::uint64_t end = std::min<std::uint64_t>(to, at + kept_piece);
      std::uint8_t pair[16];
      const std::uint64_t sum = checksum(file.subspan(static_cast<std::size_t>(at), end - at));
      for (int i = 0; i < 8; ++i) {
        pair[i] = static_cast<std::uint8_t>(h >> (8 * i));
        pair[8 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
      }
      h = checksum(pair);
      at = end;
    }
  };
  std::uint64_t at = 0;
  for (const unit& u : units) {
    add(at, std::min<std::uint64_t>(u.offset, file.size()));
    at = u.end();
  }
  add(std::min<std::uint64_t>(at, file.size()), file.size());
  return h;
}

byte_buffer build_journal(const std::string& target, const target_identity& id,
                          std::span<const std::uint8_t> old, std::span<const std::uint8_t> data,
                          const std::vector<unit>& units) {
  std::size_t kept = 0;
  for (const auto& u : units) kept += u.old_length;
  // Made from the magic, then reserved: g++ 12 at -O3 takes inserts into a
  // reserved empty vector for writes past its end and warns.
  byte_buffer out(magic, magic + sizeof magic);
  out.reserve(sizeof magic + 80 + target.size() + units.size() * 24 + kept + 8);
  put_u64(out, 0);  // the total length, known at the end
  put_u64(out, id.device);
  put_u64(out, id.inode);
  put_u64(out, static_cast<std::uint64_t>(id.birth_ns));
  put_u64(out, static_cast<std::uint64_t>(id.mtime_ns));
  put_u64(out, old.size());
  put_u64(out, data.size());
  // The bytes both sides share are the same in either.
  put_u64(out, kept_checksum(old.size() <= data.size() ? old : data, units));
  put_u32(out, static_cast<std::uint32_t>(target.size()));
  out.insert(out.end(), target.begin(), target.end());
  put_u32(out, static_cast<std::uint32_t>(units.size()));
  for (const auto& u : units) {
    put_u64(out, u.offset);
    put_u32(out, u.old_length);
    put_u32(out, u.new_length);
    put_u64(out, checksum(data.subspan(static_cast<std::size_t>(u.offset), u.new_length)));
    const auto from = old.begin() + static_cast<std::ptrdiff_t>(u.offset);
    out.insert(out.end(), from, from + u.old_length);
  }
  const std::uint64_t total = out.size() + 8;
  for (int i = 0; i < 8; ++i)
    out[sizeof magic + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(total >> (8 * i));
  put_u64(out, checksum(out));
  return out;
}

// What a unit of the file holds now: its old bytes, its new ones (a unit
// may hold both, when it lies past the file's end), or neither; torn: as a
// write that stopped inside it leaves it.
struct unit_state {
  bool old_bytes = false;
  bool new_bytes = false;
  bool torn = false;
};

// The unit's bytes in the file (cut where the file ends) against what the
// save found and what it wrote. Before a save makes a file longer it sets the
// new length, so past the old end the old file reads as zeros; a shorter file
// is cut only after the writes, so past the new end the new one still holds
// the old bytes.
unit_state state_of(const unit& u, std::span<const std::uint8_t> file, bool want_new) {
  const std::uint64_t from = std::min<std::uint64_t>(u.offset, file.size());
  const auto now = file.subspan(static_cast<std::size_t>(from),
                                static_cast<std::size_t>(std::min<std::uint64_t>(
                                    file.size() - from, std::max(u.old_length, u.new_length))));
  auto old_at = [&](std::size_t i) -> std::uint8_t { return i < u.old_length ? u.old[i] : 0; };
  const std::size_t both = std::min<std::size_t>(now.size(), u.old_length);
  unit_state s;
  s.old_bytes = std::memcmp(now.data(), u.old.data(), both) == 0 &&
                std::all_of(now.begin() + static_cast<std::ptrdiff_t>(both), now.end(),
                            [](std::uint8_t b) { return b == 0; });
  // Summed only when it tells something: a unit with its old bytes counts
  // as new only where it has to be (save_left).
  if (!s.old_bytes || want_new)
    s.new_bytes =
        now.size() >= u.new_length && checksum(now.first(u.new_length)) == u.new_sum &&
        (now.size() == u.new_length ||
         (now.size() <= u.old_length && std::memcmp(now.data() + u.new_length, u.old.data() + u.new_length,
                                                    now.size() - u.new_length) == 0));
  // A write that went forward and stopped inside the unit changed its first
  // byte (the first that differs, unless the old file ended before it) and
  // left its last one.
  s.torn = !now.empty() && now.back() == old_at(now.size() - 1) &&
           (u.old_length == 0 || now.front() != u.old.front());
  return s;
}

// Whether the file is one that the save could have left: its length the old
// or the new one, every byte outside the units as both sides have it, and
// every unit holding its old or its new bytes, in any mix (the disk keeps
// what it was given in any order), save one unit cut part-way between the
// new ones before it and the old ones after it. The index of that unit, when
// there is one, goes to torn.
bool save_left(const journal& j, std::span<const std::uint8_t> file, std::optional<std::size_t>& torn) {
  if (file.size() != j.old_length && file.size() != j.new_length) return false;
  if (kept_checksum(file, j.units) != j.kept_sum) return false;
  std::vector<unit_state> states;
  states.reserve(j.units.size());
  for (std::size_t i = 0; i < j.units.size(); ++i) {
    states.push_back(state_of(j.units[i], file, false));
    const unit_state& s = states.back();
    if (s.old_bytes || s.new_bytes) continue;
    if (torn || !s.torn) return false;
    torn = i;
  }
  if (!torn) return true;
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (i < *torn && !states[i].new_bytes && !state_of(j.units[i], file, true).new_bytes) return false;
    if (i > *torn && !states[i].old_bytes) return false;
  }
  return true;
}

std::string name_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void step(const char* name) {
  if (injected_io_faults().at_step) injected_io_faults().at_step(name);
}

std::string being_saved_text(const std::string& verb, const std::string& path) {
  return verb + path + ": another program is saving it; try again when that save has ended";
}

constexpr const char* beside_suffix = ".navareo-journal";

// The name of the journal beside target: the map's name, hidden.
std::string journal_name_beside(const std::string& target) {
  std::string name(1, '.');
  name += name_of(target);
  name += beside_suffix;
  return name;
}

bool is_beside_name(const std::string& name) {
  return name.size() > std::strlen(beside_suffix) + 1 && name[0] == '.' && name.ends_with(beside_suffix);
}

// Opens the journal and takes its lock, which a save holds from the journal's
// creation to its removal. Empty when there is none and create is false; with
// create, empty with errno set when it cannot be made.
file_descriptor lock_journal(int dir, const std::string& name, bool create, mode_t mode,
                             const std::string& verb, const std::string& path, const std::string& shown) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    file_descriptor fd(::openat(dir, name.c_str(),
                                (create ? O_RDWR | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                                mode));
    if (!fd) {
      if (create || errno == ENOENT) return {};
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

// Writes one side of the units from that side's whole content, a run of
// units that follow each other at a time, in their order. False with errno
// set when a write fails.
bool write_units(const file_descriptor& fd, const std::vector<unit>& units,
                 std::span<const std::uint8_t> data, bool old_side) {
  for (std::size_t i = 0; i < units.size();) {
    const std::uint64_t from = units[i].offset;
    std::uint64_t to = from;
    for (; i < units.size() && units[i].offset == to; ++i)
      to += old_side ? units[i].old_length : units[i].new_length;
    if (to > from &&
        !fd.write_all_at(data.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)),
                         static_cast<std::int64_t>(from)))
      return false;
  }
  return true;
}

// The old bytes of the units back in place: the units that follow each other
// gathered into one write.
bool write_old_units(const file_descriptor& fd, const std::vector<unit>& units) {
  byte_buffer run;
  std::uint64_t from = 0;
  auto flush = [&] {
    const bool ok = run.empty() || fd.write_all_at(run, static_cast<std::int64_t>(from));
    run.clear();
    return ok;
  };
  for (const unit& u : units) {
    if (from + run.size() != u.offset || run.size() >= kept_piece) {
      if (!flush()) return false;
      from = u.offset;
    }
    run.insert(run.end(), u.old.begin(), u.old.end());
  }
  return flush();
}

bool set_length(const file_descriptor& fd, std::uint64_t length) {
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return false;
  return static_cast<std::uint64_t>(st.st_size) == length ||
         ::ftruncate(fd.get(), static_cast<off_t>(length)) == 0;
}

bool set_length_and_flush(const file_descriptor& fd, std::uint64_t length) {
  return set_length(fd, length) && fd.sync();
}

// Renames the journal so that no open takes it for a hot one again, and
// returns where it is now (where it was when it cannot be renamed).
std::string keep_aside(int dir, const std::string& folder, const std::string& name) {
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  struct tm utc {};
  if (::gmtime_r(&now, &utc)) std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  for (int n = 1; n < 100; ++n) {
    std::string kept = name + ".kept-" + stamp;
    if (n > 1) {
      kept += '-';
      kept += std::to_string(n);
    }
    if (::renameat2(dir, name.c_str(), dir, kept.c_str(), RENAME_NOREPLACE) == 0) {
      ::fsync(dir);
      return folder + "/" + kept;
    }
    if (errno != EEXIST) break;
  }
  return folder + "/" + name;
}

// A journal found for the file, in one of its two places.
struct candidate {
  int dir = -1;
  std::string folder;
  std::string name;
  bool beside = false;
};

// The journals that may be the file's: in the scratch folder by the inode in
// their names (on any device: a file system mounted again gets another
// number), beside the file all hidden journals of its folder (the file may
// have other names there, or have been renamed since).
std::vector<std::string> names_in(int dir, bool beside, std::uint64_t inode) {
  std::vector<std::string> out;
  const int copy = ::dup(dir);
  if (copy < 0) return out;
  DIR* listing = ::fdopendir(copy);
  if (!listing) {
    ::close(copy);
    return out;
  }
  std::string ending(1, '-');
  ending += std::to_string(inode);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (beside ? is_beside_name(name)
               : name.starts_with("journal-") && name.ends_with(ending) &&
                     name.find_first_not_of("0123456789", 8) == name.size() - ending.size())
      out.push_back(name);
  }
  ::closedir(listing);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::string journal_path(const std::string& journal_dir, std::uint64_t device, std::uint64_t inode) {
  return journal_dir + "/journal-" + std::to_string(device) + "-" + std::to_string(inode);
}

std::string journal_beside(const std::string& target) {
  return folder_of(target) + "/" + journal_name_beside(target);
}

std::string interrupted_save_undone_text(const std::string& path) {
  return "An interrupted save of " + path + " was undone; the map is as it was before that save.";
}

std::string journal_no_longer_matches_text(const std::string& path, const std::string& kept) {
  return "A journal of an interrupted save of " + path +
         " no longer matches it (it changed since); it was not applied and is kept as " + kept + ".";
}

std::string journal_not_trusted_text(const std::string& path, const std::string& journal) {
  return "A journal of an interrupted save of " + path + " was not applied: " + journal +
         " belongs neither to the map's owner nor to you, or others can write it.";
}

std::string journal_in_scratch_text(const std::string& path) {
  return "The folder of " + path +
         " cannot be written, so the journal of this save is kept in your scratch folder: other users "
         "cannot see an interrupted save of it.";
}

struct stat write_journaled(const std::string& path, const std::string& target, const file_descriptor& fd,
                            const struct stat& st, std::span<const std::uint8_t> old,
                            std::span<const std::uint8_t> data, const std::string& journal_dir,
                            const std::function<void()>& before_write,
                            const std::function<void(const std::string&)>& notice) {
  const std::string verb = "Cannot write file ";
  const target_identity id = identity_with_birth(fd.get(), st);

  // Beside the map, where whoever opens it finds it; readable as the map is,
  // writable by its owner only.
  std::string shown = journal_beside(target);
  std::string name = name_of(shown);
  file_descriptor dir(::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  file_descriptor journal_fd;
  if (dir) {
    const mode_t mode = (st.st_mode & 0444) | 0600;
    journal_fd = lock_journal(dir.get(), name, true, mode, verb, path, shown);
    if (journal_fd) {
      ::fchmod(journal_fd.get(), mode);
      // Given to the map's owner where that can be done, so that it is the
      // owner's journal to everyone who opens the map.
      if (::fchown(journal_fd.get(), st.st_uid, st.st_gid) != 0) {
        // Only root can; anyone else keeps it as the user's own journal.
      }
    } else if (errno != EACCES && errno != EROFS && errno != EPERM) {
      fail(verb + path + ": cannot open its journal " + shown + ": " + std::strerror(errno));
    }
    // Not allowed to: the folder is not this user's to write, or the name is
    // held by the owner's journal, which the open before this save found
    // with nothing left to undo.
  }
  if (!journal_fd) {
    // The folder cannot take it: the private scratch folder can.
    ensure_private_dir(journal_dir);
    dir = open_private_folder(journal_dir);
    shown = journal_path(journal_dir, id.device, id.inode);
    if (!dir) fail("Cannot create file " + shown);
    name = name_of(shown);
    journal_fd = lock_journal(dir.get(), name, true, 0600, verb, path, shown);
    if (!journal_fd) fail(verb + path + ": cannot open its journal " + shown + ": " + std::strerror(errno));
    if (notice) notice(journal_in_scratch_text(path));
  }
  struct stat existing {};
  if (::fstat(journal_fd.get(), &existing) != 0 || existing.st_size != 0)
    fail(verb + path + ": an interrupted save of it has to be undone first; open it again");

  const std::vector<unit> units = units_of(changed_ranges(old, data), old, data);
  const byte_buffer journal_bytes = build_journal(target, id, old, data, units);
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

  // A longer file gets its length first, so that it is only ever the old or
  // the new one; a shorter one is cut after the writes.
  auto write_file = [&] {
    if (data.size() > old.size() && !set_length(fd, data.size())) return false;
    if (!write_units(fd, units, data, false)) return false;
    step(journal_step::file_written);
    return set_length_and_flush(fd, data.size());
  };
  if (!write_file()) {
    const std::string reason = std::strerror(errno);
    if (write_units(fd, units, old, true) && set_length_and_flush(fd, old.size())) {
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
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  const std::string target = resolved;
  const std::string verb = "Cannot open file ";
  const auto inode = static_cast<std::uint64_t>(st.st_ino);
  const auto device = static_cast<std::uint64_t>(st.st_dev);

  // Only a folder that nobody else can write is trusted to tell what the file
  // held before; beside the file, each journal is checked itself.
  std::vector<file_descriptor> dirs;
  std::vector<candidate> found;
  const std::string folder = folder_of(target);
  if (file_descriptor beside{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)}) {
    for (auto& name : names_in(beside.get(), true, inode))
      found.push_back({beside.get(), folder, name, true});
    dirs.push_back(std::move(beside));
  }
  if (!journal_dir.empty()) {
    if (file_descriptor scratch = open_private_folder(journal_dir)) {
      for (auto& name : names_in(scratch.get(), false, inode))
        found.push_back({scratch.get(), journal_dir, name, false});
      dirs.push_back(std::move(scratch));
    }
  }

  std::string notices;
  auto say = [&](const std::string& text) { notices += (notices.empty() ? "" : "\n") + text; };
  for (const candidate& c : found) {
    const std::string shown = c.folder + "/" + c.name;
    // Read before the lock only to learn whose it is: a save of another file
    // of the folder may be writing it.
    file_descriptor peek(::openat(c.dir, c.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!peek) continue;
    struct stat js {};
    if (::fstat(peek.get(), &js) != 0 || !S_ISREG(js.st_mode)) continue;
    std::uint8_t head[identity_bytes];
    const auto got = peek.read_all_at(head, sizeof head, 0);
    const auto names = named_file(std::span<const std::uint8_t>(head, got ? *got : 0));
    const bool its_name =
        c.beside ? c.name == journal_name_beside(target) : c.name == name_of(journal_path("", device, inode));
    if (names ? names->second != inode : !its_name) continue;
    if (c.beside && ((js.st_uid != st.st_uid && js.st_uid != ::geteuid()) || (js.st_mode & 022) != 0)) {
      say(journal_not_trusted_text(path, shown));
      continue;
    }
    peek.reset();

    const file_descriptor journal_fd = lock_journal(c.dir, c.name, false, 0, verb, path, shown);
    if (!journal_fd) continue;
    if (::fstat(journal_fd.get(), &js) != 0) fail(verb + path + ": cannot read its journal " + shown);
    byte_buffer bytes(static_cast<std::size_t>(js.st_size));
    const auto read = journal_fd.read_all_at(bytes.data(), bytes.size(), 0);
    if (!read) fail(verb + path + ": cannot read its journal " + shown + ": " + std::strerror(errno));
    bytes.resize(*read);
    const std::optional<journal> j = parse_journal(bytes);
    // Cut short: the save died before the file was touched.
    if (!j) {
      if (its_name || names) remove_journal(c.dir, c.name);
      continue;
    }

    auto refuse = [&](const std::string& reason) {
      fail(verb + path + ": an interrupted save of it has to be undone, and the file cannot be written (" +
           reason + "); its journal " + shown + " stays for the next open");
    };
    file_descriptor fd(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) refuse(std::strerror(errno));
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev)
      fail(verb + path + ": it changed while its journal " + shown + " was being read");
    const target_identity now = identity_with_birth(fd.get(), opened);
    const bool births_known = now.birth_ns != 0 && j->target.birth_ns != 0;
    const bool same_device = now.device == j->target.device;
    // The journal's file is gone, and its inode went to a new file since.
    if (same_device && births_known && now.birth_ns != j->target.birth_ns) {
      remove_journal(c.dir, c.name);
      continue;
    }
    // On another device, the same inode and birth make it the same file,
    // mounted again; without birth times only the content below can tell.
    if (!same_device && births_known && now.birth_ns != j->target.birth_ns) continue;

    byte_buffer file(static_cast<std::size_t>(opened.st_size));
    const auto file_read = fd.read_all_at(file.data(), file.size(), 0);
    if (!file_read || *file_read != file.size()) fail("Stream read error");
    std::optional<std::size_t> torn;
    if (!save_left(*j, file, torn)) {
      // A file elsewhere that happens to have the inode number is no reason
      // to move its journal away.
      if (!same_device && !births_known) continue;
      say(journal_no_longer_matches_text(path, keep_aside(c.dir, c.folder, c.name)));
      continue;
    }

    // The units that do not hold their old bytes, the cut one first: then a
    // rollback that is cut off in its turn leaves whole units only.
    std::vector<unit> back;
    if (torn) back.push_back(j->units[*torn]);
    for (std::size_t i = 0; i < j->units.size(); ++i) {
      const unit& u = j->units[i];
      const bool same =
          u.offset + u.old_length <= file.size() &&
          std::equal(u.old.begin(), u.old.end(), file.begin() + static_cast<std::ptrdiff_t>(u.offset));
      if (i != torn && !same && u.old_length != 0) back.push_back(u);
    }
    const bool writes = !back.empty() || file.size() != j->old_length;
    if (writes) {
      // A file the user made read-only stays untouched, even for root.
      if ((opened.st_mode & 0222) == 0) refuse("it is read-only");
      file_descriptor out(::open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
      if (!out) refuse(std::strerror(errno));
      struct stat again {};
      if (::fstat(out.get(), &again) != 0 || again.st_ino != st.st_ino || again.st_dev != st.st_dev)
        fail(verb + path + ": it changed while its journal " + shown + " was being read");
      if (j->old_length > file.size() && !set_length(out, j->old_length)) refuse(std::strerror(errno));
      if (!write_old_units(out, back)) refuse(std::strerror(errno));
      if (!set_length_and_flush(out, j->old_length)) refuse(std::strerror(errno));
    }
    // When the journal cannot go (beside a map in a folder of another user),
    // it stays: it matches only the old bytes now, and anything written later
    // does not match it. Each open finds it again, and says nothing while
    // there is nothing to undo.
    const bool removed = ::unlinkat(c.dir, c.name.c_str(), 0) == 0;
    if (removed) ::fsync(c.dir);
    if (writes || removed) say(interrupted_save_undone_text(path));
  }
  if (notices.empty()) return std::nullopt;
  return notices;
}

}  // namespace navareo
