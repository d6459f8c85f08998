/*
 * Moves whole buffers through system calls that may take or give fewer bytes than asked. The plain
 * and the _at forms share one loop for reading and one for writing, where a missing offset means
 * the file position. Those loops, the flushes and the rename look at one process-wide io_faults
 * before they call the system, and set errno as a real failure would.
 */
#include "base/file_descriptor.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace navareo {
namespace {

io_faults faults;

}  // namespace

io_faults& injected_io_faults() { return faults; }

void file_descriptor::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

bool file_descriptor::close() {
  // The descriptor is gone after close(2) whatever it returns; EINTR must not
  // lead to a second close of a number that may already be reused.
  const int fd = release();
  // Holding no descriptor counts as success, so a second call is harmless.
  return fd < 0 || ::close(fd) == 0 || errno == EINTR;
}

std::optional<std::size_t> file_descriptor::read_all(void* into, std::size_t count) const {
  return read_loop(into, count, std::nullopt);
}

std::optional<std::size_t> file_descriptor::read_all_at(void* into, std::size_t count,
                                                        std::int64_t offset) const {
  return read_loop(into, count, offset);
}

std::optional<std::size_t> file_descriptor::read_loop(void* into, std::size_t count,
                                                      std::optional<std::int64_t> offset) const {
  auto* to = static_cast<std::uint8_t*>(into);
  std::size_t done = 0;
  while (done < count) {
    if (faults.fail_read) {
      errno = EIO;
      return std::nullopt;
    }
    // A short read goes on where it stopped: at offset 100, with 30 of 80 bytes done, pread asks
    // for 50 at 130.
    const ssize_t n =
        offset ? ::pread(fd_, to + done, count - done, static_cast<off_t>(*offset + std::int64_t(done)))
               : ::read(fd_, to + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    // The end of the file is no failure; the caller sees it as a result below count.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool file_descriptor::write_all(std::span<const std::uint8_t> data) const {
  return write_loop(data, std::nullopt);
}

bool file_descriptor::write_all_at(std::span<const std::uint8_t> data, std::int64_t offset) const {
  return write_loop(data, offset);
}

bool file_descriptor::write_loop(std::span<const std::uint8_t> data,
                                 std::optional<std::int64_t> offset) const {
  // Pieces of at most 1 MiB, so that a test pausing after a piece finds the
  // file half written.
  const std::size_t piece = faults.write_piece ? faults.write_piece : std::size_t{1} << 20;
  std::size_t done = 0;
  while (done < data.size()) {
    std::size_t chunk = std::min(piece, data.size() - done);
    if (faults.disk_full) {
      errno = ENOSPC;
      return false;
    }
    if (faults.fail_write_after) {
      if (*faults.fail_write_after == 0) {
        // Without fail_once the allowance stays at 0 and later writes fail too.
        if (faults.fail_once) faults.fail_write_after.reset();
        errno = EIO;
        return false;
      }
      // With 10 bytes allowed and 16 to write, 10 reach the file and the next round fails. The cap
      // also keeps the subtraction below from wrapping.
      chunk = std::min(chunk, *faults.fail_write_after);
    }
    const ssize_t n =
        offset ? ::pwrite(fd_, data.data() + done, chunk, static_cast<off_t>(*offset + std::int64_t(done)))
               : ::write(fd_, data.data() + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // No progress on a piece that is never empty would loop forever, and a zero return sets no
    // errno.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    if (faults.fail_write_after) *faults.fail_write_after -= static_cast<std::size_t>(n);
    done += static_cast<std::size_t>(n);
    if (faults.after_write) faults.after_write(done);
  }
  return true;
}

bool file_descriptor::sync() const {
  if (faults.fail_fsync) {
    errno = EIO;
    return false;
  }
  return ::fsync(fd_) == 0;
}

bool file_descriptor::sync_data() const {
  // fail_data_sync is looked at only here, so sync can still succeed while this fails.
  if (faults.fail_fsync || faults.fail_data_sync) {
    errno = EIO;
    return false;
  }
  return ::fdatasync(fd_) == 0;
}

bool rename_path(int from_dir, const std::string& from, int to_dir, const std::string& to) {
  if (faults.fail_rename) {
    errno = EIO;
    return false;
  }
  return ::renameat(from_dir, from.c_str(), to_dir, to.c_str()) == 0;
}

}  // namespace navareo
