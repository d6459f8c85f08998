// A save to be killed: writes the navigation data in NAV_DATA into MAP as the
// editor's save and navareo-cli replace do (the map's header and the bytes
// before its navigation data kept), and stops for good at STOP, after writing
// one byte to standard output, so that the test knows it is there:
//   interrupted_save_child MAP NAV_DATA STOP
// STOP is "step:<name>" (a step of the journaled write) or "piece:<n>" (after
// the n-th piece of 512 KiB that its writes put on disk). Exits 0 when the
// save ended before it got there, 2 when the save failed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "base/file_io.h"
#include "base/ui_services.h"
#include "format/editor_state.h"
#include "mapfile/load_cmp.h"
#include "mapfile/save_cmp.h"

using namespace navareo;

namespace {

[[noreturn]] void stop() {
  const char c = 'p';
  if (::write(STDOUT_FILENO, &c, 1) != 1) ::_exit(4);
  for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 3;
  const std::string map = argv[1];
  const std::string stop_at = argv[3];
  io_faults& faults = injected_io_faults();
  faults.write_piece = 512 << 10;
  if (stop_at.starts_with("step:")) {
    faults.at_step = [step = stop_at.substr(5)](const char* s) {
      if (step == s) stop();
    };
  } else if (stop_at.starts_with("piece:")) {
    faults.after_write = [left = std::atoi(stop_at.c_str() + 6)](std::size_t) mutable {
      if (--left == 0) stop();
    };
  } else {
    return 3;
  }
  try {
    const byte_buffer nav_data = read_file(argv[2]);
    struct stat st {};
    const file_descriptor fd = open_regular_file(map, st);
    const byte_buffer old = read_range(fd, 0, static_cast<std::size_t>(st.st_size));
    editor_state state;
    null_ui_services quiet;
    state.current_file = map;
    report_map_file(map, old, state, quiet);
    auto loaded = std::make_shared<loaded_file>();
    loaded->identity = identity_of(st);
    loaded->prefix.assign(old.begin(), old.begin() + state.nav_start);
    loaded->has_prefix = true;
    state.loaded = std::move(loaded);
    state.header.nav_size = static_cast<std::int32_t>(nav_data.size());
    if (!write_map_file(state, nav_data, quiet, "")) return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  return 0;
}
