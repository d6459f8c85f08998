// navareo: the map file navigation zone editor.
#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/editor.h"

#ifndef NAVAREO_VERSION
#define NAVAREO_VERSION "0"
#endif

namespace {

const char* const usage_text =
    "usage: navareo [--map] [FILE]\n"
    "\n"
    "Opens the editor; with FILE, opens that map file (*.cmp) as the Open button does.\n"
    "\n"
    "  --map      also open the large map window (Ctrl+M in the editor)\n"
    "  --help     show this help\n"
    "  --version  show the version\n";

bool has_display() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char** argv) {
  std::string file;
  bool map = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage_text, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::puts("navareo " NAVAREO_VERSION);
      return 0;
    }
    if (arg == "--map") {
      map = true;
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "navareo: unknown option %s\nTry 'navareo --help'.\n", arg.c_str());
      return 2;
    }
    if (!file.empty()) {
      std::fprintf(stderr, "navareo: only one FILE can be opened\nTry 'navareo --help'.\n");
      return 2;
    }
    file = arg;
  }
  if (!has_display()) {
    std::fprintf(stderr, "navareo: no display available (DISPLAY is not set)\n");
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("navareo"));
  QApplication::setApplicationDisplayName(QStringLiteral("Navareo"));
  QApplication::setApplicationVersion(QStringLiteral(NAVAREO_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("io.github.navareo.Navareo"));

  navareo::TEditor window;
  window.show();
  if (!file.empty())
    window.open_map(QFileInfo(QString::fromLocal8Bit(file.c_str())).absoluteFilePath().toStdString());
  if (map) window.show_map_window();
  return QApplication::exec();
}
