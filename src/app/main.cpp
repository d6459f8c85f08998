// navareo: the map file navigation zone editor.
#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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
    "  --map          also open the large map window (Ctrl+M in the editor)\n"
    "  -h, --help     show this help\n"
    "  --version      show the version\n"
    "  --             end of the options: a FILE that begins with '-' follows it\n"
    "\n"
    "Qt's own options, such as -platform NAME, -display DISPLAY and -style NAME,\n"
    "are passed on to Qt.\n";

// Options that QApplication reads from the command line itself: accepted here
// and left in place for it.
const char* const qt_options_with_value[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "geometry", "qwindowicon",        "qwindowtitle",  "session", "display",
    "style",    "stylesheet",         "qmljsdebugger", "name",    "title",
    "visual",
};
const char* const qt_flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

bool has_display() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// Bytes in, bytes out: Latin-1 gives every byte a character of its own, so
// an argument (a file name that is not UTF-8 included) comes back unchanged.
QString from_bytes(const char* arg) { return QString::fromLatin1(arg); }
std::string to_bytes(const QString& arg) { return arg.toLatin1().toStdString(); }

std::string env_or(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

// While the application object starts, Qt's messages are held back: when the
// window system cannot be reached Qt ends with a fatal message (and would
// dump core), and one plain line says what happened instead. Otherwise the
// held messages go out as usual.
struct start_up_messages {
  std::string platform;  // -platform or QT_QPA_PLATFORM, empty for Qt's default
  std::string display;   // -display or DISPLAY
  std::vector<std::pair<QtMsgType, QString>> held;
  QtMessageHandler previous = nullptr;
};
start_up_messages* start_up = nullptr;

void hold_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    start_up->held.emplace_back(type, message);
    (void)context;
    return;
  }
  const std::string& platform = start_up->platform;
  if (platform.empty() || platform.starts_with("xcb"))
    std::fprintf(stderr, "navareo: cannot open display %s\n", start_up->display.c_str());
  else
    std::fprintf(stderr, "navareo: cannot start the window system (%s)\n", platform.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

void release_held_messages() {
  qInstallMessageHandler(start_up->previous);
  for (const auto& [type, message] : start_up->held) {
    const QByteArray text = message.toLocal8Bit();
    switch (type) {
      case QtDebugMsg:
        qDebug("%s", text.constData());
        break;
      case QtInfoMsg:
        qInfo("%s", text.constData());
        break;
      case QtCriticalMsg:
        qCritical("%s", text.constData());
        break;
      default:
        qWarning("%s", text.constData());
        break;
    }
  }
  start_up->held.clear();
}

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 0; i < argc; ++i) args << from_bytes(argv[i]);

  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringLiteral("version"));
  const QCommandLineOption map(QStringLiteral("map"));
  parser.addOption(help);
  parser.addOption(version);
  parser.addOption(map);
  for (const char* name : qt_options_with_value)
    parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
  for (const char* name : qt_flags) parser.addOption(QCommandLineOption(QString::fromLatin1(name)));
  parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("the map file to open"));

  if (!parser.parse(args)) {
    std::fprintf(stderr, "navareo: %s\nTry 'navareo --help'.\n", to_bytes(parser.errorText()).c_str());
    return 2;
  }
  if (parser.isSet(help)) {
    std::fputs(usage_text, stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::puts("navareo " NAVAREO_VERSION);
    return 0;
  }
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) {
    std::fprintf(stderr, "navareo: only one FILE can be opened\nTry 'navareo --help'.\n");
    return 2;
  }
  const std::string platform = parser.isSet(QStringLiteral("platform"))
                                   ? to_bytes(parser.value(QStringLiteral("platform")))
                                   : env_or("QT_QPA_PLATFORM", "");
  if (platform.empty() && !has_display()) {
    std::fprintf(stderr, "navareo: no display available (DISPLAY is not set)\n");
    return 1;
  }

  start_up_messages messages;
  messages.platform = platform;
  messages.display = parser.isSet(QStringLiteral("display"))
                         ? to_bytes(parser.value(QStringLiteral("display")))
                         : env_or("DISPLAY", "");
  start_up = &messages;
  messages.previous = qInstallMessageHandler(hold_message);
  QApplication app(argc, argv);
  release_held_messages();
  start_up = nullptr;

  QApplication::setApplicationName(QStringLiteral("navareo"));
  QApplication::setApplicationVersion(QStringLiteral(NAVAREO_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("io.github.navareo.Navareo"));

  // The map being edited; the windows are views of it.
  navareo::map_document document;
  navareo::TEditor window(document);
  window.show();
  if (!files.isEmpty()) {
    // The path goes on as the bytes it came as; only made absolute, as the
    // label and the save use the full path.
    const std::filesystem::path file(to_bytes(files.first()));
    window.open_map(std::filesystem::absolute(file).lexically_normal().string(), true);
  }
  if (parser.isSet(map)) window.show_map_window();
  return QApplication::exec();
}
