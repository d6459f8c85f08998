// One open file descriptor, closed when it goes away, with the loops that read
// or write a whole buffer. Every read, write, flush and rename of the program
// goes through here, so the test seam (io_faults) reaches all of them: the map
// file, the scratch files, the picture copy and navareo-cli's output.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace navareo {

// Test seam: failures to inject into the next calls. Reset by tests.
struct io_faults {
  std::optional<std::size_t> fail_write_after;  // bytes that may still be written
  bool disk_full = false;                       // writes fail with ENOSPC
  bool fail_fsync = false;
  bool fail_rename = false;
  bool fail_read = false;  // reads fail with EIO
  bool fail_once = false;  // fail_write_after ends with the write it failed
  // Called after every piece a write puts on disk, with the bytes that write
  // has put so far; a test program pauses here to be killed mid-write.
  std::function<void(std::size_t written)> after_write{};
  // Called just before a rename puts a new file in place.
  std::function<void()> before_rename{};
  // Called at the steps of a save into the file itself (save_journal.h names
  // them), so that a test can stop it between them.
  std::function<void(const char* step)> at_step{};
  // Bytes per piece of a write when set, so that a test finds more moments
  // to stop a write at.
  std::size_t write_piece = 0;
  // Only fdatasync fails: a write-back error, which the system reports once.
  bool fail_data_sync = false;
};
io_faults& injected_io_faults();

class file_descriptor {
 public:
  file_descriptor() = default;
  explicit file_descriptor(int fd) : fd_(fd) {}
  ~file_descriptor() { reset(); }
  file_descriptor(file_descriptor&& other) noexcept : fd_(other.release()) {}
  file_descriptor& operator=(file_descriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  file_descriptor(const file_descriptor&) = delete;
  file_descriptor& operator=(const file_descriptor&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);
  // Closes now and tells whether the system accepted the close (a network
  // file system may report a failed write only here); errno is kept.
  bool close();

  // Reads until count bytes have come or the file ends: the bytes read, or
  // nothing with errno set on failure. The _at form reads from offset on
  // without moving the file position.
  std::optional<std::size_t> read_all(void* into, std::size_t count) const;
  std::optional<std::size_t> read_all_at(void* into, std::size_t count, std::int64_t offset) const;
  // Writes every byte; false with errno set on failure.
  bool write_all(std::span<const std::uint8_t> data) const;
  bool write_all_at(std::span<const std::uint8_t> data, std::int64_t offset) const;
  bool sync() const;
  // fdatasync: the bytes on disk, and only what it takes to read them back.
  bool sync_data() const;

 private:
  // Reads and writes at offset (pread/pwrite), or at the file position without one.
  std::optional<std::size_t> read_loop(void* into, std::size_t count,
                                       std::optional<std::int64_t> offset) const;
  bool write_loop(std::span<const std::uint8_t> data, std::optional<std::int64_t> offset) const;

  int fd_ = -1;
};

// rename(2) through the seam; false with errno set.
bool rename_path(int from_dir, const std::string& from, int to_dir, const std::string& to);

}  // namespace navareo
