// The rollback journal of a save that writes into a map file itself (the file
// has several names, or its folder or owner keep a new file from taking its
// place). Before the first byte of the file changes, its identity, its length
// and the original bytes of every range the write touches go to a journal in
// the user's private scratch folder, flushed with the folder; the journal goes
// only after the file's new content has been flushed. A save killed in between
// leaves a "hot" journal: complete (its checksum holds) and naming a file that
// is still there (same device and inode), and the next program that opens the
// file puts the original bytes back.
//
// replace_file_atomically (file_io) writes through write_journaled; every path
// that opens a map (the window's open, each navareo-cli command) calls
// undo_interrupted_save first.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/file_descriptor.h"
#include "base/scratch_dir.h"

namespace navareo {

// The steps of a journaled write at which io_faults::at_step is called, in
// this order.
namespace journal_step {
inline constexpr const char* journal_written = "journal written";  // before its flush
inline constexpr const char* journal_flushed = "journal flushed";  // file and folder
inline constexpr const char* file_written = "file written";        // before its flush
inline constexpr const char* file_flushed = "file flushed";
inline constexpr const char* journal_removed = "journal removed";  // before the folder's flush
}  // namespace journal_step

// Where the journal of the file with this device and inode lives.
std::string journal_path(const std::string& journal_dir, std::uint64_t device, std::uint64_t inode);

// Makes data the content of the open file fd, named path in messages; st is
// what fd is, old its whole content now. Only the ranges that differ are
// written. before_write runs once the journal is safe on disk and before the
// file changes; whatever it throws ends the save with the file untouched and
// no journal left. When the write fails, the old bytes are written back from
// memory; when even that fails, the journal stays for the next open. Returns
// the file's state afterwards.
struct stat write_journaled(const std::string& path, const file_descriptor& fd, const struct stat& st,
                            std::span<const std::uint8_t> old, std::span<const std::uint8_t> data,
                            const std::string& journal_dir, const std::function<void()>& before_write);

std::string interrupted_save_undone_text(const std::string& path);

// Looks in journal_dir for a journal of the file at path (links followed). A
// hot one is rolled back: the original bytes and length are put back and
// flushed, the journal is removed (flushed), and the notice
// interrupted_save_undone_text(path) is returned. An incomplete journal, or
// one whose file is gone, is removed without a word. Nothing happens when
// there is no such file, no journal or no private folder to look in. Throws,
// keeping the journal, when the rollback cannot be written, and when another
// program is saving the file at this moment.
std::optional<std::string> undo_interrupted_save(const std::string& path,
                                                 const std::string& journal_dir = scratch_dir_path());

}  // namespace navareo
