// The main window's modal dialogs and message boxes, behind a small
// interface: the window uses the real ones (make_real_dialogs); tests put in
// answers and record what was shown.
#pragma once

#include <QColor>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "base/ui_services.h"

class QWidget;

namespace navareo {

class window_dialogs {
 public:
  virtual ~window_dialogs() = default;
  // A file to open, or nothing when cancelled. filter is e.g. "*.cmp".
  virtual std::optional<std::string> open_file(QWidget* parent, const QString& filter) = 0;
  virtual std::optional<QColor> choose_colour(QWidget* parent, const QColor& preset) = 0;
  // A modal box with one OK button; error adds the error icon.
  virtual void message(QWidget* parent, const QString& text, bool error) = 0;
  // "Save changes to <file>?" with Save, Discard and Cancel.
  using unsaved_answer = ui_services::unsaved_answer;
  virtual unsaved_answer ask_save_changes(QWidget* parent, const QString& file) = 0;
  // "<file> changed on disk since it was opened", with a button that
  // overwrites its zones and Cancel (also Escape): true to overwrite.
  // Without an override nothing is overwritten.
  virtual bool ask_overwrite_changed(QWidget* parent, const QString& file) {
    (void)parent;
    (void)file;
    return false;
  }
  // Areas were drawn but no map file is open to keep them: true to throw
  // them away, false (also Escape) to go back to them.
  virtual bool ask_discard_rows(QWidget* parent) = 0;
};

std::unique_ptr<window_dialogs> make_real_dialogs();

}  // namespace navareo
