#include "mapfile/save_cmp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

#include "areas/row_numbers.h"

namespace navareo {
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

// Whether two files hold the same bytes before their navigation data, apart
// from the navigation data's size (a program that rewrote only the zones
// changed that too).
bool same_map_data(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  constexpr std::size_t nav_size_at = 24;
  if (a.size() != b.size() || a.size() < header_size) return false;
  return std::equal(a.begin(), a.begin() + nav_size_at, b.begin()) &&
         std::equal(a.begin() + header_size, a.end(), b.begin() + header_size);
}

}  // namespace

scratch_stream::scratch_stream(const std::string& path) : fd_(open_scratch_file(path, true)) {}

void scratch_stream::append(std::span<const std::uint8_t> data) {
  if (!fd_.write_all_at(data, written_)) throw std::runtime_error("Stream write error");
  written_ += static_cast<std::int64_t>(data.size());
}

void scratch_stream::overwrite(std::span<const std::uint8_t> data) {
  if (!fd_.write_all_at(data, 0)) throw std::runtime_error("Stream write error");
  if (written_ != static_cast<std::int64_t>(data.size())) {
    written_ = static_cast<std::int64_t>(data.size());
    if (::ftruncate(fd_.get(), static_cast<off_t>(written_)) != 0)
      throw std::runtime_error("Stream write error");
  }
}

std::string scratch_path(const editor_state& state, std::string_view name) {
  if (state.scratch_dir.empty()) throw std::runtime_error("The scratch folder has not been set up");
  std::string path = state.scratch_dir;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

nav_record make_nav_record(const area_row& row) {
  const row_numbers n = read_row_numbers(row, 5, missing_sub_item::empty_text);
  if (!n.has(5)) throw std::runtime_error(n.reason);
  // Each number keeps its low 8 bits, as a byte field stores it.
  const auto low_byte = [](std::int32_t v) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFFu);
  };
  return nav_record{low_byte(n.value[0]), low_byte(n.value[1]), low_byte(n.value[2]),
                    low_byte(n.value[3]), low_byte(n.value[4]), row.caption};
}

void write_zone_record(scratch_stream& file, const nav_record& record) {
  file.overwrite(encode_record(record));
}

nav_record make_area_data(std::span<const area_row> rows, std::int32_t index, scratch_stream& zone_file) {
  if (index < 0 || static_cast<std::size_t>(index) >= rows.size())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  nav_record record = make_nav_record(rows[static_cast<std::size_t>(index)]);
  write_zone_record(zone_file, record);
  return record;
}

void write_header_file(const std::string& path, editor_state& state) {
  const std::int64_t size = std::int64_t{state.area_count} * static_cast<std::int64_t>(record_size);
  if (size < 0 || size > std::numeric_limits<std::int32_t>::max())
    throw std::runtime_error("Too many areas to save: " + std::to_string(state.area_count));
  state.header.nav_size = static_cast<std::int32_t>(size);
  write_scratch_file(path, encode_header(state.header));
}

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

namespace {

// The checks and the write of write_map_file; write(kept, out) puts the new
// file's bytes into out from the bytes kept before the navigation data, or
// returns false to leave the file as it was.
template <typename write_fn>
bool write_checked_map_file(editor_state& state, ui_services& ui, const std::string& journal_dir,
                            write_fn write) {
  const std::string& path = state.current_file;
  struct stat st {};
  const file_descriptor fd = open_regular_file(path, st);
  const file_identity now = identity_of(st);
  const auto size = static_cast<std::size_t>(st.st_size);
  std::shared_ptr<const loaded_file> loaded = state.loaded;
  byte_buffer current;
  std::span<const std::uint8_t> kept;
  if (loaded && loaded->has_prefix) {
    kept = loaded->prefix;
    if (now != loaded->identity) {
      // Someone else wrote the file. Its zones may be overwritten when the
      // user says so; the rest of the map never, or the save would splice
      // the header and data read then onto what is there now.
      if (size < kept.size() || !same_map_data(kept, current = read_range(fd, 0, kept.size())))
        throw std::runtime_error(changed_beyond_zones_text(path));
      if (!ui.confirm_overwrite_changed(path)) return false;
    }
  } else {
    current = read_range(fd, 0, std::min<std::size_t>(size, std::max<std::int32_t>(state.nav_start, 0)));
    check_cut(path, size, state.nav_start);
    kept = current;
  }
  replace_options options;
  options.journal_dir = journal_dir;
  options.expected = now;
  options.notice = [&ui](const std::string& text) { ui.show_message(text); };
  file_replacement out(path, options);
  if (!write(kept, out)) return false;
  auto after = std::make_shared<loaded_file>();
  after->identity = out.commit();
  // The new file's start: the header as written, then the kept bytes.
  after->prefix.assign(kept.begin(), kept.begin() + state.nav_start);
  const auto head = encode_header(state.header);
  std::copy(head.begin(), head.end(), after->prefix.begin());
  after->has_prefix = true;
  state.loaded = std::move(after);
  return true;
}

// The records part of a file being written: sizes count from its start.
class records_after final : public byte_sink {
 public:
  records_after(file_replacement& file, std::int64_t start) : file_(file), start_(start) {}
  void append(std::span<const std::uint8_t> bytes) override { file_.append(bytes); }
  std::int64_t size() const override { return file_.size() - start_; }
  void truncate(std::int64_t size) override { file_.truncate(start_ + size); }

