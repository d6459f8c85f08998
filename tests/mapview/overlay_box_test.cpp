#include "mapview/overlay_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/failure_reporter.h"
#include "mapview/device_pixels.h"
#include "mapview/traw_image.h"

namespace {

using namespace navareo;

const QRgb lime = qRgb(0, 255, 0), red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);

area_row row(std::string name, std::vector<std::string> values) {
  return area_row{std::move(name), std::move(values)};
}

// The map box: a blue picture with the overlay over it, shown offscreen.
struct map_box {
  area_table table;
  editor_state state;
  QWidget panel;
  Traw_Image* image = new Traw_Image(&panel);
  overlay_box* box = new overlay_box(table, state, &panel);

  map_box() {
    panel.resize(256, 256);
    QImage picture(256, 256, QImage::Format_RGB32);
    picture.fill(blue);
    image->set_auto_size(true);
    image->set_picture(picture);
    box->raise();
    panel.show();
    // repaint() paints at once only in a window that is on screen.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel));
  }
  QImage shown() { return panel.grab().toImage(); }
};

TEST(overlay_box, outlines_every_area_over_the_picture_and_the_selection_on_top) {
  map_box m;
  m.table.append_rows({row("a", {"10", "20", "30", "5", "0"}), row("b", {"100", "100", "20", "20", "0"})});
  QImage shown = m.shown();
  for (auto [x, y] : std::vector<std::pair<int, int>>{{10, 20}, {39, 20}, {10, 24}, {39, 24}, {25, 24}})
    EXPECT_EQ(shown.pixel(x, y), lime) << x << "," << y;
  for (auto [x, y] : std::vector<std::pair<int, int>>{{40, 20}, {10, 25}, {20, 22}, {0, 0}, {110, 110}})
    EXPECT_EQ(shown.pixel(x, y), blue) << x << "," << y;  // the picture shows through

  m.table.select(1);
  shown = m.shown();
  EXPECT_EQ(shown.pixel(100, 100), red);
  EXPECT_EQ(shown.pixel(119, 119), red);
  EXPECT_EQ(shown.pixel(10, 20), lime);

  // The swatches' colours, read at every paint.
  m.box->area_colour = [] { return QColor(Qt::yellow); };
  m.box->selection_colour = [] { return QColor(Qt::magenta); };
  shown = m.shown();
  EXPECT_EQ(shown.pixel(10, 20), QColor(Qt::yellow).rgb());
  EXPECT_EQ(shown.pixel(100, 100), QColor(Qt::magenta).rgb());
}

TEST(overlay_box, shows_the_picture_alone_while_loading) {
  map_box m;
  m.table.append_rows({row("a", {"10", "20", "30", "5", "0"}), row("half", {"1"})});
  m.table.select(0);
  m.state.loading = true;
  std::vector<std::string> reported;
  failure_reporter reporter;
  reporter.set_sink([&](const std::string& message) { reported.push_back(message); });
  m.box->set_failure_reporter(&reporter);
  const QImage shown = m.shown();
  EXPECT_EQ(shown.pixel(10, 20), blue);
  QApplication::processEvents();
  EXPECT_TRUE(reported.empty());
}

TEST(overlay_box, rubber_band_is_drawn_in_the_selection_colour_until_cleared) {
  map_box m;
  m.table.append_rows({row("a", {"10", "20", "30", "5", "0"})});
  m.box->set_rubber_band(area_rect{10, 20, 41, 26});
  QImage shown = m.shown();
  EXPECT_EQ(shown.pixel(10, 20), red);
  EXPECT_EQ(shown.pixel(40, 25), red);
  EXPECT_EQ(shown.pixel(39, 24), lime);
  m.box->set_rubber_band(std::nullopt);
  shown = m.shown();
  EXPECT_EQ(shown.pixel(40, 25), blue);
}

