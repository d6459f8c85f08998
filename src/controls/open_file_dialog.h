// The Open dialogs ("Open", "bitmap"): Qt's own file dialog, which hands back
// the exact bytes of the chosen file's path. File names are bytes, and one
// that is not UTF-8 (an older map named in an 8-bit code page) reaches Qt
// only as a lossy QString: its letters become U+FFFD, and Qt's dialog would
// refuse it as "File not found". The dialog finds the bytes again by listing
// each folder of the path and taking the one entry whose name reads as the
// chosen one. The editor's window_dialogs call ask_open_file.
#pragma once

#include <QFileDialog>
#include <QString>
#include <optional>
#include <string>

namespace navareo {

// The bytes of the existing file or folder that the absolute path `shown`
// (as Qt reads names) stands for: the path itself when it exists as
// QFile::encodeName gives it, else, folder by folder, the one entry whose
// name reads as the shown one. Nothing when a part is missing or when
// several entries read the same (so that a guess never opens the wrong file).
std::optional<std::string> exact_local_path(const QString& shown);

class exact_file_dialog : public QFileDialog {
 public:
  // filter as Qt's dialogs take it, e.g. "*.cmp(*.cmp)".
  exact_file_dialog(QWidget* parent, const QString& filter);
  // The chosen file after the dialog was accepted.
  const std::optional<std::string>& chosen() const { return chosen_; }

  void accept() override;

 private:
  std::optional<std::string> chosen_;
};

// Shows the dialog modally; the chosen file's path, or nothing on cancel.
std::optional<std::string> ask_open_file(QWidget* parent, const QString& filter);

}  // namespace navareo
