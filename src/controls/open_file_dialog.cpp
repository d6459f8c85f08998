#include "controls/open_file_dialog.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <QStringList>
#include <memory>

namespace navareo {
namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The one entry of the folder whose name reads as `shown`.
std::optional<std::string> entry_read_as(const std::string& folder, const QString& shown) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string name = e->d_name;
    if (QFile::decodeName(QByteArray::fromStdString(name)) != shown) continue;
    if (found) return std::nullopt;  // two names read the same
    found = name;
  }
  return found;
}

}  // namespace

std::optional<std::string> exact_local_path(const QString& shown) {
  if (!shown.startsWith(QLatin1Char('/'))) return std::nullopt;
  const std::string direct = QFile::encodeName(shown).toStdString();
  if (exists(direct)) return direct;
  std::string path;
  for (const QString& part : shown.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    const std::string folder = path.empty() ? "/" : path;
    const std::string plain = QFile::encodeName(part).toStdString();
    if (exists(path + "/" + plain)) {
      path += '/';
      path += plain;
      continue;
    }
    const auto entry = entry_read_as(folder, part);
    if (!entry) return std::nullopt;
    path += '/';
    path += *entry;
  }
  if (path.empty()) path.push_back('/');
  return exists(path) ? std::optional(path) : std::nullopt;
}

exact_file_dialog::exact_file_dialog(QWidget* parent, const QString& filter) : QFileDialog(parent) {
  // Qt's own dialog, whose acceptance can be taken over; a desktop's dialog
  // gives back only the lossy name.
  setOption(QFileDialog::DontUseNativeDialog);
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);
  setNameFilter(filter);
}

void exact_file_dialog::accept() {
  const QStringList files = selectedFiles();
  if (files.size() == 1) {
    const auto path = exact_local_path(files.first());
    // A folder is opened in the dialog as usual; a file that only its bytes
    // name is taken here, where Qt's check would call it missing.
    if (path && !is_directory(*path)) {
      chosen_ = path;
      QDialog::accept();
      return;
    }
  }
  QFileDialog::accept();
  if (result() == QDialog::Accepted && !chosen_) {
    const QStringList accepted = selectedFiles();
    if (!accepted.isEmpty()) chosen_ = QFile::encodeName(accepted.first()).toStdString();
  }
}

std::optional<std::string> ask_open_file(QWidget* parent, const QString& filter) {
  exact_file_dialog dialog(parent, filter);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.chosen();
}

}  // namespace navareo
