#include "app/window_title.h"

#include <QFile>
#include <QWidget>
#include <filesystem>

#include "document/map_document.h"

namespace navareo {

QString document_window_title(const map_document& document, const QString& suffix) {
  const QString program = QStringLiteral("Navareo") + suffix;
  const std::string& file = document.state().current_file;
  if (file.empty()) return program;
  // The path is the file system's bytes; a literal "[*]" in a name would be
  // taken for the mark, so it is doubled as Qt asks.
  QString base = QFile::decodeName(std::filesystem::path(file).filename().string().c_str());
  base.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  return base + QStringLiteral("[*] \u2014 ") + program;
}

void show_document_title(QWidget& window, const map_document& document, const QString& suffix) {
  window.setWindowTitle(document_window_title(document, suffix));
  window.setWindowModified(document.has_unsaved_changes());
}

}  // namespace navareo
