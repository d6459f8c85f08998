#include "mapfile/load_cmp.h"

#include <sys/stat.h>

#include <memory>
#include <stdexcept>

#include "base/cp1250.h"
#include "base/file_io.h"

namespace navareo {
namespace {

class loading_flag {
 public:
  explicit loading_flag(editor_state& state) : state_(state) { state_.loading = true; }
  ~loading_flag() { state_.loading = false; }
  loading_flag(const loading_flag&) = delete;
  loading_flag& operator=(const loading_flag&) = delete;

 private:
  editor_state& state_;
};

}  // namespace

std::string base_name(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// The report lines of a map file of file_size bytes, the header image and
// nav_start; read(offset, length) gives the bytes of the file it needs.
template <typename read_fn>
void write_report(const std::string& path, std::int64_t file_size, read_fn read, editor_state& state,
                  ui_services& ui, bool stop_before_misfit = false) {
  ui.clear_report();
  for (int i = 0; i < 3; ++i) ui.append_report_line(" ");
  ui.append_report_line(base_name(path));

  if (file_size < static_cast<std::int64_t>(header_size))
    throw map_file_error("the file is shorter than the " + std::to_string(header_size) +
                         " bytes of a map file's header");
  const cmp_header header = decode_header(read(0, header_size));
  state.header = header;

  if (header.version == supported_version) {
    ui.append_report_line("file format version (must be 331) : " + std::to_string(header.version));
  } else {
    ui.show_message(version_warning_text);
    ui.append_report_line("WARNING !!!");
    ui.append_report_line("file format version is : " + std::to_string(header.version) +
                          " instead of 331 ! file is probably not valid cmp !!!");
  }
  ui.append_report_line("style file : " + std::to_string(header.style_file));
  ui.append_report_line("sample number : " + std::to_string(header.sample_number));
  ui.append_report_line("size of route data : " + std::to_string(header.route_size));
  ui.append_report_line("size of object data : " + std::to_string(header.object_size));
  ui.append_report_line("size of colmuns data : " + std::to_string(header.column_size));
  ui.append_report_line("size of block colmuns data " + std::to_string(header.block_size));
  ui.append_report_line("size of navigation data : " + std::to_string(header.nav_size));

  state.nav_start = nav_start(header);
  const std::int64_t trailing = trailing_bytes(header, file_size);
  if (stop_before_misfit && trailing < 0) {
    check_navigation_span(header, file_size);
    // An empty navigation data that starts past the end never fails a load,
    // but a report cannot say how much lies after it.
    throw map_file_error(navigation_misfit_reason(header.nav_size, state.nav_start, file_size));
  }
  ui.append_report_line("trash after end : " + std::to_string(trailing) + " bytes");
  // A negative nav_size can make the count 60 in a file shorter than that:
  // there is no trailer to read then, and the step is skipped as its
  // failure would be.
  if (trailing == signature_size && file_size >= signature_size) {
    try {
      const auto trailer = read(file_size - signature_size, signature_size);
      ui.append_report_line("");
      ui.append_report_line("junction 25 signature : " + utf8_from_cp1250(signature_text(trailer)));
    } catch (const std::runtime_error&) {
      // The signature is only shown; a failure to read it is ignored.
    }
  }
}

}  // namespace

void report_map_file(const std::string& path, std::span<const std::uint8_t> bytes, editor_state& state,
                     ui_services& ui) {
  const auto read = [bytes](std::int64_t offset, std::size_t length) {
    return bytes.subspan(static_cast<std::size_t>(offset), length);
  };
  write_report(path, static_cast<std::int64_t>(bytes.size()), read, state, ui);
  check_navigation_span(state.header, static_cast<std::int64_t>(bytes.size()));
}

void report_map_file(const std::string& path, editor_state& state, ui_services& ui) {
  nav_reader map(path);
  const auto read = [&map](std::int64_t offset, std::size_t length) { return map.read(offset, length); };
  write_report(path, map.file_size(), read, state, ui, true);
  check_navigation_span(state.header, map.file_size());
}

area_row row_of_record(const nav_record& r) {
  return area_row{r.name,
                  {std::to_string(r.left), std::to_string(r.top), std::to_string(r.width),
                   std::to_string(r.height), std::to_string(r.fxt)}};
}

void load_cmp(const std::string& path, editor_state& state, area_table& table, ui_services& ui) {
  {
    loading_flag flag(state);
    // Only what is used is read: the header, the signature trailer and the
    // navigation data (and what lies before it when a save may need it), so a
    // huge file with little in it costs little.
    nav_reader map(path);
    const std::int64_t file_size = map.file_size();
    state.current_file = path;
    state.loaded.reset();

    const auto read = [&map](std::int64_t offset, std::size_t length) { return map.read(offset, length); };
    write_report(path, file_size, read, state, ui);
    const std::int32_t start = state.nav_start;

    auto loaded = std::make_shared<loaded_file>();
    loaded->identity = identity_of(map.status());
    if (state.keep_loaded_bytes && start >= static_cast<std::int32_t>(header_size) && start <= file_size) {
      loaded->prefix = map.read(0, static_cast<std::size_t>(start));
      loaded->has_prefix = true;
    }
    state.loaded = std::move(loaded);

    const std::size_t count = map.check_records();
    state.area_count = static_cast<std::int32_t>(count);
    table.clear();
    ui.set_zone_label(zone_label_text(state));

    // The count is only reserved for once the bytes it promises were found
    // in the file.
    std::vector<area_row> rows;
    rows.reserve(count);
    map.for_each_record([&rows](std::size_t, const nav_record& r) { rows.push_back(row_of_record(r)); });
    // The rows arrive complete, so the table announces them once instead of
    // once per caption; the outcome (rows, area_count, label) is the same.
    table.append_rows(std::move(rows));
  }
  ui.repaint_overlay();
}

}  // namespace navareo
