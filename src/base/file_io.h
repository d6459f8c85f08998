// Whole-file reads and writes with the messages the user sees when they fail,
// the safe rewrite of a map file, and the per-user scratch folder.
// Every system call that reads or writes goes through file_descriptor and its
// seam (io_faults), so the failure paths are tested without patching the system.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/file_descriptor.h"
#include "base/scratch_dir.h"

namespace navareo {

using byte_buffer = std::vector<std::uint8_t>;

// Opens a file for reading without ever blocking on it, and only when it is a
// regular file (a FIFO would hang the program, a device would never end).
// Throws "Cannot open file <path>" when it cannot be opened or is a folder,
// "Cannot open file <path>: it is not a regular file" for anything else.
file_descriptor open_regular_file(const std::string& path, struct stat& st);

// Reads the whole file, as above. Throws "Stream read error" when a read fails.
byte_buffer read_file(const std::string& path);
// length bytes from offset; "Stream read error" when the file holds fewer.
byte_buffer read_range(const file_descriptor& fd, std::int64_t offset, std::size_t length);

// What tells a file apart from the one that was read: which file it is, its
// length and its last change.
struct file_identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;
  friend bool operator==(const file_identity&, const file_identity&) = default;
};
file_identity identity_of(const struct stat& st);
// The file a path names now (links followed), or nothing when there is none.
std::optional<file_identity> identity_of_path(const std::string& path);

inline std::string changed_on_disk_text(const std::string& path) {
  return path + " changed on disk since it was opened";
}

struct replace_options {
  // Where the journal of a file rewritten in place goes when the file's
  // folder cannot take it (save_journal.h); the scratch folder when empty.
  std::string journal_dir;
  // When set, the file must still be this one right before it is replaced;
  // otherwise nothing is written and changed_on_disk_text is thrown.
  std::optional<file_identity> expected;
  // What a rewrite in place has to tell the user (its journal went to the
  // scratch folder, where other users cannot see it).
  std::function<void(const std::string&)> notice;
};

// Replaces an existing file's content. Normally a temporary file beside it is
// written, flushed and renamed over it, keeping its owner, group, mode (setuid
// and setgid included), ACLs and extended attributes. When that rename would
// change what the file is (its folder cannot be written, it has several hard
// links, or its owner, group or attributes cannot be given to a new file), the
// new content is written into the file itself instead, journaled (beside
// it, else in journal_dir) so that a crash in the middle is undone by the next open
// (save_journal.h); if that write fails the old bytes are written back, and
// when even that fails the message says that the next open puts them back.
// A symbolic link is followed to its target. On any failure of the rename way
// the file is left exactly as it was and no temporary file stays behind;
// temporary files of earlier runs that were killed are removed. A file without
// write permission is refused with "Cannot create file <path>".
// Returns what the file is afterwards.
file_identity replace_file_atomically(const std::string& path, std::span<const std::uint8_t> data,
                                      const replace_options& options = {});

// Bytes handed over piece by piece as they are made.
class byte_sink {
 public:
  // Adds bytes after the last ones.
  virtual void append(std::span<const std::uint8_t> bytes) = 0;
  // How many bytes there are.
  virtual std::int64_t size() const = 0;
  // Keeps only the first `size` bytes (no more than there are); what is
  // appended next goes after them.
  virtual void truncate(std::int64_t size) = 0;

 protected:
  byte_sink() = default;
  byte_sink(const byte_sink&) = default;
  byte_sink& operator=(const byte_sink&) = default;
  ~byte_sink() = default;
};

// replace_file_atomically for content that is made while it is written, so
// that it is never held whole in memory. The constructor refuses what
// replace_file_atomically refuses, with the same messages, before anything is
// written. The content goes to the temporary file as it is appended (the
// rewrite in place keeps it in memory until commit); commit puts it in place
// as replace_file_atomically does, and an object that goes away without a
// commit leaves the file as it was and no temporary file behind.
class file_replacement final : public byte_sink {
 public:
  explicit file_replacement(const std::string& path, const replace_options& options = {});
  ~file_replacement();
  file_replacement(const file_replacement&) = delete;
  file_replacement& operator=(const file_replacement&) = delete;

  // Failures throw "Cannot write file <path>: <reason>".
  void append(std::span<const std::uint8_t> bytes) override;
  // The same; the rewrite in place keeps the buffer itself when it is the
  // first, so that a whole file made in memory is not held twice.
  void append(byte_buffer&& bytes);
  std::int64_t size() const override;
  void truncate(std::int64_t size) override;
  // Writes over bytes already appended, from offset on.
  void overwrite(std::int64_t offset, std::span<const std::uint8_t> bytes);
  // Puts the new content in place; returns what the file is afterwards.
  file_identity commit();

 private:
  struct parts;
  std::unique_ptr<parts> parts_;
};

// Creates a new file, or replaces one, through a temporary file and a rename,
// so that a failed write leaves no partial file (navareo-cli's pictures).
void write_new_file(const std::string& path, std::span<const std::uint8_t> data);

bool file_exists(const std::string& path);

// Deletes a file; false when it did not exist or could not be deleted.
bool delete_file(const std::string& path);

// Scratch files live directly in a private folder. They are opened relative
// to that folder, checked when it is opened, never through a symbolic link and
// never blocking on a FIFO. Messages: "Cannot create file <path>" (with the
// reason when the folder is not private), "Cannot open file <path>",
// "Stream write error", "Stream read error".
file_descriptor open_scratch_file(const std::string& path, bool for_writing);
void write_scratch_file(const std::string& path, std::span<const std::uint8_t> data);
byte_buffer read_scratch_file(const std::string& path);
bool delete_scratch_file(const std::string& path);

}  // namespace navareo
