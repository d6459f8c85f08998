// Saving the area table back into the map file, and the scratch files that the
// save works through. The window's "save" button, its start-up and close steps
// and its hidden "test" button call these; navareo-cli replace shares the
// record building and the rebuild of the file's bytes.
//
// Failures are not caught here: they travel as std::runtime_error carrying the
// message the user sees ("Cannot open file <path>", "Cannot create file
// <path>", "'<text>' is not a valid integer value", ...).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "areas/area_table.h"
#include "base/failure_reporter.h"
#include "base/file_io.h"
#include "base/ui_services.h"
#include "format/cmp_format.h"
#include "format/editor_state.h"

namespace navareo {

inline constexpr const char* saved_message = "navigation data saved !";

// The scratch files, all directly in editor_state::scratch_dir.
inline constexpr const char* navdata_done_file = "navdata-done.txt";  // the records built so far
inline constexpr const char* zone_data_file = "zonedata.txt";         // the record being written
inline constexpr const char* new_header_file = "newheader.txt";       // the rewritten header
inline constexpr const char* test_input_1 = "data-1.txt";
inline constexpr const char* test_input_2 = "data-2.txt";
inline constexpr const char* test_output = "data-3.txt";

// <scratch_dir>/<name>. Throws when no scratch folder has been set yet, so a
// scratch file can never land in the file system's root.
std::string scratch_path(const editor_state& state, std::string_view name);

// A scratch file kept open for the length of one save, so that each row costs
// a single write instead of re-creating the file. Opened like every scratch
// file: created or emptied, private, never through a symbolic link.
class scratch_stream {
 public:
  explicit scratch_stream(const std::string& path);
  // Adds bytes at the end of what this stream wrote so far.
  void append(std::span<const std::uint8_t> data);
  // Makes the file hold exactly these bytes.
  void overwrite(std::span<const std::uint8_t> data);

 private:
  file_descriptor fd_;
  std::int64_t written_ = 0;
};

// The record of one table row: the caption is the name (cut to 30 bytes by
// the encoding), sub-items 0 to 4 are left, top, width, height and fxt, each
// read with parse_int and stored as its low 8 bits. A missing sub-item reads
// as the empty text and so fails like any other text that is not a number.
nav_record make_nav_record(const area_row& row);

// Replaces the whole content of the scratch file with the record's 35 bytes.
void write_zone_record(scratch_stream& file, const nav_record& record);

// Builds the record of rows[index] and writes it to the open zonedata.txt.
// Throws std::out_of_range for an index outside the rows.
nav_record make_area_data(std::span<const area_row> rows, std::int32_t index, scratch_stream& zone_file);

// Sets the header image's nav_size to area_count * 35 and replaces the whole
// file at path with the header's 28 bytes. Refuses a count whose size does not
// fit the header's signed 32-bit field.
void write_header_file(const std::string& path, editor_state& state);

// The map file as a save leaves it: header (its nav_size already set), the old
// bytes from 28 up to start, then nav_data. A start below 28 or beyond the end
// of old_file is refused (nothing could be cut there without inventing bytes);
// path only names the file in that message.
byte_buffer rebuild_map_file(const std::string& path, std::span<const std::uint8_t> old_file,
                             const cmp_header& header, std::int32_t start,
                             std::span<const std::uint8_t> nav_data);

// Writes state.current_file as a save leaves it, with state.header (nav_size
// already set) and nav_data, keeping the bytes before nav_start as they were
// loaded. When the file is no longer what was loaded or last saved, it asks
// ui whether to overwrite its zones (false: nothing is written, and false is
// returned); when even the bytes before the navigation data differ, it refuses
// and the file must be opened again. On success state.loaded describes the
// new file. A file rewritten in place is journaled for the length of the
// write, beside it or, when its folder cannot be written, in journal_dir (the
// scratch folder when empty), which ui is told with show_message.
bool write_map_file(editor_state& state, std::span<const std::uint8_t> nav_data, ui_services& ui,
                    const std::string& journal_dir);

// The same for navigation data that is made while the file is written, so
// that a large map is never held in memory: the checks come first (a file
// that cannot be written is refused before anything is made), then
// write_records appends the new records to the sink it gets, behind the map's
// start, while the disk keeps what it was given. write_records returns false
// to leave the file as it was (false is returned then too); nav_size is set
// from what it appended. The bytes of `after` follow the navigation data.
bool write_map_file_streamed(editor_state& state, ui_services& ui, const std::string& journal_dir,
                             const std::function<bool(byte_sink& records)>& write_records,
                             std::span<const std::uint8_t> after = {});

inline std::string changed_beyond_zones_text(const std::string& path) {
  return changed_on_disk_text(path) +
         ", and not only its zones: nothing was saved. Open it again to edit what it holds now";
}

// The "save" command. Takes everything it needs (file name, header, nav_start
// and the rows) at its start, so that the events it lets the window process
// (twice per row) can change nothing of what it writes. Writes the scratch
// files step by step, then the map file (write_map_file), shows "navigation
// data saved !" and lets pending events run. Returns false when the user chose
// not to overwrite a file that changed on disk.
bool save_navigation_data(editor_state& state, const area_table& table, ui_services& ui);

// Start-up: sets scratch_dir to dir (created private when missing), empties
// navdata-done.txt and clears loading. A failure to create the file goes to
// the reporter, and start-up goes on with scratch_dir set.
void prepare_scratch_files(editor_state& state, const failure_reporter& reporter,
                           const std::string& dir = scratch_dir_path());

// Close: deletes navdata-done.txt, newheader.txt and zonedata.txt, in this
// order, skipping any that is missing or cannot be deleted.
void delete_scratch_files(const editor_state& state);

// The hidden "test" command: data-3.txt becomes data-1.txt followed by
// data-2.txt. A missing input fails it before data-3.txt is written.
void join_test_files(const editor_state& state);

}  // namespace navareo
