// The button's pixels: bevel and ring runs, the down shift, the flat edge,
// the focus rectangle, rounded corners, glyph and caption placement.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTest>
#include <set>

#include "controls/glyxbtn.h"

namespace navareo {
namespace {

// The four colours differ from one another, so a single pixel tells which part of the button
// painted it.
const QColor face(192, 192, 192);
const QColor light(250, 240, 230);
const QColor shadow(90, 80, 70);
const QColor ring(10, 20, 30);

void style(TGlyxbtn& b) {
  b.set_Color(face);
  b.set_color_light(light);
  b.set_color_shadow(shadow);
  b.set_bordercolor(ring);
}

// grab() renders the widget without its having to be shown. RGB32 makes every pixel opaque, so it
// can be compared directly with QColor::rgb().
QImage picture(TGlyxbtn& b) { return b.grab().toImage().convertToFormat(QImage::Format_RGB32); }

QColor at(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

// Bounding box of the pixels inside the edge that differ from the face.
QRect content_box(const QImage& img, const QColor& background, int margin) {
  // Uniting a null rectangle with another gives the other, so the first differing pixel sets the
  // box. If none differs, the box stays empty.
  QRect box;
  for (int y = margin; y < img.height() - margin; ++y)
    for (int x = margin; x < img.width() - margin; ++x)
      if (img.pixel(x, y) != background.rgb()) box |= QRect(x, y, 1, 1);
  return box;
}

// Checks the layout arithmetic with fixed text sizes, independent of the installed fonts. Where
// there is a glyph, the caption starts 21 to the right of it, its width of 16 plus 5. Vertically
// each part is centred alone: (23 - 16) / 2 = 3 and (23 - 14) / 2 = 4. The shift d is added to
// both coordinates.
TEST(glyxbtn_layout, worked_examples_truncate_toward_zero) {
  struct row {
    int W, H, gw, gh, tw, th, d;
    bool glyph;
    QPoint g, c;
  };
  const row rows[] = {
      {83, 23, 16, 16, 26, 14, 0, true, {19, 3}, {40, 4}},
      {83, 23, 16, 16, 26, 14, 1, true, {20, 4}, {41, 5}},
      {83, 23, 0, 0, 26, 14, 0, false, {}, {28, 4}},
      {83, 23, 0, 0, 26, 14, 1, false, {}, {29, 5}},
      // (16 - 31) / 2 is -7, not -8.
      {83, 23, 16, 16, 31, 14, 0, true, {17, 3}, {38, 4}},
      // A caption wider than the button starts left of it.
      {40, 23, 0, 0, 101, 14, 0, false, {}, {-30, 4}},
  };
  for (const row& r : rows) {
    const glyxbtn_layout l = layout_glyxbtn(r.W, r.H, r.glyph, r.gw, r.gh, r.tw, r.th, r.d);
    // Without a glyph only the caption's place is checked, and g is left at its default.
    if (r.glyph) {
      EXPECT_EQ(l.glyph, r.g) << r.tw << " " << r.d;
    }
    EXPECT_EQ(l.caption, r.c) << r.tw << " " << r.d;
  }
}

// No style() here, because the colours checked are the ones a new button takes from the
// application's palette.
TEST(glyxbtn_paint, new_button_is_83_by_23_and_opaque) {
  TGlyxbtn b;
  EXPECT_EQ(b.size(), QSize(83, 23));
  EXPECT_TRUE(b.testAttribute(Qt::WA_OpaquePaintEvent));
  EXPECT_EQ(b.Color(), QApplication::palette().color(QPalette::Button));
  EXPECT_EQ(b.color_light(), QApplication::palette().color(QPalette::Light));
  EXPECT_EQ(b.color_shadow(), QApplication::palette().color(QPalette::Dark));
  // Under this policy Qt gives no focus on a mouse click by itself, so focus after a press is the
  // button's own doing.
  EXPECT_EQ(b.focusPolicy(), Qt::TabFocus);
}

TEST(glyxbtn_paint, raised_and_sunken_runs_leave_two_pixels_untouched) {
  for (const bool down : {false, true}) {
    TGlyxbtn b;
    style(b);
    b.set_down(down);
    const QImage img = picture(b);
    const int W = 83, H = 23;
    // The down look is the raised one with light and shadow exchanged; the ring stays as it is.
    const QColor L = down ? shadow : light;
    const QColor R = down ? light : shadow;
    for (int x = 0; x < W; ++x) {
      EXPECT_EQ(at(img, x, 0), ring) << x;
      EXPECT_EQ(at(img, x, H - 1), ring) << x;
    }
    for (int y = 0; y < H; ++y) {
      EXPECT_EQ(at(img, 0, y), ring) << y;
      EXPECT_EQ(at(img, W - 1, y), ring) << y;
    }
    // The light runs stop at x = 80 and y = 20, and the shadow runs start at 2 and end at x = 81
    // and y = 21. The pixels (81, 1) and (1, 21) therefore belong to neither pair and keep the
    // face colour, which the checks after the loops confirm.
    for (int x = 1; x <= W - 3; ++x) EXPECT_EQ(at(img, x, 1), L) << x;
    for (int y = 1; y <= H - 3; ++y) EXPECT_EQ(at(img, 1, y), L) << y;
    for (int y = 2; y <= H - 2; ++y) EXPECT_EQ(at(img, W - 2, y), R) << y;
    for (int x = 2; x <= W - 2; ++x) EXPECT_EQ(at(img, x, H - 2), R) << x;
    EXPECT_EQ(at(img, W - 2, 1), face) << down;
    EXPECT_EQ(at(img, 1, H - 2), face) << down;
    EXPECT_EQ(at(img, 2, 2), face) << down;
  }
}

TEST(glyxbtn_paint, flat_looks_use_the_outermost_pixels_without_ring) {
  for (const bool down : {false, true}) {
    TGlyxbtn b;
    style(b);
    b.set_flat(true);
    b.set_down(down);
    const QImage img = picture(b);
    const int W = 83, H = 23;
    const QColor L = down ? shadow : light;
    const QColor R = down ? light : shadow;
    // Here the first pair of lines covers its full length, so the corners (82, 0) and (0, 22) have
    // its colour. The second pair starts at 1 and owns only the corner (82, 22).
    for (int x = 0; x < W; ++x) EXPECT_EQ(at(img, x, 0), L) << x;
    for (int y = 0; y < H; ++y) EXPECT_EQ(at(img, 0, y), L) << y;
    for (int y = 1; y < H; ++y) EXPECT_EQ(at(img, W - 1, y), R) << y;
    for (int x = 1; x < W; ++x) EXPECT_EQ(at(img, x, H - 1), R) << x;
    EXPECT_EQ(at(img, 1, 1), face);
    EXPECT_EQ(at(img, W - 2, H - 2), face);
  }
}

TEST(glyxbtn_paint, down_look_shifts_content_one_pixel_right_and_down) {
  const QImage glyph = [] {
    QImage g(16, 16, QImage::Format_RGB32);
    g.fill(Qt::magenta);
    // The temporary painter is gone at the end of this statement, so the picture is no longer
    // being painted on when it is returned. The magenta left around the square is the transparent
    // colour and does not count as content.
    QPainter(&g).fillRect(4, 4, 8, 8, Qt::blue);
    return g;
  }();
  for (const bool flat : {false, true}) {
    TGlyxbtn b;
    style(b);
    b.set_flat(flat);
    b.set_Caption(QStringLiteral("Open"));
    b.set_Glyph(glyph);
    // A margin of 2 leaves out the ring and the bevel, whose colours change places in the down
    // look. What remains is glyph and caption, which must move together.
    const QRect up = content_box(picture(b), face, 2);
    b.set_down(true);
    const QRect down = content_box(picture(b), face, 2);
    ASSERT_FALSE(up.isEmpty());
    EXPECT_EQ(down, up.translated(1, 1)) << flat;
  }
}

TEST(glyxbtn_paint, glyph_and_caption_sit_where_the_measured_text_puts_them) {
  // A glyph whose top-left (transparent) pixel is magenta and the rest red.
  QImage glyph(16, 16, QImage::Format_RGB32);
  glyph.fill(Qt::red);
  glyph.setPixel(0, 0, QColor(Qt::magenta).rgb());
  // A second transparent pixel far from the first shows that the colour is matched across the
  // whole picture and not just in its corner.
  glyph.setPixel(15, 15, QColor(Qt::magenta).rgb());
  const QString caption = QStringLiteral("Open file");
  for (const bool down : {false, true}) {
    TGlyxbtn b;
    style(b);
    b.set_Caption(caption);
    b.set_Glyph(glyph);
    b.set_down(down);
    const QFontMetrics fm(b.font());
    const int tw = fm.horizontalAdvance(caption), th = fm.height();
    // The expected places come from the button's own layout function, fed with the font's real
    // measurements, so the test holds for any font and checks that painting follows the layout.
    const glyxbtn_layout l = layout_glyxbtn(83, 23, true, 16, 16, tw, th, down ? 1 : 0);
    const QImage img = picture(b);

    // Every pixel of the transparent colour shows the face.
    EXPECT_EQ(at(img, l.glyph.x(), l.glyph.y()), face);
    EXPECT_EQ(at(img, l.glyph.x() + 15, l.glyph.y() + 15), face);
    QRect red;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) == QColor(Qt::red).rgb()) red |= QRect(x, y, 1, 1);
    // Two opposite corners are missing, but red pixels still touch all four sides, so the box is
    // the full 16 x 16.
    EXPECT_EQ(red, QRect(l.glyph, QSize(16, 16)));

    // The caption's ink, compared with the same text drawn at the expected
    // top-left corner.
    QImage expected(83, 23, QImage::Format_RGB32);
    expected.fill(face);
    {
      QPainter p(&expected);
      p.setFont(b.font());
      p.setPen(Qt::black);
      // drawText takes the baseline while the layout gives the top of the text, so the ascent is
      // added.
      p.drawText(l.caption + QPoint(0, fm.ascent()), caption);
    }
    // Everything left of the caption is painted over with the face. The glyph ends before the
    // caption begins, so it disappears and only the caption's ink is compared.
    QImage caption_only = img;
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 83; ++x)
        if (x < l.caption.x()) caption_only.setPixel(x, y, face.rgb());
    EXPECT_EQ(content_box(caption_only, face, 2), content_box(expected, face, 2)) << down;
  }
}

