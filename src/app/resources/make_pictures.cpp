// make_pictures: draws the window's pictures (program icon, glyphs, start-up
// map, About banner, help wrench) and writes them as PNG files, plus the icon
// as SVG. The files it writes are kept in this folder and compiled into the
// program through pictures.qrc; run it again after changing a drawing:
//   make_pictures <output folder>
// The icon is described once as a list of shapes so that the SVG and the two
// PNGs cannot drift apart. Its coordinates are even numbers in a 64-unit box,
// so the 32-pixel icon lands on whole pixels too.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTextStream>
#include <QTransform>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------- icon

struct icon_shape {
  enum kind_t { rect, circle } kind;
  double x, y, w, h;  // rect: corner and size; circle: centre and radius in w
  QColor color;
  double opacity = 1.0;
};

constexpr double icon_box = 64;
constexpr double icon_radius = 10;
const QColor sky_top(0x0a, 0x12, 0x2c);
const QColor sky_bottom(0x24, 0x3c, 0x70);

std::vector<icon_shape> icon_shapes() {
  const QColor moon(0xf6, 0xf0, 0xc8);
  const QColor star(0xe8, 0xec, 0xff);
  const QColor back_row(0x2c, 0x3a, 0x5e);
  const QColor front_row(0x0c, 0x12, 0x22);
  const QColor window(0xff, 0xd2, 0x5a);
  std::vector<icon_shape> s;
  // The moon's glow, then the moon itself.
  s.push_back({icon_shape::circle, 44, 18, 14, 0, moon, 0.16});
  s.push_back({icon_shape::circle, 44, 18, 10, 0, moon});
  for (auto [x, y] : {std::pair{10, 10}, {20, 6}, {28, 16}, {14, 24}, {58, 36}, {6, 34}, {30, 4}})
    s.push_back({icon_shape::rect, double(x), double(y), 2, 2, star, 0.9});
  // Back row of towers, lighter so the front row stands out against it.
  for (auto [x, y, w] : {std::tuple{4, 38, 8}, {16, 30, 6}, {30, 34, 8}, {46, 28, 8}, {56, 40, 6}})
    s.push_back({icon_shape::rect, double(x), double(y), double(w), icon_box - y, back_row});
  // Front row.
  struct tower {
    int x, y, w;
  };
  const tower front[] = {{0, 46, 10}, {10, 36, 6}, {18, 42, 10}, {30, 24, 10}, {42, 40, 6}, {50, 34, 14}};
  for (const tower& t : front)
    s.push_back({icon_shape::rect, double(t.x), double(t.y), double(t.w), icon_box - t.y, front_row});
  // The antenna on the tallest tower.
  s.push_back({icon_shape::rect, 34, 16, 2, 8, front_row});
  // Lit windows: 2x2 on a 4-unit grid, a fixed pattern that looks random.
  // One string per front tower; each digit a window cell, a blank starts the next floor.
  const char* lit_rows[] = {
      "10 11",                    //
      "1 0 1 1 0",                //
      "01 10 11",                 //
      "10 11 01 10 00 11 01 10",  //
      "1 0 1 1",                  //
      "101 010 110 011 101",      //
  };
  for (std::size_t i = 0; i < std::size(front); ++i) {
    const tower& t = front[i];
    int row = 0, col = 0;
    for (const char* p = lit_rows[i]; *p; ++p) {
      if (*p == ' ') {
        ++row;
        col = 0;
        continue;
      }
      const int wx = t.x + 2 + col * 4, wy = t.y + 4 + row * 4;
      if (*p == '1' && wx + 2 <= t.x + t.w - 2 && wy + 2 <= icon_box - 6)
        s.push_back({icon_shape::rect, double(wx), double(wy), 2, 2, window});
      ++col;
    }
  }
  return s;
}

QPainterPath icon_outline() {
  QPainterPath p;
  p.addRoundedRect(QRectF(0, 0, icon_box, icon_box), icon_radius, icon_radius);
  return p;
}

