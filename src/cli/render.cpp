#include "cli/render.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRect>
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
#include "mapfile/editor_state.h"
#include "mapfile/load_cmp.h"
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

// Blocks in no area: tinted magenta, with a diagonal hatch in full magenta so
// that they stand out on any picture. Outlines are never touched, since an
// outline lies on blocks of its own area.
void mark_uncovered(QImage& image, const coverage& cover, int scale) {
  const QRgb hatch = qRgb(255, 0, 255);
  for (const block_run& run : uncovered_runs(cover)) {
    for (int y = run.y * scale; y < (run.y + 1) * scale; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = run.x_first * scale; x < run.x_end * scale; ++x) {
        const QRgb p = line[x];
        line[x] = (x + y) % 4 == 0 ? hatch : qRgb((qRed(p) + 255) / 2, qGreen(p) / 2, (qBlue(p) + 255) / 2);
      }
    }
  }
}

// Each area's name in its top-left corner, inside its outline, elided to the
// room there is; an area too small for a line of text gets none. In table
// order, and a name that would cover one already written is left out, so
// that where areas overlap the one that wins keeps its name readable.
void write_names(QImage& image, const zone_list& zones, int scale) {
  QPainter painter(&image);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(11);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  const int pad = 2;
  std::vector<QRect> written;
  for (const zone_area& area : zones.areas) {
    const block_rect r = covered_blocks(area);
    if (r.empty()) continue;
    const QRect inside(r.x_first * scale + pad, r.y_first * scale + pad,
                       (r.x_end - r.x_first) * scale - 2 * pad, (r.y_end - r.y_first) * scale - 2 * pad);
    if (inside.height() < metrics.height() || inside.width() < metrics.averageCharWidth()) continue;
    const QString text = metrics.elidedText(QString::fromStdString(utf8_from_cp1250(area.name)),
                                            Qt::ElideRight, inside.width() - 1);
    if (text.isEmpty()) continue;
    const QRect used(inside.topLeft(), QSize(metrics.horizontalAdvance(text) + 1, metrics.height() + 1));
    if (std::any_of(written.begin(), written.end(), [&](const QRect& w) { return w.intersects(used); }))
      continue;
    written.push_back(used);
    painter.setClipRect(inside);
    painter.setPen(Qt::black);
    painter.drawText(inside.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, text);
    painter.setPen(Qt::white);
    painter.drawText(inside, Qt::AlignLeft | Qt::AlignTop, text);
  }
}

// Whether two paths name the same file (links followed).
bool same_file(const std::string& a, const std::string& b) {
  const auto x = identity_of_path(a);
  const auto y = identity_of_path(b);
  return x && y && x->device == y->device && x->inode == y->inode;
}

int render(const render_options& o) {
  editor_state state;
  state.keep_loaded_bytes = false;  // nothing is saved
  area_table table;
  stderr_ui ui;
  undo_interrupted_save_and_say_so(o.map_file);
  load_cmp(o.map_file, state, table, ui);
  if (o.select) {
    if (*o.select > table.count())
      throw std::runtime_error("there is no area " + std::to_string(*o.select) + "; the map has " +
                               std::to_string(table.count()));
    table.select(*o.select - 1);
  }
  const QImage picture = o.bitmap ? load_picture(*o.bitmap) : map_picture(o.map_file);
  QImage box =
      render_map_box(picture, table, default_area_colour, default_selection_colour, panel_background);
  if (o.scale > 1) box = box.scaled(box.size() * o.scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (o.coverage || o.names) {
    const zone_list zones = zones_of_rows(table);
    if (o.coverage) mark_uncovered(box, build_coverage(zones.areas), o.scale);
    if (o.names) write_names(box, zones, o.scale);
  }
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
  try {
    return render(std::get<render_options>(parsed));
  } catch (const std::exception& e) {
    std::cerr << "navareo-cli: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace navareo
