// navareo-render: the "render" command of navareo-cli, in a program of its
// own so that the other commands start without loading the picture libraries.
// navareo-cli runs it as: navareo-render ARGS...
#include <QGuiApplication>
#include <memory>
#include <string>
#include <vector>

#include "cli/render.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Text needs Qt's fonts, and so an application object; the offscreen
  // platform keeps it from needing a display (a file manager runs this as a
  // thumbnailer, often without one).
  std::unique_ptr<QGuiApplication> app;
  if (navareo::wants_names(args)) {
    static char name[] = "navareo-render", platform[] = "-platform", offscreen[] = "offscreen";
    static char* qt_argv[] = {name, platform, offscreen, nullptr};
    static int qt_argc = 3;
    app = std::make_unique<QGuiApplication>(qt_argc, qt_argv);
  }
  return navareo::run_render(args);
}