TEST(glyxbtn_paint, caption_is_centred_without_glyph) {
  TGlyxbtn b;
  style(b);
  b.set_Caption(QStringLiteral("save"));
  const QFontMetrics fm(b.font());
  const glyxbtn_layout l =
      layout_glyxbtn(83, 23, false, 0, 0, fm.horizontalAdvance(QStringLiteral("save")), fm.height(), 0);
  QImage expected(83, 23, QImage::Format_RGB32);
  expected.fill(face);
  {
    QPainter p(&expected);
    p.setFont(b.font());
    p.drawText(l.caption + QPoint(0, fm.ascent()), QStringLiteral("save"));
  }
  // Only the boxes of the ink are compared, so the pen colour of the expected picture does not
  // matter as long as it differs from the face.
  EXPECT_EQ(content_box(picture(b), face, 2), content_box(expected, face, 2));
}

TEST(glyxbtn_paint, disabled_caption_is_gray_and_enabled_follows_the_font_colour) {
  TGlyxbtn b;
  style(b);
  // Without antialiasing every pixel of the caption is the text colour.
  QFont f = b.font();
  f.setStyleStrategy(QFont::NoAntialias);
  b.setFont(f);
  b.set_Caption(QStringLiteral("delete"));
  b.set_font_color(QColor(0, 0, 200));
  // Collects the distinct colours inside the edge other than the face. Comparing whole sets shows
  // both that the caption was drawn and that nothing else was.
  auto ink = [&] {
    const QImage img = picture(b);
    std::set<QRgb> colours;
    for (int y = 2; y < 21; ++y)
      for (int x = 2; x < 81; ++x)
        if (img.pixel(x, y) != face.rgb()) colours.insert(img.pixel(x, y));
    return colours;
  };
  EXPECT_EQ(ink(), std::set<QRgb>{qRgb(0, 0, 200)});
  b.set_Enabled(false);
  // The gray replaces the font colour set above while the button is disabled.
  EXPECT_EQ(ink(), std::set<QRgb>{qRgb(128, 128, 128)});
}

