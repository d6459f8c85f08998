#include "mapfile/write_navigation.h"

#include <sys/stat.h>

#include <memory>
#include <stdexcept>
#include <utility>

#include "base/ui_services.h"
#include "format/editor_state.h"
#include "format/nav_reader.h"
#include "mapfile/load_cmp.h"
#include "mapfile/save_cmp.h"

namespace navareo {
namespace {

// The map as the write needs it: its header image and nav_start in state, and
// what it was when read (its identity and the bytes before its navigation
// data) for the write's change check. Only those bytes are read, never the
// old navigation data or what follows it.
void read_map_start(const std::string& path, editor_state& state) {
  struct stat st {};
  const file_descriptor fd = open_regular_file(path, st);
  const auto size = static_cast<std::int64_t>(st.st_size);
  null_ui_services quiet;
  // The checks and messages of a load, on the header alone.
  report_map_file(path, state, quiet);
  state.current_file = path;
  // The file may have been replaced between the two opens: what is written
  // rests on the bytes of the one opened first.
  const byte_buffer head = read_range(fd, 0, header_size);
  if (decode_header(head) != state.header)
    throw std::runtime_error(changed_on_disk_text(path) + "; nothing was written");
  check_navigation_span(state.header, size);
  auto loaded = std::make_shared<loaded_file>();
  loaded->identity = identity_of(st);
  if (state.nav_start >= static_cast<std::int32_t>(header_size) && state.nav_start <= size) {
    loaded->prefix = read_range(fd, 0, static_cast<std::size_t>(state.nav_start));
    loaded->has_prefix = true;
  }
  state.loaded = std::move(loaded);
}

// Puts another map's start in place of the one read: the write then keeps
// those bytes, while the change check still looks at the file that was read.
void take_start(editor_state& state, byte_buffer start) {
  if (start.size() < header_size) throw std::logic_error("a map start shorter than a header");
  const cmp_header header = decode_header(start);
  if (nav_start(header) < static_cast<std::int32_t>(header_size) ||
      static_cast<std::size_t>(nav_start(header)) != start.size())
    throw std::logic_error("a map start that does not end where its navigation data starts");
  auto loaded = std::make_shared<loaded_file>(*state.loaded);
  loaded->prefix = std::move(start);
  loaded->has_prefix = true;
  state.loaded = std::move(loaded);
  state.header = header;
  state.nav_start = nav_start(header);
}

}  // namespace

bool write_navigation(const std::string& map_path, const navigation_builder& build,
                      const navigation_write& options) {
  // The map must load, as in the window, to know its header and where its
  // navigation data starts.
  editor_state state;
  read_map_start(map_path, state);
  if (options.start) take_start(state, *options.start);
  // The map is written only if it is still the file that was read: nobody
  // answers a question here, so a change in between is a failure.
  class telling_ui final : public null_ui_services {
   public:
    explicit telling_ui(const std::function<void(const std::string&)>& notice) : notice_(notice) {}
    void show_message(const std::string& text) override {
      if (notice_) notice_(text);
    }

   private:
    const std::function<void(const std::string&)>& notice_;
  } told(options.notice);
  bool gave_up = false;
  const bool written = write_map_file_streamed(
      state, told, "",
      [&](byte_sink& records) {
        gave_up = !build(records);
        return !gave_up;
      },
      options.after);
  if (gave_up) return false;
  if (!written) throw std::runtime_error(changed_on_disk_text(map_path) + "; nothing was written");
  return true;
}

}  // namespace navareo