QImage render_icon(int size) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / icon_box, size / icon_box);
  QLinearGradient sky(0, 0, 0, icon_box);
  sky.setColorAt(0, sky_top);
  sky.setColorAt(1, sky_bottom);
  p.fillPath(icon_outline(), sky);
  p.setClipPath(icon_outline());
  p.setPen(Qt::NoPen);
  for (const icon_shape& s : icon_shapes()) {
    p.setOpacity(s.opacity);
    p.setBrush(s.color);
    if (s.kind == icon_shape::rect) {
      // Squares stay crisp: no smoothing on whole-pixel edges.
      p.setRenderHint(QPainter::Antialiasing, false);
      p.drawRect(QRectF(s.x, s.y, s.w, s.h));
      p.setRenderHint(QPainter::Antialiasing, true);
    } else {
      p.drawEllipse(QPointF(s.x, s.y), s.w, s.w);
    }
  }
  return img;
}

QString icon_svg() {
  QString out;
  QTextStream t(&out);
  t << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n"
    << "  <title>Navareo</title>\n"
    << "  <defs>\n"
    << "    <linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n"
    << "      <stop offset=\"0\" stop-color=\"" << sky_top.name() << "\"/>\n"
    << "      <stop offset=\"1\" stop-color=\"" << sky_bottom.name() << "\"/>\n"
    << "    </linearGradient>\n"
    << "    <clipPath id=\"frame\"><rect width=\"64\" height=\"64\" rx=\"10\" ry=\"10\"/></clipPath>\n"
    << "  </defs>\n"
    << "  <rect width=\"64\" height=\"64\" rx=\"10\" ry=\"10\" fill=\"url(#sky)\"/>\n"
    << "  <g clip-path=\"url(#frame)\" shape-rendering=\"crispEdges\">\n";
  for (const icon_shape& s : icon_shapes()) {
    const QString opacity = s.opacity < 1.0 ? QString(" fill-opacity=\"%1\"").arg(s.opacity) : QString();
    if (s.kind == icon_shape::rect)
      t << QString("    <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"%6/>\n")
               .arg(s.x)
               .arg(s.y)
               .arg(s.w)
               .arg(s.h)
               .arg(s.color.name(), opacity);
    else
      t << QString(
               "    <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"%5 "
               "shape-rendering=\"geometricPrecision\"/>\n")
               .arg(s.x)
               .arg(s.y)
               .arg(s.w)
               .arg(s.color.name(), opacity);
  }
  t << "  </g>\n</svg>\n";
  return out;
}

// ---------------------------------------------------------------- glyphs

// Pixel art: one string per row, one character per pixel. '.' is the glyph
// button's see-through colour (magenta, used nowhere else); the other
// characters name colours in the palette passed along.
struct ink {
  char key;
  QRgb color;
};

QImage pixel_art(std::initializer_list<std::string_view> rows, std::initializer_list<ink> palette) {
  const int h = int(rows.size());
  const int w = int(rows.begin()->size());
  QImage img(w, h, QImage::Format_RGB32);
  int y = 0;
  for (std::string_view row : rows) {
    if (int(row.size()) != w) {
      std::fprintf(stderr, "make_pictures: ragged glyph row %d\n", y);
      std::exit(1);
    }
    for (int x = 0; x < w; ++x) {
      QRgb c = qRgb(255, 0, 255);
      if (row[x] != '.') {
        bool found = false;
        for (const ink& i : palette)
          if (i.key == row[x]) c = i.color, found = true;
        if (!found) {
          std::fprintf(stderr, "make_pictures: unknown colour '%c'\n", row[x]);
          std::exit(1);
        }
      }
      img.setPixel(x, y, c);
    }
    ++y;
  }
  return img;
}

QImage folder_glyph() {
  return pixel_art(
      {
          "................",
          "................",
          ".kkkkk..........",
          "kWWWWWk.........",
          "kWYYYYWkkkkkkkk.",
          "kWWWWWWWWWWWWWDk",
          "kWYYYYYYYYYYYYDk",
          "kWYYYYYYYYYYYYDk",
          "kWYYYYYYYYYYYYDk",
          "kWYYYYYYYYYYYYDk",
          "kWYYYYYYYYYYYYDk",
          "kWYYYYYYYYYYYYDk",
          "kWYYYYYYYYYYYYDk",
          "kDDDDDDDDDDDDDDk",
          "kkkkkkkkkkkkkkkk",
          "................",
      },
      {{'k', qRgb(0x6a, 0x4a, 0x10)},
       {'W', qRgb(0xff, 0xf0, 0xa8)},
       {'Y', qRgb(0xf2, 0xc8, 0x4c)},
       {'D', qRgb(0xc4, 0x92, 0x24)}});
}

QImage disc_glyph() {
  return pixel_art(
      {
          ".kkkkkkkkkkkk.",
          "kBBSSSSSSSBBBk",
          "kBBSSSSkkSBBBk",
          "kBBSSSSkkSBBBk",
          "kBBSSSSSSSBBBk",
          "kBBBBBBBBBBBBk",
          "kBLLLLLLLLLLBk",
          "kBLggggggggLBk",
          "kBLLLLLLLLLLBk",
          "kBLggggggggLBk",
          "kBLLLLLLLLLLBk",
          ".kkkkkkkkkkkk.",
      },
      {{'k', qRgb(0x10, 0x18, 0x30)},
       {'B', qRgb(0x2c, 0x58, 0xb0)},
       {'S', qRgb(0xc4, 0xcc, 0xd6)},
       {'L', qRgb(0xff, 0xff, 0xff)},
       {'g', qRgb(0x9c, 0xa6, 0xb4)}});
}

QImage up_glyph() {
  return pixel_art(
      {
          "..........",
          "....kk....",
          "...kHAk...",
          "..kHAAAk..",
          ".kHAAAAAk.",
          "kHAAAAAAAk",
          "kkkkHAkkkk",
          "...kHAk...",
          "...kHAk...",
          "...kHAk...",
          "...kkkk...",
          "..........",
      },
      {{'k', qRgb(0x10, 0x3a, 0x14)}, {'A', qRgb(0x2e, 0x9a, 0x3a)}, {'H', qRgb(0x8c, 0xd8, 0x8c)}});
}

QImage down_glyph() { return up_glyph().mirrored(false, true); }

QImage cross_glyph() {
  return pixel_art(
      {
          "................",
          "................",
          "..kk........kk..",
          ".kRRk......kRRk.",
          ".kRRRk....kRRRk.",
          "..kRRRk..kRRRk..",
          "...kRRRkkRRRk...",
          "....kRRRRRRk....",
          "....kRRRRRRk....",
          "...kRRRkkRRRk...",
          "..kRRRk..kRRRk..",
          ".kRRRk....kRRRk.",
          ".kRRk......kRRk.",
          "..kk........kk..",
          "................",
          "................",
      },
      {{'k', qRgb(0x80, 0x00, 0x00)}, {'R', qRgb(0xe8, 0x20, 0x20)}});
}

// ---------------------------------------------------------------- map

// A made-up city, one pixel per block: a grid of streets with avenues every
// 32 blocks, roofs in a few shades, a river with bridges, a park and a harbour.
QImage city_map() {
  QImage img(256, 256, QImage::Format_RGB888);
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 16;
  };
  const QRgb roofs[] = {qRgb(0xb8, 0xa8, 0x8c), qRgb(0x9e, 0x8e, 0x7a), qRgb(0xc8, 0xb4, 0x9c),
                        qRgb(0xa4, 0x84, 0x6c), qRgb(0x8c, 0x8c, 0x94), qRgb(0xb0, 0x70, 0x58)};
  // One roof colour per 8x8 lot, fixed by the seed.
  QRgb lot[32][32];
  for (auto& r : lot)
    for (QRgb& c : r) c = roofs[next() % std::size(roofs)];
  const QRgb avenue = qRgb(0x5a, 0x5a, 0x5e), street = qRgb(0x78, 0x78, 0x7c),
             pavement = qRgb(0xc6, 0xc6, 0xc0);
  const QRgb water = qRgb(0x34, 0x6a, 0xa8), shore = qRgb(0xd8, 0xcc, 0x98), grass = qRgb(0x5c, 0x9c, 0x48),
             tree = qRgb(0x2e, 0x6c, 0x2a), path = qRgb(0xd0, 0xc0, 0x8c), yard = qRgb(0x74, 0x94, 0x5c);
  for (int y = 0; y < 256; ++y) {
    // The river winds from the left edge to the right edge.
    const double river_centre = 150 + 22 * std::sin(y * 0.035);
    for (int x = 0; x < 256; ++x) {
      QRgb c;
      const bool is_avenue_x = x % 32 < 3, is_avenue_y = y % 32 < 3;
      const bool is_street_x = x % 8 == 0, is_street_y = y % 8 == 0;
      const double d_river = std::abs(x - river_centre);
      const bool harbour = (x - 256) * (x - 256) + (y - 256) * (y - 256) < 60 * 60;
      const bool park = x >= 35 && x < 64 && y >= 99 && y < 128;
      if (harbour) {
        c = water;
      } else if (d_river < 7 && !(is_avenue_y)) {
        c = water;
      } else if (d_river < 9 && !(is_avenue_y)) {
        c = shore;
      } else if (is_avenue_x || is_avenue_y) {
        c = avenue;
      } else if (park) {
        const int px = x - 35, py = y - 99;
        const int r2 = (px - 14) * (px - 14) + (py - 14) * (py - 14);
        if (r2 < 10)
          c = water;  // a pond in the middle
        else if (px == py || px == 28 - py || (r2 >= 10 && r2 < 20))
          c = path;
        else
          c = (next() % 5 == 0) ? tree : grass;
      } else if (is_street_x || is_street_y) {
        c = street;
      } else {
        const int lx = x % 8, ly = y % 8;
        if (lx == 1 || ly == 1 || lx == 7 || ly == 7)
          c = pavement;
        else if ((lx == 4 || lx == 3) && (ly == 4 || ly == 3) && (lot[y / 8][x / 8] & 1))
          c = yard;  // a courtyard in some of the blocks
        else
          c = lot[y / 8][x / 8];
      }
      img.setPixel(x, y, c);
    }
  }
  // Harbour piers.
  for (int i = 0; i < 3; ++i)
    for (int y = 212 + i * 14; y < 215 + i * 14; ++y)
      for (int x = 206 + i * 6; x < 256; ++x)
        if ((x - 256) * (x - 256) + (y - 256) * (y - 256) < 60 * 60) img.setPixel(x, y, pavement);
  return img;
}

