// navareo-render: the "render" command of navareo-cli, in a program of its
// own so that the other commands start without loading the picture libraries.
// navareo-cli runs it as: navareo-render ARGS...
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/render.h"

namespace {

QtMessageHandler qt_handler = nullptr;

// Qt's start-up looks for a display server's socket in the runtime folder and
// warns when XDG_RUNTIME_DIR is not set, as for a thumbnailer started by a
// file manager or from cron. The offscreen platform needs no such folder, so
// that warning says nothing true about a render; every other one is passed on.
void without_runtime_dir_warning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
  if (qt_handler)
    qt_handler(type, context, message);
  else
    std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
}

}  // namespace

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
    qt_handler = qInstallMessageHandler(without_runtime_dir_warning);
    app = std::make_unique<QGuiApplication>(qt_argc, qt_argv);
  }
  return navareo::run_render(args);
}