TEST(glyxbtn_paint, rounded_edges_paint_the_corners_in_color) {
  QWidget parent;
  // With a red parent, a corner filled with the parent's colour could not pass for the button's
  // own face.
  parent.setStyleSheet(QStringLiteral("background: red"));
  for (const bool flat : {false, true}) {
    TGlyxbtn b(&parent);
    style(b);
    b.set_flat(flat);
    b.set_roundededges(true);
    const QImage img = picture(b);
    for (const QPoint p : {QPoint(0, 0), QPoint(0, 22), QPoint(82, 0), QPoint(82, 22)})
      EXPECT_EQ(at(img, p.x(), p.y()), face) << flat << p.x() << "," << p.y();
    // Only the corner pixel itself is given up; the edge starts again right beside it.
    EXPECT_EQ(at(img, 1, 0), flat ? light : ring);
  }
}

// Puts a styled button with keyboard focus into an active window, since the dotted rectangle
// depends on the focus and the focus on the window being active.
class glyxbtn_focus : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    style(*button);
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
  }
  QWidget window;
  TGlyxbtn* button = new TGlyxbtn(&window);
};

// Flips the three colour bytes and leaves alpha alone: the face's 192 becomes 63.
QColor inverted(const QColor& c) { return QColor(c.rgb() ^ 0x00ffffffu); }