TEST(overlay_box, failure_of_the_pass_is_reported_under_the_silence_of_whoever_asked_for_the_paint) {
  map_box m;
  m.table.append_rows({row("a", {"10", "20", "30", "5", "0"}), row("new", {"1", "2"}),
                       row("c", {"50", "50", "10", "10", "0"})});
  std::vector<std::string> reported;
  failure_reporter reporter;
  reporter.set_sink([&](const std::string& message) { reported.push_back(message); });
  m.box->set_failure_reporter(&reporter);

  // A requested full redraw runs at once and reports before it returns.
  m.box->redraw();
  EXPECT_EQ(reported, std::vector<std::string>{"List index out of bounds (2)"});
  QApplication::processEvents();
  EXPECT_EQ(reported.size(), 1u);
  // Under the requester's silence, nothing is reported, then or later.
  {
    const failure_reporter::silence quiet(reporter);
    m.box->redraw();
  }
  QApplication::processEvents();
  EXPECT_EQ(reported.size(), 1u);
  reported.clear();

  // A paint nobody asked for reports the failure once the events run again.
  const QImage shown = m.shown();
  EXPECT_EQ(shown.pixel(10, 20), lime);  // drawn before the failing row
  EXPECT_EQ(shown.pixel(50, 50), blue);  // the pass ended at it
  EXPECT_TRUE(reported.empty());
  QApplication::processEvents();
  EXPECT_EQ(reported, std::vector<std::string>{"List index out of bounds (2)"});
}

void send_mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
                Qt::KeyboardModifiers modifiers) {
  QMouseEvent e(type, at, w->mapToGlobal(at), button, held, modifiers);
  QApplication::sendEvent(w, &e);
}

TEST(overlay_box, hands_pointer_events_to_the_hooks_as_delivered) {
  map_box m;
  EXPECT_TRUE(m.box->hasMouseTracking());
  std::vector<std::string> seen;
  m.box->OnMouseDown = [&](Qt::MouseButton b, Qt::KeyboardModifiers k, int x, int y) {
    seen.push_back("down " + std::to_string(b) + " " + std::to_string(k.toInt()) + " " + std::to_string(x) +
                   "," + std::to_string(y));
  };
  m.box->OnMouseMove = [&](Qt::KeyboardModifiers k, int x, int y) {
    seen.push_back("move " + std::to_string(k.toInt()) + " " + std::to_string(x) + "," + std::to_string(y));
  };
  m.box->OnMouseUp = [&](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
    seen.push_back("up " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    throw std::runtime_error("add failed");
  };
  std::vector<std::string> failures;
  failure_reporter reporter;
  reporter.set_sink([&](const std::string& message) { failures.push_back(message); });
  m.box->set_failure_reporter(&reporter);

  send_mouse(m.box, QEvent::MouseMove, {3, 4}, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  send_mouse(m.box, QEvent::MouseButtonPress, {10.5, 20.7}, Qt::RightButton, Qt::RightButton,
             Qt::ShiftModifier);
  send_mouse(m.box, QEvent::MouseMove, {-5, 300}, Qt::NoButton, Qt::RightButton, Qt::NoModifier);
  send_mouse(m.box, QEvent::MouseButtonRelease, {300, -5}, Qt::RightButton, Qt::NoButton, Qt::NoModifier);

  EXPECT_EQ(seen, (std::vector<std::string>{"move 0 3,4", "down 2 33554432 10,20", "move 0 -5,300",
                                            "up 2 300,-5"}));
  EXPECT_EQ(failures, std::vector<std::string>{"add failed"});
}

}  // namespace

namespace {

// The map column of a window scaled to 150 % and 200 %: the picture's blocks
// and the outlines' lines fall on the same device pixels, and every line is
// device_line_width pixels wide wherever it lies. The map lies at 53,5 of its
// panel, so at 150 % it starts between two device pixels.
TEST(overlay_box, picture_and_outlines_meet_at_device_pixels_when_scaled) {
  area_table table;
  editor_state state;
  QWidget panel;
  panel.resize(313, 265);
  auto* image = new Traw_Image(&panel);
  auto* box = new overlay_box(table, state, &panel);
  image->move(53, 5);
  box->move(53, 5);
  QImage picture(256, 256, QImage::Format_RGB32);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) picture.setPixel(x, y, qRgb(x, y, 200));
  image->set_auto_size(true);
  image->set_picture(picture);
  table.append_rows({row("a", {"10", "20", "30", "5", "0"})});
  for (const qreal ratio : {1.5, 2.0}) {
    SCOPED_TRACE(ratio);
    QImage shown((QSizeF(panel.size()) * ratio).toSize(), QImage::Format_RGB32);
    shown.setDevicePixelRatio(ratio);
    panel.render(&shown);
    shown.setDevicePixelRatio(1);
    const QPoint o(qRound(53 * ratio), qRound(5 * ratio));
    const int t = device_line_width(ratio);
    const auto at = [&](int bx, int by) { return shown.pixel(o.x() + bx, o.y() + by); };
    // Blocks away from the outline show the picture block that covers them.
    for (int c = 0; c < device_edge(256, ratio); c += 7)
      for (int r : {0, device_edge(100, ratio) + 1, device_edge(256, ratio) - 1})
        ASSERT_EQ(at(c, r), qRgb(static_cast<int>(logical_of_device(c, ratio)),
                                 static_cast<int>(logical_of_device(r, ratio)), 200))
            << c << "," << r;
    // Left side on block 10, right side on block 39, top on row 20, bottom on row 24.
    const int mid_y = device_edge(22, ratio), mid_x = device_edge(25, ratio);
    for (int i = 0; i < t; ++i) {
      EXPECT_EQ(at(device_edge(10, ratio) + i, mid_y), lime);
      EXPECT_EQ(at(device_edge(40, ratio) - 1 - i, mid_y), lime);
      EXPECT_EQ(at(mid_x, device_edge(20, ratio) + i), lime);
      EXPECT_EQ(at(mid_x, device_edge(25, ratio) - 1 - i), lime);
    }
    EXPECT_NE(at(device_edge(10, ratio) + t, mid_y), lime);
    EXPECT_NE(at(device_edge(40, ratio) - 1 - t, mid_y), lime);
    EXPECT_NE(at(device_edge(10, ratio) - 1, mid_y), lime);
    EXPECT_NE(at(mid_x, device_edge(20, ratio) + t), lime);
    EXPECT_NE(at(mid_x, device_edge(25, ratio)), lime);
  }
}

}  // namespace

