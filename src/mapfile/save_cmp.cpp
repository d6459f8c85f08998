#include "mapfile/save_cmp.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <stdexcept>

#include "base/parse_int.h"

namespace navareo {
namespace {

// A scratch file kept open for the length of one save, so that each row costs
// a single write instead of re-creating the file. Opened like every scratch
// file: created or emptied, private, never through a symbolic link.
class scratch_stream {
 public:
  scratch_stream() = default;
  scratch_stream(const scratch_stream&) = delete;
  scratch_stream& operator=(const scratch_stream&) = delete;
  ~scratch_stream() {
    if (fd_ >= 0) ::close(fd_);
  }

  void create(const std::string& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::runtime_error("Cannot create file " + path);
  }
  bool is_open() const { return fd_ >= 0; }

  // Adds bytes at the end of what this stream wrote so far.
  void append(std::span<const std::uint8_t> data) {
    write_at(data, written_);
    written_ += static_cast<off_t>(data.size());
  }
  // Makes the file hold exactly these bytes (always the same length here).
  void overwrite(std::span<const std::uint8_t> data) {
    write_at(data, 0);
    if (written_ != static_cast<off_t>(data.size())) {
      written_ = static_cast<off_t>(data.size());
      if (::ftruncate(fd_, written_) != 0) throw std::runtime_error("Stream write error");
    }
  }

 private:
  void write_at(std::span<const std::uint8_t> data, off_t offset) {
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n =
          ::pwrite(fd_, data.data() + done, data.size() - done, offset + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("Stream write error");
      done += static_cast<std::size_t>(n);
    }
  }

  int fd_ = -1;
  off_t written_ = 0;
};

std::uint8_t low_byte(const std::string& text) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(parse_int(text)) & 0xFFu);
}

}  // namespace

