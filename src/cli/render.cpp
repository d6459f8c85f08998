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
#include "format/editor_state.h"
#include "format/nav_reader.h"
#include "mapfile/load_cmp.h"
#include "mapview/label_spots.h"
#include "mapview/name_halo.h"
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
// Fewer pixels than this each way leave no room for a name in an area (the
// font is 11 pixels high).
constexpr int name_room = 11;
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
class name_writer {
 public:
  explicit name_writer(int scale)
      : scale_(scale),
        metrics_(font()),
        spots_(0, std::int64_t{grid_size} * scale, std::int64_t{grid_size} * scale) {}

  // Places the name of the area when there is room for it; only the names
  // placed are kept, so that the cost follows the picture, not the map.
  void offer(const zone_area& area) {
    const block_rect r = covered_blocks(area);
    if (r.empty()) return;
    const int pad = 2;
    const QRect inside(r.x_first * scale_ + pad, r.y_first * scale_ + pad,
                       (r.x_end - r.x_first) * scale_ - 2 * pad, (r.y_end - r.y_first) * scale_ - 2 * pad);
    if (inside.height() < metrics_.height() || inside.width() < metrics_.averageCharWidth()) return;
    // Every name starts at the top-left corner of its area: one that starts
    // under a name already written can never be written.
    if (spots_.taken_at(inside.x(), inside.y())) return;
    const QString text = metrics_.elidedText(QString::fromStdString(utf8_from_cp1250(area.name)),
                                             Qt::ElideRight, inside.width() - 2);
    if (text.isEmpty()) return;
    const QRect used(inside.topLeft(), QSize(metrics_.horizontalAdvance(text) + 2, metrics_.height() + 2));
    if (!spots_.take({used.x(), used.y(), used.width(), used.height()})) return;
    placed_.push_back({inside, text});
  }

  void draw(QImage& image) const {
    QPainter painter(&image);
    painter.setFont(font());
    for (const placed& p : placed_) {
      painter.setClipRect(p.inside);
      // One pixel in, for the halo around the text.
      draw_haloed_text(painter, p.inside.adjusted(1, 1, -1, -1), Qt::AlignLeft | Qt::AlignTop, p.text,
                       Qt::white);
    }
  }

 private:
  static QFont font() {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(11);
    return f;
  }
  struct placed {
    QRect inside;
    QString text;
  };
  int scale_;
  QFontMetrics metrics_;
  label_spots spots_;
  std::vector<placed> placed_;
};

// Whether two paths name the same file (links followed).
bool same_file(const std::string& a, const std::string& b) {
  const auto x = identity_of_path(a);
  const auto y = identity_of_path(b);
  return x && y && x->device == y->device && x->inode == y->inode;
}

int render(const render_options& o) {
  // The records are read in pieces and drawn as they come; only what the
  // picture needs is kept (the selected area, and the names when asked), so
  // that a thumbnail costs the same whatever the file claims to hold.
  undo_interrupted_save_and_say_so(o.map_file);
  nav_reader map(o.map_file);
  if (map.header().version != supported_version) stderr_ui().show_message(version_warning_text);
  const std::size_t count = map.check_records();
  if (o.select && static_cast<std::size_t>(*o.select) > count)
    throw std::runtime_error("there is no area " + std::to_string(*o.select) + "; the map has " +
                             std::to_string(count));
  const QImage picture = o.bitmap ? load_picture(*o.bitmap) : map_picture(o.map_file);
  coverage_builder cover(false);
  name_writer names(o.scale);
  outline_union outlines;
  std::optional<nav_record> selected;
  map.for_each_piece([&](std::size_t first, std::span<const std::uint8_t> piece) {
    for (std::size_t i = 0; i * record_size < piece.size(); ++i) {
      const std::uint8_t* r = piece.data() + i * record_size;
      const std::int32_t left = r[0], top = r[1], width = r[2], height = r[3];
      outlines.add(left, top, left + width, top + height);
      const std::size_t k = first + i;
      if (o.select && static_cast<std::size_t>(*o.select) == k + 1)
        selected = decode_record(piece.subspan(i * record_size, record_size));
      if (o.coverage) cover.add(zone_area{static_cast<int>(k), left, top, width, height, r[4], {}});
      // An area with no room for a line of text never gets a name.
      if (o.names && width * o.scale >= name_room && height * o.scale >= name_room) {
        nav_record named_record = decode_record(piece.subspan(i * record_size, record_size));
        names.offer(
            zone_area{static_cast<int>(k), left, top, width, height, r[4], std::move(named_record.name)});
      }
    }
  });
  QImage box = map_box_picture(picture, panel_background);
  {
    QPainter painter(&box);
    qpainter_canvas canvas(painter);
    canvas.draw_outlines(outlines, default_area_colour);
    if (selected)
      canvas.draw_outline(selected->left, selected->top, selected->left + selected->width,
                          selected->top + selected->height, default_selection_colour);
  }
  if (o.scale > 1) box = box.scaled(box.size() * o.scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (o.coverage) mark_uncovered(box, cover.cover(), o.scale);
  if (o.names) names.draw(box);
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
