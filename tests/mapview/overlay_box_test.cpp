#include "mapview/overlay_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/failure_reporter.h"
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
