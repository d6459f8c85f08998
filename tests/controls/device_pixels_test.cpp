// Drawing at a device pixel ratio (a desktop scaled to 150 % or 200 %): the
// block spans of device_edge and their inverse, pictures scaled along them,
// and the glyph button and the flat field's edge in device pixels, rendered
// into pictures of that ratio as Qt renders a scaled window.
#include "mapview/device_pixels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include "controls/field_look.h"
#include "controls/glyxbtn.h"
#include "controls/kpx_edit.h"

namespace navareo {
namespace {

const QColor face(192, 192, 192);
const QColor light(250, 240, 230);
const QColor shadow(90, 80, 70);
const QColor ring(10, 20, 30);

TEST(device_pixels, edges_cover_every_device_pixel_once_and_map_back) {
  for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0}) {
    SCOPED_TRACE(ratio);
    EXPECT_EQ(device_line_width(ratio), ratio < 2 ? 1 : static_cast<int>(ratio));
    for (std::int64_t k = -3; k < 300; ++k) {
      const int from = device_edge(k, ratio), to = device_edge(k + 1, ratio);
      ASSERT_GE(to - from, device_line_width(ratio)) << k;  // a line fits in every block
      for (int c = from; c < to; ++c) ASSERT_EQ(logical_of_device(c, ratio), k) << c;
    }
  }
}

TEST(device_pixels, pictures_scale_by_blocks_without_blending) {
  QImage src(3, 2, QImage::Format_RGB32);
  const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                          qRgb(1, 2, 3),   qRgb(4, 5, 6),   qRgb(7, 8, 9)};
  for (int i = 0; i < 6; ++i) src.setPixel(i % 3, i / 3, colours[i]);
  EXPECT_EQ(scale_to_device(src, 1), src);
  const QImage big = scale_to_device(src, 1.5);
  ASSERT_EQ(big.size(), QSize(4, 3));
  // Columns 0 | 1 2 | 3 and rows 0 | 1 2.
  const int column_of[] = {0, 1, 1, 2}, row_of[] = {0, 1, 1};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(big.pixel(x, y), src.pixel(column_of[x], row_of[y])) << x << "," << y;
}

// The button's picture as a window at this ratio shows it: rendered into a
// picture of that ratio at an offset that puts it between device pixels.
QImage rendered_at(QWidget& w, qreal ratio, QPoint offset) {
  QImage img((QSizeF(w.size() + QSize(offset.x(), offset.y()) + QSize(4, 4)) * ratio).toSize(),
             QImage::Format_RGB32);
  img.setDevicePixelRatio(ratio);
  img.fill(Qt::white);
  w.render(&img, offset);
  img.setDevicePixelRatio(1);
  return img;
}

// Lengths of the runs of one colour along a row or down a column.
int run_length(const QImage& img, QPoint from, QPoint step, QRgb colour) {
  int n = 0;
  for (QPoint p = from; img.valid(p) && img.pixel(p) == colour; p += step) ++n;
  return n;
}

TEST(glyxbtn_device_pixels, bevel_lines_keep_one_width_and_the_caption_is_drawn_at_the_ratio) {
  for (const qreal ratio : {1.5, 2.0}) {
    for (const QPoint offset : {QPoint(0, 0), QPoint(99, 7)}) {
      SCOPED_TRACE(
          QStringLiteral("ratio %1, at %2,%3").arg(ratio).arg(offset.x()).arg(offset.y()).toStdString());
      TGlyxbtn b;
      b.set_Color(face);
      b.set_color_light(light);
      b.set_color_shadow(shadow);
      b.set_bordercolor(ring);
      b.set_Caption(QStringLiteral("Open"));
      const QImage img = rendered_at(b, ratio, offset);
      const int t = device_line_width(ratio);
      const QPoint o(qRound(offset.x() * ratio), qRound(offset.y() * ratio));
      const int Wd = qRound((offset.x() + 83) * ratio) - o.x(),
                Hd = qRound((offset.y() + 23) * ratio) - o.y();
      // Across the middle of the button: ring, light, face ... face, shadow, ring.
      const int my = o.y() + Hd / 2, mx = o.x() + Wd / 2;
      EXPECT_EQ(run_length(img, {o.x(), my}, {1, 0}, ring.rgb()), t);
      EXPECT_EQ(run_length(img, {o.x() + t, my}, {1, 0}, light.rgb()), t);
      EXPECT_EQ(run_length(img, {o.x() + Wd - 1, my}, {-1, 0}, ring.rgb()), t);
      EXPECT_EQ(run_length(img, {o.x() + Wd - 1 - t, my}, {-1, 0}, shadow.rgb()), t);
      EXPECT_EQ(run_length(img, {mx, o.y()}, {0, 1}, ring.rgb()), t);
      EXPECT_EQ(run_length(img, {mx, o.y() + t}, {0, 1}, light.rgb()), t);
      EXPECT_EQ(run_length(img, {mx, o.y() + Hd - 1}, {0, -1}, ring.rgb()), t);
      EXPECT_EQ(run_length(img, {mx, o.y() + Hd - 1 - t}, {0, -1}, shadow.rgb()), t);
      // The ring runs the whole way round.
      EXPECT_EQ(run_length(img, o, {1, 0}, ring.rgb()), Wd);
      EXPECT_EQ(run_length(img, o, {0, 1}, ring.rgb()), Hd);
    }
  }
}