// ---------------------------------------------------------------- banner

// The About banner: a night skyline card with the program's name, on a
// transparent ground so the black About page shows around its corners.
QImage banner() {
  QImage img(190, 71, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(0.5, 0.5, 189, 70), 9, 9);
  QLinearGradient sky(0, 0, 0, 71);
  sky.setColorAt(0, sky_top);
  sky.setColorAt(1, sky_bottom);
  p.fillPath(card, sky);
  p.setClipPath(card);
  // Moon at the right.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xf6, 0xf0, 0xc8, 40));
  p.drawEllipse(QPointF(164, 18), 13, 13);
  p.setBrush(QColor(0xf6, 0xf0, 0xc8));
  p.drawEllipse(QPointF(164, 18), 9, 9);
  // Skyline along the bottom.
  p.setRenderHint(QPainter::Antialiasing, false);
  std::uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return int(seed >> 16);
  };
  for (int x = 0; x < 190;) {
    const int w = 6 + next() % 9, h = 8 + next() % 14;
    p.fillRect(x, 71 - h, w, h, QColor(0x0c, 0x12, 0x22));
    for (int wy = 71 - h + 3; wy < 69; wy += 4)
      for (int wx = x + 2; wx + 2 <= x + w - 1; wx += 3)
        if (next() % 3 == 0) p.fillRect(wx, wy, 1, 2, QColor(0xff, 0xd2, 0x5a));
    x += w + next() % 2;
  }
  p.setRenderHint(QPainter::Antialiasing, true);
  QFont title("Liberation Sans");
  title.setPixelSize(30);
  title.setBold(true);
  p.setFont(title);
  p.setPen(QColor(0, 0, 0, 120));
  p.drawText(QRectF(13, 7, 150, 34), Qt::AlignLeft | Qt::AlignVCenter, "Navareo");
  p.setPen(Qt::white);
  p.drawText(QRectF(12, 6, 150, 34), Qt::AlignLeft | Qt::AlignVCenter, "Navareo");
  QFont sub("Liberation Sans");
  sub.setPixelSize(11);
  sub.setBold(true);
  p.setFont(sub);
  p.setPen(QColor(0x00, 0xff, 0xff));
  p.drawText(QRectF(13, 36, 170, 14), Qt::AlignLeft | Qt::AlignVCenter, "navigation zone editor");
  p.setClipping(false);
  p.setPen(QPen(QColor(0x00, 0xc8, 0xff), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(card);
  return img;
}

// ---------------------------------------------------------------- wrench

// An open-ended spanner lying on the diagonal, steel with a dark rim, on a
// transparent ground.
QImage wrench() {
  QImage img(68, 85, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn upright around the origin, head at the top, then turned.
  QPainterPath head;
  head.addEllipse(QPointF(0, -30), 15, 15);
  QPainterPath jaw;
  jaw.addRect(QRectF(-6, -52, 12, 22));
  jaw.addEllipse(QPointF(0, -30), 6, 6);
  QPainterPath handle;
  handle.addRoundedRect(QRectF(-6.5, -30, 13, 64), 4, 4);
  QPainterPath tail;
  tail.addEllipse(QPointF(0, 34), 9, 9);
  QPainterPath hole;
  hole.addEllipse(QPointF(0, 34), 3.5, 3.5);
  QPainterPath shape = (head.united(handle).united(tail)).subtracted(jaw).subtracted(hole);
  QTransform turn;
  turn.translate(34, 43.5);
  turn.rotate(32);
  turn.scale(0.98, 0.98);
  shape = turn.map(shape);
  QLinearGradient steel(0, 0, 68, 85);
  steel.setColorAt(0.0, QColor(0xe8, 0xec, 0xf0));
  steel.setColorAt(0.45, QColor(0xa8, 0xb0, 0xba));
  steel.setColorAt(0.55, QColor(0xc8, 0xce, 0xd6));
  steel.setColorAt(1.0, QColor(0x80, 0x88, 0x94));
  p.setPen(QPen(QColor(0x3a, 0x40, 0x4a), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(steel);
  p.drawPath(shape);
  // A groove along the handle.
  QPainterPath groove;
  groove.addRoundedRect(QRectF(-2, -12, 4, 36), 2, 2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x70, 0x78, 0x84));
  p.drawPath(turn.map(groove));
  return img;
}

bool save(const QImage& img, const QDir& dir, const char* name) {
  const QString path = dir.filePath(name);
  if (!img.save(path, "PNG")) {
    std::fprintf(stderr, "make_pictures: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Fonts need a GUI application; no window is shown.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pictures <output folder>\n");
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  bool ok = save(render_icon(32), dir, "navareo-32.png") && save(render_icon(64), dir, "navareo-64.png") &&
            save(folder_glyph(), dir, "folder.png") && save(disc_glyph(), dir, "disc.png") &&
            save(up_glyph(), dir, "up.png") && save(down_glyph(), dir, "down.png") &&
            save(cross_glyph(), dir, "cross.png") && save(city_map(), dir, "city-map.png") &&
            save(banner(), dir, "banner.png") && save(wrench(), dir, "wrench.png");
  QFile svg(dir.filePath("navareo.svg"));
  if (ok && svg.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    ok = svg.write(icon_svg().toUtf8()) > 0;
  } else {
    ok = false;
  }
  return ok ? 0 : 1;
}
