// Whole-file reads and writes with the messages the user sees when they fail,
// the crash-safe replacement of a map file, and the per-user scratch folder.
// Every system call that writes goes through a small seam that tests can make
// fail (io_faults), so the failure paths are tested without patching the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace navareo {

using byte_buffer = std::vector<std::uint8_t>;

// Reads the whole file. Throws "Cannot open file <path>" when it cannot be
// opened (or is a folder), "Stream read error" when a read fails.
byte_buffer read_file(const std::string& path);

// Creates or replaces the file with exactly these bytes. Scratch files are
// opened without following a symbolic link. Throws "Cannot create file <path>"
// when it cannot be created, "Stream write error" when writing fails.
void write_scratch_file(const std::string& path, std::span<const std::uint8_t> data);

// Replaces an existing file's content as one step: a temporary file beside it
// is written, flushed and renamed over it, keeping its permissions. A symbolic
// link is followed to its target. On any failure the file is left exactly as
// it was and no temporary file stays behind. A file without write permission
// is refused with "Cannot create file <path>".
void replace_file_atomically(const std::string& path, std::span<const std::uint8_t> data);

bool file_exists(const std::string& path);

// Deletes a file; false when it did not exist or could not be deleted.
bool delete_file(const std::string& path);

// The scratch folder: $XDG_CACHE_HOME/navareo, else ~/.cache/navareo, created
// (mode 0700) when missing. Ends without a slash.
std::string scratch_dir_path();
void ensure_private_dir(const std::string& path);

// Test seam: failures to inject into the next writes. Reset by tests.
struct io_faults {
  std::optional<std::size_t> fail_write_after;  // bytes that may still be written
  bool disk_full = false;                       // writes fail with ENOSPC
  bool fail_fsync = false;
  bool fail_rename = false;
};
io_faults& injected_io_faults();

}  // namespace navareo
