// The rollback journal of a save that writes into a map file itself (the file
// has several names, or its folder or owner keep a new file from taking its
// place). Before the first byte of the file changes, the journal records the
// file's identity, its old and new length, a checksum of the bytes the save
// leaves alone, and for every range it touches the old bytes and a checksum
// of the new ones; it is flushed with its folder, and goes only after the
// file's new content has been flushed. It lives beside the map as a hidden
// file (.town.cmp.navareo-journal), where every user who opens the map finds
// it, or in the user's private scratch folder when the map's folder cannot be
// written.
//
// A save killed in between leaves a "hot" journal, and the next program that
// opens the file puts the old bytes back, but only when the file still holds
// exactly what the save could have left: the old or the new length, and in
// each range its old or its new bytes. Anything else means the file changed
// after the save died (put back with cp, saved by someone who did not see the
// journal, a new file on a reused inode): the journal is kept aside for a
// person to look at, and the file is read as it is.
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

// Where the journal of the file with this device and inode lives in the
// scratch folder, and where the journal of the file target (links followed)
// lives beside it.
std::string journal_path(const std::string& journal_dir, std::uint64_t device, std::uint64_t inode);
std::string journal_beside(const std::string& target);

// Makes data the content of the open file fd, named path in messages and
// target once links are followed; st is what fd is, old its whole content
// now. Only the ranges that differ are written. The journal goes beside
// target, or to journal_dir when target's folder cannot take it, and then
// notice gets journal_in_scratch_text(path). before_write runs once the
// journal is safe on disk and before the file changes; whatever it throws
// ends the save with the file untouched and no journal left. When the write
// fails, the old bytes are written back from memory; when even that fails,
// the journal stays for the next open. Returns the file's state afterwards.
struct stat write_journaled(const std::string& path, const std::string& target, const file_descriptor& fd,
                            const struct stat& st, std::span<const std::uint8_t> old,
                            std::span<const std::uint8_t> data, const std::string& journal_dir,
                            const std::function<void()>& before_write,
                            const std::function<void(const std::string&)>& notice = {});

std::string interrupted_save_undone_text(const std::string& path);
std::string journal_no_longer_matches_text(const std::string& path, const std::string& kept);
std::string journal_not_trusted_text(const std::string& path, const std::string& journal);
std::string journal_in_scratch_text(const std::string& path);

// Looks for the journals of the file at path (links followed): beside it,
// and in journal_dir by its inode on any device (a file system mounted again
// gets another device number). A hot journal that the file still matches is
// rolled back: the old bytes and length are put back and flushed, the journal
// is removed (flushed), and interrupted_save_undone_text(path) is returned.
// One that the file no
// longer matches is renamed aside and journal_no_longer_matches_text is
// returned; one beside the file that neither the file's owner nor this user
// owns, or that others can write, is left alone and reported with
// journal_not_trusted_text. An incomplete journal, or one whose file is gone,
// is removed without a word. Several notices come one a line. Throws,
// keeping the journal, when the rollback cannot be written, and when another
// program is saving the file at this moment.
std::optional<std::string> undo_interrupted_save(const std::string& path,
                                                 const std::string& journal_dir = scratch_dir_path());

}  // namespace navareo