TEST(glyxbtn_device_pixels, text_and_glyph_are_drawn_at_the_ratio_and_ratio_one_is_unchanged) {
  TGlyxbtn b;
  b.set_Color(face);
  b.set_Caption(QStringLiteral("Open"));
  QImage glyph(4, 4, QImage::Format_RGB32);
  glyph.fill(qRgb(255, 0, 255));  // the transparent colour, top-left
  glyph.setPixel(2, 2, qRgb(0, 0, 255));
  b.set_Glyph(glyph);
  const QImage one = b.render_face();
  EXPECT_EQ(b.render_face(b.size(), 1), one);
  EXPECT_EQ(rendered_at(b, 1, {}).copy(QRect(QPoint(), b.size())), one);

  const QImage two = b.render_face(b.size() * 2, 2);
  ASSERT_EQ(two.size(), b.size() * 2);
  // The glyph pixel is a 2 x 2 block where the layout puts it, the
  // transparent colour is the face.
  const QPoint g = layout_glyxbtn(83, 23, true, 4, 4, QFontMetrics(b.font()).horizontalAdvance("Open"),
                                  QFontMetrics(b.font()).height(), 0)
                       .glyph;
  for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
    EXPECT_EQ(two.pixel(g * 2 + QPoint(4, 4) + d), qRgb(0, 0, 255));
  EXPECT_EQ(two.pixel(g * 2 + QPoint(2, 2)), face.rgb());
  // The caption is drawn anew, not the small one blown up: somewhere a
  // 2 x 2 block of the doubled picture is not of one colour.
  const QImage blown = one.scaled(one.size() * 2);
  EXPECT_NE(two, blown);
  bool finer = false;
  for (int y = 2; y + 1 < two.height() - 2 && !finer; y += 2)
    for (int x = 2; x + 1 < two.width() - 2 && !finer; x += 2)
      finer = two.pixel(x, y) != two.pixel(x + 1, y) || two.pixel(x, y) != two.pixel(x, y + 1);
  EXPECT_TRUE(finer);
}

TEST(glyxbtn_palette, desktop_colours_follow_the_palette_and_a_dark_one_gives_light_captions) {
  TGlyxbtn b;
  b.set_Caption(QStringLiteral("save"));
  const QPalette normal = QApplication::palette();
  EXPECT_EQ(b.font_color(), normal.color(QPalette::Active, QPalette::ButtonText));
  QPalette dark = normal;
  dark.setColor(QPalette::Button, QColor(53, 53, 53));
  dark.setColor(QPalette::Light, QColor(90, 90, 90));
  dark.setColor(QPalette::Dark, QColor(30, 30, 30));
  dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  b.setPalette(dark);
  EXPECT_EQ(b.Color(), QColor(53, 53, 53));
  EXPECT_EQ(b.color_light(), QColor(90, 90, 90));
  EXPECT_EQ(b.color_shadow(), QColor(30, 30, 30));
  const QImage img = b.render_face();
  int light_ink = 0, dark_ink = 0;
  for (int y = 3; y < 20; ++y)
    for (int x = 3; x < 80; ++x) {
      const int v = qGray(img.pixel(x, y));
      light_ink += v > 150;
      dark_ink += v < 40;
    }
  EXPECT_GT(light_ink, 10);
  EXPECT_EQ(dark_ink, 0);
  // A colour of the button's own stays whatever the palette.
  b.set_Color(QColor(1, 2, 3));
  b.setPalette(normal);
  EXPECT_EQ(b.Color(), QColor(1, 2, 3));
  EXPECT_EQ(b.color_light(), normal.color(QPalette::Active, QPalette::Light));
}

TEST(field_device_pixels, flat_edge_is_one_width_all_round) {
  QPalette pal = QApplication::palette();
  const QColor edge_shadow = pal.color(QPalette::Dark), edge_light = pal.color(QPalette::Light);
  for (const qreal ratio : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(ratio);
    TKPX_edit e;
    e.set_flat(true);
    e.setFrame(false);
    e.resize(49, 18);
    QPalette inside = e.palette();
    inside.setColor(QPalette::Base, QColor(100, 150, 200));  // not the edge's light
    e.setPalette(inside);
    const QImage img = rendered_at(e, ratio, QPoint(3, 5));
    const int t = device_line_width(ratio);
    const QPoint o(qRound(3 * ratio), qRound(5 * ratio));
    const int Wd = qRound(52 * ratio) - o.x(), Hd = qRound(23 * ratio) - o.y();
    EXPECT_EQ(run_length(img, {o.x(), o.y() + Hd / 2}, {1, 0}, edge_shadow.rgb()), t);
    EXPECT_EQ(run_length(img, {o.x() + Wd / 2, o.y()}, {0, 1}, edge_shadow.rgb()), t);
    EXPECT_EQ(run_length(img, {o.x() + Wd - 1, o.y() + Hd / 2}, {-1, 0}, edge_light.rgb()), t);
    EXPECT_EQ(run_length(img, {o.x() + Wd / 2, o.y() + Hd - 1}, {0, -1}, edge_light.rgb()), t);
  }
}

TEST(field_device_pixels, picture_caret_covers_whole_device_pixels) {
  QImage caret(2, 6, QImage::Format_RGB32);
  caret.fill(qRgb(200, 0, 0));
  for (const qreal ratio : {1.5, 2.0}) {
    QImage img(40, 40, QImage::Format_RGB32);
    img.setDevicePixelRatio(ratio);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      draw_input_caret(p, QPoint(5, 3), caret);
    }
    int red = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) red += img.pixel(x, y) == qRgb(200, 0, 0);
    EXPECT_EQ(red, (device_edge(2, ratio)) * device_edge(6, ratio)) << ratio;
  }
}

}  // namespace
}  // namespace navareo
