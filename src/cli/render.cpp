#include "cli/render.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <exception>
#include <iostream>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "areas/area_table.h"
#include "areas/zone_analysis.h"
#include "base/cp1250.h"
#include "base/file_io.h"
#include "base/parse_int.h"
#include "base/ui_services.h"
#include "cli/command_line.h"
#include "cli/interrupted_save.h"
#include "format/editor_state.h"
#include "format/nav_reader.h"
#include "mapfile/load_cmp.h"
#include "mapview/map_raster.h"
#include "mapview/raw_image.h"
#include "mapview/raw_qimage.h"

namespace navareo {
namespace {

// The map panel's face, which shows around a picture smaller than the box.
const QColor panel_background(240, 240, 240);

struct render_options {
  std::string map_file;
  std::string output;
  std::optional<std::string> bitmap;
  std::optional<std::int32_t> select;  // 1-based
  bool coverage = false;               // mark the blocks in no area
  bool names = false;                  // write each area's name inside it
  int scale = 1;                       // pixels a block, each way
  std::optional<int> size;             // fit the picture into size x size pixels
};

constexpr int largest_scale = 16;
constexpr int largest_size = 4096;

class stderr_ui : public null_ui_services {
 public:
  void show_message(const std::string& text) override { std::cerr << message_with_newlines(text) << '\n'; }
};

// Returns the options, the usage error's text, or nothing after --help.
std::variant<render_options, std::string, int> parse_options(const std::vector<std::string>& args) {
  command_syntax syntax;
  syntax.flags = {"--coverage", "--names"};
  syntax.valued = {"-o", "--bitmap", "--select", "--scale", "--size"};
  syntax.positional_error = "render takes one FILE";
  auto parsed = parse_command_line(args, syntax);
  if (auto* message = std::get_if<std::string>(&parsed)) return std::move(*message);
  const command_args& a = std::get<command_args>(parsed);
  if (a.help) return exit_done;
  render_options o;
  o.map_file = a.positional[0];
  const auto value = [&a](const char* option) -> std::optional<std::string> {
    const auto it = a.values.find(option);
    return it == a.values.end() ? std::nullopt : std::optional(it->second);
  };
  const auto number = [&](const char* option, std::int32_t lowest, std::int32_t highest) {
    const auto n = value(option) ? try_parse_int(*value(option)) : std::nullopt;
    return n && *n >= lowest && *n <= highest ? n : std::nullopt;
  };
  if (!value("-o") || value("-o")->empty()) return "render needs -o OUT.png";
  o.output = *value("-o");
  o.bitmap = value("--bitmap");
  if (value("--select")) {
    o.select = number("--select", 1, std::numeric_limits<std::int32_t>::max());
    if (!o.select) return "--select takes an area number from 1";
  }
  if (value("--scale") && value("--size")) return "--scale and --size cannot be used together";
  if (value("--scale")) {
    const auto n = number("--scale", 1, largest_scale);
    if (!n) return "--scale takes a whole number from 1 to " + std::to_string(largest_scale);
    o.scale = *n;
  }
  if (value("--size")) {
    o.size = number("--size", 1, largest_size);
    if (!o.size) return "--size takes a number of pixels from 1 to " + std::to_string(largest_size);
  }
  o.coverage = a.has("--coverage");
  o.names = a.has("--names");
  return o;
}

QImage map_picture(const std::string& map_file) {
  // Only the base table is read, however large the file.
  struct stat st {};
  const file_descriptor fd = open_regular_file(map_file, st);
  const raw_settings& s = map_picture_settings;
  if (st.st_size < s.raw_header_size) throw std::runtime_error("Stream read error");
  const std::int64_t table_size = raw_row_length(s.Format, s.raw_width) * s.raw_height;
  const byte_buffer rows = read_range(
      fd, s.raw_header_size,
      static_cast<std::size_t>(std::min<std::int64_t>(st.st_size - s.raw_header_size, table_size)));
  return to_qimage(decode_raw(rows, s.Format, s.raw_width, s.raw_height));
}

// The names that may be written, in table order: the areas that have room
// for a line of text at this scale; only those are kept, so that the cost
// follows the picture, not the map.
struct name_list {
  std::vector<grid_box> boxes;
  std::vector<std::string> names;  // bytes of the map's code page
};

// The picture as the map window shows the whole map at this zoom, with the
// selected area's outline over it.
QImage draw_map(const QImage& picture, const block_outlines& outlines, const std::vector<argb>* wash,
                const name_list& named, const std::optional<rect_values>& selected, int zoom) {
  whole_map map;
  map.picture = &picture;
  map.outlines = &outlines;
  map.wash = wash;
  map.background = panel_background;
  map.named = named.boxes;
  map.name = [&](std::size_t i) { return QString::fromStdString(utf8_from_cp1250(named.names[i])); };
  QImage image = draw_whole_map(map, zoom);
  if (selected) {
    zoom_view view;
    view.zoom = zoom;
    view.width = view.height = image.width();
    QPainter painter(&image);
    draw_selection_outline(painter, area_on_screen(view, *selected), to_qcolor(default_selection_colour));
  }
  return image;
}

// Whether two paths name the same file (links followed).
bool same_file(const std::string& a, const std::string& b) {
  const auto x = identity_of_path(a);
  const auto y = identity_of_path(b);
  return x && y && x->device == y->device && x->inode == y->inode;
}

int render(const render_options& o) {
  // The records are read in pieces and drawn as they come; only what the
  // picture needs is kept (the selected area, and the names that fit), so
  // that a thumbnail costs the same whatever the file claims to hold.
  undo_interrupted_save_and_say_so(o.map_file);
  nav_reader map(o.map_file);
  if (map.header().version != supported_version) stderr_ui().show_message(version_warning_text);
  const std::size_t count = map.check_records();
  if (o.select && static_cast<std::size_t>(*o.select) > count)
    throw std::runtime_error("there is no area " + std::to_string(*o.select) + "; the map has " +
                             std::to_string(count));
  const QImage picture = o.bitmap ? load_picture(*o.bitmap) : map_picture(o.map_file);
  // Hidden areas are dashed, as in the map window, so the priority map is
  // made whether or not the blocks in no area are marked.
  coverage_builder cover(false);
  block_outlines::builder outlines;
  name_list named;
  std::optional<rect_values> selected;
  map.for_each_piece([&](std::size_t first, std::span<const std::uint8_t> piece) {
    for (std::size_t i = 0; i * record_size < piece.size(); ++i) {
      const std::uint8_t* r = piece.data() + i * record_size;
      const rect_values area{r[0], r[1], r[2], r[3]};
      const std::size_t k = first + i;
      const bool hidden = cover.add(zone_area{static_cast<int>(k), r[0], r[1], r[2], r[3], r[4], {}}) == 0;
      const grid_box box = grid_box_of(area, hidden);
      outlines.add(box.outline());
      if (o.select && static_cast<std::size_t>(*o.select) == k + 1) selected = area;
      if (o.names && has_name_room(box, o.scale)) {
        named.boxes.push_back(box);
        named.names.push_back(decode_record(piece.subspan(i * record_size, record_size)).name);
      }
    }
  });
  const std::vector<argb> wash = o.coverage ? coverage_wash(cover.cover()) : std::vector<argb>{};
  QImage box = draw_map(picture, outlines.done(), o.coverage ? &wash : nullptr, named, selected, o.scale);
  if (o.size)
    box = box.scaled(*o.size, *o.size, Qt::IgnoreAspectRatio,
                     *o.size < box.width() ? Qt::SmoothTransformation : Qt::FastTransformation);
  // Encoded in memory and written by our own writer, so that a full disk is
  // a failure, nothing half-written is left behind, and the name is used as
  // the bytes it was given.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!box.save(&buffer, "PNG")) throw std::runtime_error("Cannot create file " + o.output);
  write_new_file(o.output, std::span(reinterpret_cast<const std::uint8_t*>(png.constData()),
                                     static_cast<std::size_t>(png.size())));
  return 0;
}

}  // namespace

bool wants_names(const std::vector<std::string>& args) {
  const auto parsed = parse_options(args);
  const auto* o = std::get_if<render_options>(&parsed);
  return o && o->names;
}

int run_render(const std::vector<std::string>& args) {
  const auto parsed = parse_options(args);
  if (const auto* message = std::get_if<std::string>(&parsed)) return usage_error(*message);
  if (const auto* status = std::get_if<int>(&parsed)) {
    std::cout << usage_text << std::flush;
    return *status;
  }
  const auto& options = std::get<render_options>(parsed);
  if (same_file(options.output, options.map_file) ||
      (options.bitmap && same_file(options.output, *options.bitmap)))
    return usage_error("-o names an input file; the picture would overwrite it");
  return run_guarded([&] { return render(options); });
}

}  // namespace navareo