 private:
  file_replacement& file_;
  std::int64_t start_;
};

}  // namespace

bool write_map_file(editor_state& state, std::span<const std::uint8_t> nav_data, ui_services& ui,
                    const std::string& journal_dir) {
  return write_checked_map_file(
      state, ui, journal_dir, [&](std::span<const std::uint8_t> kept, file_replacement& out) {
        out.append(rebuild_map_file(state.current_file, kept, state.header, state.nav_start, nav_data));
        return true;
      });
}

bool write_map_file_streamed(editor_state& state, ui_services& ui, const std::string& journal_dir,
                             const std::function<bool(byte_sink& records)>& write_records,
                             std::span<const std::uint8_t> after) {
  return write_checked_map_file(
      state, ui, journal_dir, [&](std::span<const std::uint8_t> kept, file_replacement& out) {
        const std::int32_t start = state.nav_start;
        check_cut(state.current_file, kept.size(), start);
        // The header goes in again once the records' size is known.
        out.append(kept.first(static_cast<std::size_t>(start)));
        records_after records(out, start);
        if (!write_records(records)) return false;
        const std::int64_t nav_size = records.size();
        if (nav_size > std::numeric_limits<std::int32_t>::max())
          throw std::runtime_error("Too many areas to save: " +
                                   std::to_string(nav_size / static_cast<std::int64_t>(record_size)));
        state.header.nav_size = static_cast<std::int32_t>(nav_size);
        out.overwrite(0, encode_header(state.header));
        out.append(after);
        return true;
      });
}

bool save_navigation_data(editor_state& state, const area_table& table, ui_services& ui) {
  // Everything the save writes, taken now: whatever the processed events do
  // from here on belongs to the next save.
  editor_state taken = state;
  const std::vector<area_row> rows = table.rows();
  const auto count = static_cast<std::int32_t>(rows.size());
  state.area_count = count;
  taken.area_count = count;

  scratch_stream done(scratch_path(taken, navdata_done_file));
  std::optional<scratch_stream> zone;
  byte_buffer nav_data;
  nav_data.reserve(rows.size() * record_size);
  for (std::int32_t i = 0; i < count; ++i) {
    ui.process_events();
    if (!zone) zone.emplace(scratch_path(taken, zone_data_file));
    const record_bytes record = encode_record(make_area_data(rows, i, *zone));
    ui.process_events();
    done.append(record);
    nav_data.insert(nav_data.end(), record.begin(), record.end());
  }

  if (taken.current_file.empty()) throw std::runtime_error("Cannot open file ");
  {
    // Refused before the header is touched: the check only needs the file.
    struct stat st {};
    open_regular_file(taken.current_file, st);
    if (!taken.loaded || !taken.loaded->has_prefix)
      check_cut(taken.current_file, static_cast<std::size_t>(st.st_size), taken.nav_start);
  }
  write_header_file(scratch_path(taken, new_header_file), taken);
  if (!write_map_file(taken, nav_data, ui, taken.scratch_dir)) return false;
  // The window refuses to open another file while a save runs; should that
  // have happened all the same, the new file's state stays as it is.
  if (state.current_file == taken.current_file) {
    state.header.nav_size = taken.header.nav_size;
    state.loaded = taken.loaded;
  }

  ui.show_message(saved_message);
  ui.process_events();
  return true;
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
    delete_scratch_file(scratch_path(state, name));
}

void join_test_files(const editor_state& state) {
  byte_buffer joined = read_scratch_file(scratch_path(state, test_input_1));
  const byte_buffer second = read_scratch_file(scratch_path(state, test_input_2));
  joined.insert(joined.end(), second.begin(), second.end());
  write_scratch_file(scratch_path(state, test_output), joined);
}

}  // namespace navareo