std::string scratch_path(const editor_state& state, std::string_view name) {
  if (state.scratch_dir.empty()) throw std::runtime_error("The scratch folder has not been set up");
  std::string path = state.scratch_dir;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

nav_record make_nav_record(const area_row& row) {
  auto text = [&row](std::size_t i) { return i < row.sub_items.size() ? row.sub_items[i] : std::string(); };
  nav_record r;
  r.left = low_byte(text(0));
  r.top = low_byte(text(1));
  r.width = low_byte(text(2));
  r.height = low_byte(text(3));
  r.fxt = low_byte(text(4));
  r.name = row.caption;
  return r;
}

void write_zone_record(const std::string& path, const nav_record& record) {
  write_scratch_file(path, encode_record(record));
}

nav_record make_area_data(std::span<const area_row> rows, std::int32_t index, const editor_state& state) {
  if (index < 0 || static_cast<std::size_t>(index) >= rows.size())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  nav_record record = make_nav_record(rows[static_cast<std::size_t>(index)]);
  write_zone_record(scratch_path(state, zone_data_file), record);
  return record;
}

void write_header_file(const std::string& path, editor_state& state) {
  const std::int64_t size = std::int64_t{state.area_count} * static_cast<std::int64_t>(record_size);
  if (size < 0 || size > std::numeric_limits<std::int32_t>::max())
    throw std::runtime_error("Too many areas to save: " + std::to_string(state.area_count));
  state.header.nav_size = static_cast<std::int32_t>(size);
  write_scratch_file(path, encode_header(state.header));
}

namespace {

// The header names where the navigation data starts. If that is inside the
// header or past the end of the file, the file is not what the header says,
// and any cut would write bytes that come neither from it nor from the table.
void check_cut(const std::string& path, std::size_t file_size, std::int32_t start) {
  if (start < static_cast<std::int32_t>(header_size))
    throw std::runtime_error("Cannot save " + path + ": its header puts the navigation data at offset " +
                             std::to_string(start) + ", inside the header");
  if (static_cast<std::uint64_t>(start) > file_size)
    throw std::runtime_error("Cannot save " + path + ": the file has " + std::to_string(file_size) +
                             " bytes, but its navigation data should start at offset " +
                             std::to_string(start));
}

}  // namespace

byte_buffer rebuild_map_file(const std::string& path, std::span<const std::uint8_t> old_file,
                             const cmp_header& header, std::int32_t start,
                             std::span<const std::uint8_t> nav_data) {
  check_cut(path, old_file.size(), start);
  const auto head = encode_header(header);
  const auto kept = old_file.subspan(header_size, static_cast<std::size_t>(start) - header_size);
  // Sized once and filled by copies: g++ 12 at -O3 takes inserts into a
  // reserved empty vector for writes past its end and fails the build.
  byte_buffer out(static_cast<std::size_t>(start) + nav_data.size());
  auto next = std::copy(head.begin(), head.end(), out.begin());
  next = std::copy(kept.begin(), kept.end(), next);
  std::copy(nav_data.begin(), nav_data.end(), next);
  return out;
}

void save_navigation_data(editor_state& state, const area_table& table, ui_services& ui) {
  // The rows as they are now, made into records at once: whatever the
  // processed events do to the table from here on belongs to the next save.
  // A row that cannot be made into a record still fails at its own turn in the
  // loop below, after the rows before it went to the scratch files.
  const std::size_t count = table.rows().size();
  byte_buffer nav_data;
  nav_data.reserve(count * record_size);
  std::size_t valid_rows = 0;
  std::string row_failure;
  for (const area_row& row : table.rows()) {
    try {
      const record_bytes record = encode_record(make_nav_record(row));
      nav_data.insert(nav_data.end(), record.begin(), record.end());
    } catch (const std::runtime_error& e) {
      row_failure = e.what();
      break;
    }
    ++valid_rows;
  }
  state.area_count = static_cast<std::int32_t>(count);

  scratch_stream done;
  done.create(scratch_path(state, navdata_done_file));
  scratch_stream zone;
  const std::string zone_path = scratch_path(state, zone_data_file);

  // The map file gets the records built here, not what is read back from the
  // scratch file: another save run from the processed events could have
  // rewritten that file meanwhile.
  const std::span<const std::uint8_t> records(nav_data);
  for (std::size_t i = 0; i < count; ++i) {
    ui.process_events();
    if (i == valid_rows) throw std::runtime_error(row_failure);
    const auto record = records.subspan(i * record_size, record_size);
    if (!zone.is_open()) zone.create(zone_path);
    zone.overwrite(record);
    ui.process_events();
    done.append(record);
  }

  const byte_buffer old_file = read_file(state.current_file);
  // Refused before the header is touched: the check only needs the file.
  check_cut(state.current_file, old_file.size(), state.nav_start);
  write_header_file(scratch_path(state, new_header_file), state);
  const byte_buffer saved =
      rebuild_map_file(state.current_file, old_file, state.header, state.nav_start, nav_data);
  replace_file_atomically(state.current_file, saved);

  ui.show_message(saved_message);
  ui.process_events();
}

void prepare_scratch_files(editor_state& state, const failure_reporter& reporter, const std::string& dir) {
  state.scratch_dir = dir;
  try {
    ensure_private_dir(dir);
  } catch (const std::runtime_error&) {
    // Reported below, as the scratch file that cannot be created.
  }
  try {
    write_scratch_file(scratch_path(state, navdata_done_file), {});
  } catch (const std::exception& e) {
    reporter.report(e.what());
  }
  state.loading = false;
}

void delete_scratch_files(const editor_state& state) {
  if (state.scratch_dir.empty()) return;
  for (const char* name : {navdata_done_file, new_header_file, zone_data_file})
    delete_file(scratch_path(state, name));
}

void join_test_files(const editor_state& state) {
  byte_buffer joined = read_file(scratch_path(state, test_input_1));
  const byte_buffer second = read_file(scratch_path(state, test_input_2));
  joined.insert(joined.end(), second.begin(), second.end());
  write_scratch_file(scratch_path(state, test_output), joined);
}

}  // namespace navareo