namespace {

// A press reports the block that the window paints under the pointer, also
// on a scaled desktop where the box starts between two device pixels (ctest
// runs this test once more at QT_SCALE_FACTOR=1.5).
TEST(overlay_box_pointer, reports_the_block_painted_under_the_pointer) {
  area_table table;
  editor_state state;
  QWidget panel;
  panel.resize(313, 265);
  auto* image = new Traw_Image(&panel);
  auto* box = new overlay_box(table, state, &panel);
  image->move(53, 5);
  box->move(53, 5);
  QImage picture(256, 256, QImage::Format_RGB32);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) picture.setPixel(x, y, qRgb(x, y, 200));
  image->set_auto_size(true);
  image->set_picture(picture);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  const QImage shown = panel.grab().toImage();
  const qreal ratio = shown.devicePixelRatio();
  QPoint reported;
  box->OnMouseDown = [&](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { reported = QPoint(x, y); };
  for (double x = 0.2; x < 255; x += 3.3) {
    const QPointF local(x, 255 - x);
    const QPoint device(static_cast<int>(std::floor((53 + local.x()) * ratio)),
                        static_cast<int>(std::floor((5 + local.y()) * ratio)));
    const QRgb under = shown.pixel(device);
    QMouseEvent press(QEvent::MouseButtonPress, local, box->mapToGlobal(local), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(box, &press);
    if (qBlue(under) == 200) {
      ASSERT_EQ(reported, QPoint(qRed(under), qGreen(under))) << x << " at ratio " << ratio;
    } else {  // the half pixel at the box's edge that the map does not paint
      ASSERT_TRUE(reported.x() < 0 || reported.y() > 255) << x << " at ratio " << ratio;
    }
  }
}

}  // namespace
