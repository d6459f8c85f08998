#include "cli/render.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <exception>
#include <iostream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "areas/area_table.h"
#include "base/file_io.h"
#include "base/parse_int.h"
#include "base/ui_services.h"
#include "mapfile/editor_state.h"
#include "mapfile/load_cmp.h"
#include "mapview/raw_image.h"
#include "mapview/raw_qimage.h"

namespace navareo {
namespace {

// The map image's raw settings in the window: the base table after the header.
constexpr std::int32_t map_header_size = 28;
constexpr std::int32_t map_picture_size = 256;
// The map panel's face, which shows around a picture smaller than the box.
const QColor panel_background(240, 240, 240);

struct render_options {
  std::string map_file;
  std::string output;
  std::optional<std::string> bitmap;
  std::optional<std::int32_t> select;  // 1-based
};

class stderr_ui : public null_ui_services {
 public:
  void show_message(const std::string& text) override {
    std::string shown = text;
    for (char& c : shown)
      if (c == '\r') c = '\n';
    std::cerr << shown << '\n';
  }
};

int usage_error(const std::string& message) {
  std::cerr << "navareo-cli: " << message << "\n"
            << "Try 'navareo-cli --help'.\n";
  return 2;
}

// Returns the options, or the usage error's text.
std::variant<render_options, std::string> parse_options(const std::vector<std::string>& args) {
  render_options o;
  bool have_output = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "-o" || a == "--bitmap" || a == "--select") {
      if (!has_value) return a + " needs a value";
      const std::string& value = args[++i];
      if (a == "-o") {
        o.output = value;
        have_output = true;
      } else if (a == "--bitmap") {
        o.bitmap = value;
      } else {
        const auto n = try_parse_int(value);
        if (!n || *n < 1) return "--select takes an area number from 1";
        o.select = *n;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return "unknown option " + a;
    } else if (o.map_file.empty()) {
      o.map_file = a;
    } else {
      return "render takes one FILE";
    }
  }
  if (o.map_file.empty()) return "render takes one FILE";
  if (!have_output || o.output.empty()) return "render needs -o OUT.png";
  return o;
}

QImage map_picture(const std::string& map_file) {
  const byte_buffer data = read_file(map_file);
  if (data.size() < static_cast<std::size_t>(map_header_size)) throw std::runtime_error("Stream read error");
  const auto rows = std::span<const std::uint8_t>(data).subspan(static_cast<std::size_t>(map_header_size));
  return to_qimage(decode_raw(rows, pf32bit, map_picture_size, map_picture_size));
}

int render(const render_options& o) {
  editor_state state;
  area_table table;
  stderr_ui ui;
  load_cmp(o.map_file, state, table, ui);
  if (o.select) {
    if (*o.select > table.count())
      throw std::runtime_error("there is no area " + std::to_string(*o.select) + "; the map has " +
                               std::to_string(table.count()));
    table.select(*o.select - 1);
  }
  const QImage picture = o.bitmap ? load_picture(*o.bitmap) : map_picture(o.map_file);
  const QImage box =
      render_map_box(picture, table, default_area_colour, default_selection_colour, panel_background);
  if (!box.save(QFile::decodeName(QByteArray::fromStdString(o.output)), "PNG"))
    throw std::runtime_error("Cannot create file " + o.output);
  return 0;
}

}  // namespace

int run_render(const std::vector<std::string>& args) {
  const auto parsed = parse_options(args);
  if (const auto* message = std::get_if<std::string>(&parsed)) return usage_error(*message);
  try {
    return render(std::get<render_options>(parsed));
  } catch (const std::exception& e) {
    std::cerr << "navareo-cli: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace navareo
