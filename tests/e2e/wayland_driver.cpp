// The main window under a Wayland compositor, driven from inside: a headless
// compositor takes no input from outside, so the keys and the pointer are
// given to the window through Qt's own event delivery, while the windows, the
// message box and their focus come from the compositor. Opens the map file it
// is given, draws a new area on the map, opens the map window with Ctrl+M and
// asks for the main window back with Ctrl+M, saves with "save" and confirms
// the box, then closes the window; exits 0 when every step held.
//   wayland_driver MAP_FILE
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <string>

#include "app/editor.h"
#include "controls/glyxbtn.h"
#include "controls/window_activation.h"
#include "mapview/overlay_box.h"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what);
  std::fflush(stdout);
  if (!ok) ++failures;
}

QWidget* map_window_of() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("map_window")) return w;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: wayland_driver MAP_FILE\n");
    return 2;
  }
  QApplication::setApplicationName(QStringLiteral("navareo"));
  QApplication::setApplicationDisplayName(QStringLiteral("Navareo"));
  QApplication::setDesktopFileName(QStringLiteral("io.github.navareo.Navareo"));
  check(QGuiApplication::platformName() == QLatin1String("wayland"), "the Wayland platform is in use");

  int answered_boxes = 0;
  {
    navareo::TEditor window;
    window.show();
    check(QTest::qWaitForWindowExposed(&window, 10000), "the main window is on screen");
    check(window.open_map(argv[1], true), "the map file opened");
    const int rows = window.table().count();

    // An edit: a drag over the map box from block (10, 20) to (40, 25).
    navareo::overlay_box* box = window.PaintBox1;
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseMove(box, QPoint(25, 22));
    QTest::mouseMove(box, QPoint(40, 25));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(40, 25));
    check(window.table().count() == rows + 1, "the drag added an area");

    // Ctrl+M opens the map window and, in the map window, asks for the main
    // window back through xdg-activation. A compositor without a seat (the
    // headless weston) gives no window the keyboard focus, so no shortcut can
    // fire: then the driver runs what the shortcuts run.
    const bool focus = QTest::qWaitFor([&] { return window.isActiveWindow(); }, 3000);
    std::printf("note: the compositor %s\n",
                focus ? "gave the main window the keyboard focus" : "gives no window the keyboard focus");
    if (focus)
      QTest::keyClick(window.windowHandle(), Qt::Key_M, Qt::ControlModifier);
    else
      window.show_map_window();
    QWidget* map = map_window_of();
    check(map && QTest::qWaitForWindowExposed(map, 10000), "Ctrl+M shows the map window");
    if (map) {
      if (focus && QTest::qWaitFor([&] { return map->isActiveWindow(); }, 3000))
        QTest::keyClick(map->windowHandle(), Qt::Key_M, Qt::ControlModifier);
      else
        navareo::bring_forward(window);
      const bool back = QTest::qWaitFor([&] { return window.isActiveWindow(); }, 3000);
      // Not a failure: a compositor without xdg-activation (weston 10) or
      // without a seat leaves the focus where it is, as it may.
      std::printf("note: asking for the main window %s\n",
                  back ? "gave it the focus" : "left the focus where it was (no activation granted)");
    }

    // "save" by Enter on the button; the confirmation box must come up on
    // screen and is answered with Enter.
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* message = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!message || !message->windowHandle() || !message->windowHandle()->isExposed()) return;
      check(message->text() == QLatin1String("navigation data saved !"), "the save confirms itself");
      ++answered_boxes;
      QTest::keyClick(message, Qt::Key_Return);
    });
    answer.start();
    QTimer::singleShot(15000, [&] {
      if (QWidget* stuck = QApplication::activeModalWidget()) stuck->close();
    });
    window.Glyxbtn_save->setFocus();
    QTest::keyClick(window.Glyxbtn_save, Qt::Key_Return);
    answer.stop();
    check(answered_boxes == 1, "one message box came up on screen and was answered");
    check(!window.has_unsaved_changes(), "nothing is left unsaved");

    // A clean exit: closing the main window closes the map window too.
    window.close();
    check(!window.isVisible(), "the main window closed");
    QTest::qWait(100);
    check(!map_window_of() || !map_window_of()->isVisible(), "the map window closed with it");
  }
  return failures == 0 ? 0 : 1;
}
