// The title both windows show: the open map file's base name with Qt's
// unsaved-changes mark, then the program's name and the window's own part.
// The main window and the map window call it whenever the document announces
// a new file or a change of its unsaved state.
#pragma once

#include <QString>

class QWidget;

namespace navareo {

class map_document;

// "town.cmp[*] — Navareo" followed by suffix ("" or " — map"); "Navareo"
// followed by suffix without a file.
QString document_window_title(const map_document& document, const QString& suffix);
// Sets that title on window and its unsaved mark from the document.
void show_document_title(QWidget& window, const map_document& document, const QString& suffix);

}  // namespace navareo