TEST_F(glyxbtn_focus, dotted_rectangle_is_inverted_at_inset_three_or_two) {
  for (const bool flat : {false, true}) {
    button->set_flat(flat);
    const int i = flat ? 2 : 3;
    const QImage img = picture(*button);
    // The last column and row of the rectangle: 79 and 19 at inset 3, or 80 and 20 when flat.
    const int r = 82 - i, b = 22 - i;
    // Dots start at the top-left corner and alternate.
    EXPECT_EQ(at(img, i, i), inverted(face)) << flat;
    EXPECT_EQ(at(img, i + 1, i), face) << flat;
    EXPECT_EQ(at(img, i + 2, i), inverted(face)) << flat;
    EXPECT_EQ(at(img, i, i + 2), inverted(face)) << flat;
    EXPECT_EQ(at(img, i + 1, i + 1), face) << flat;
    EXPECT_EQ(at(img, i - 1, i - 1), face) << flat;
    // The far corner is a dot when its distance from the first one is even.
    const bool far_dot = ((r - i) + (b - i)) % 2 == 0;
    EXPECT_EQ(at(img, r, b), far_dot ? inverted(face) : face) << flat;
    EXPECT_EQ(at(img, r - 1, b), far_dot ? face : inverted(face)) << flat;
    // Just outside the rectangle the face is untouched.
    EXPECT_EQ(at(img, r + 1, b + 1), face) << flat;
  }
}

// The rectangle needs both the property and the focus, so each is taken away in turn, with a check
// in between that it comes back.
TEST_F(glyxbtn_focus, no_rectangle_without_DrawFocusrect_or_focus) {
  button->set_DrawFocusrect(false);
  EXPECT_EQ(at(picture(*button), 3, 3), face);
  button->set_DrawFocusrect(true);
  EXPECT_EQ(at(picture(*button), 3, 3), inverted(face));
  button->clearFocus();
  EXPECT_EQ(at(picture(*button), 3, 3), face);
}

TEST_F(glyxbtn_focus, disabled_button_reached_by_tab_still_shows_focus) {
  button->set_Enabled(false);
  // The focus is dropped and given again after disabling, so it is really gained in the disabled
  // state. That works because the widget stays enabled for Qt, whereas a mouse press on a disabled
  // button takes no focus.
  button->clearFocus();
  button->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(button->hasFocus());
  EXPECT_EQ(at(picture(*button), 3, 3), inverted(face));
}

}  // namespace
}  // namespace navareo
