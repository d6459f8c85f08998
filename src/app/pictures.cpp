#include "app/pictures.h"

#include <QString>

// The resource file is part of a static library: nothing refers to its
// registration code, so the linker would drop it unless we call it.
// Q_INIT_RESOURCE must be used outside any namespace.
static void init_pictures_resource() { Q_INIT_RESOURCE(pictures); }

namespace navareo {

void register_pictures() {
  static const bool registered = (init_pictures_resource(), true);
  (void)registered;
}

namespace {

QImage load(const char* name) {
  register_pictures();
  return QImage(QString(":/navareo/") + QLatin1String(name));
}

// Glyph buttons compare pixels with the top-left one; a plain 32-bit format
// keeps that comparison exact whatever format the PNG decoder picked.
QImage glyph(const char* name) { return load(name).convertToFormat(QImage::Format_RGB32); }

}  // namespace

QImage folder_glyph() { return glyph("folder.png"); }
QImage disc_glyph() { return glyph("disc.png"); }
QImage up_glyph() { return glyph("up.png"); }
QImage down_glyph() { return glyph("down.png"); }
QImage cross_glyph() { return glyph("cross.png"); }

QImage builtin_map_picture() { return load("city-map.png").convertToFormat(QImage::Format_RGB888); }

QImage banner_picture() { return load("banner.png").convertToFormat(QImage::Format_ARGB32); }
QImage skyline_picture() { return load("navareo-64.png").convertToFormat(QImage::Format_ARGB32); }
QImage wrench_picture() { return load("wrench.png").convertToFormat(QImage::Format_ARGB32); }

QIcon program_icon() {
  register_pictures();
  QIcon icon;
  icon.addFile(":/navareo/navareo-32.png", QSize(32, 32));
  icon.addFile(":/navareo/navareo-64.png", QSize(64, 64));
  return icon;
}

}  // namespace navareo
