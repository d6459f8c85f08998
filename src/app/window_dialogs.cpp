/*
 * Puts the window's questions to the user through Qt's modal dialogs and turns each outcome into a
 * plain value. A call blocks until the user has answered, and no state is kept between calls.
 * Dismissing a question gives the answer that changes nothing: no file, no colour, cancel or
 * false.
 */
#include "app/window_dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "controls/open_file_dialog.h"

namespace navareo {
namespace {

class real_dialogs : public window_dialogs {
 public:
  // The filter goes in twice, as the label and as the pattern: "*.cmp" becomes "*.cmp(*.cmp)".
  std::optional<std::string> open_file(QWidget* parent, const QString& filter) override {
    // The exact bytes of the name, also where they are not UTF-8.
    return ask_open_file(parent, filter + "(" + filter + ")");
  }
  std::optional<QColor> choose_colour(QWidget* parent, const QColor& preset) override {
    const QColor c = QColorDialog::getColor(preset, parent);
    // Qt reports a cancelled colour dialog as an invalid QColor, which must not reach the caller
    // as a choice.
    if (!c.isValid()) return std::nullopt;
    return c;
  }
  void message(QWidget* parent, const QString& text, bool error) override {
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon, QStringLiteral("Navareo"), text,
                    QMessageBox::Ok, parent);
    box.exec();
  }
  unsaved_answer ask_save_changes(QWidget* parent, const QString& file) override {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Navareo"),
                    QStringLiteral("Save changes to %1?").arg(file),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
      case QMessageBox::Save:
        return unsaved_answer::save;
      case QMessageBox::Discard:
        return unsaved_answer::discard;
      // Escape and the frame's close button count as Cancel in Qt, so they end up here too.
      default:
        return unsaved_answer::cancel;
    }
  }
  bool ask_overwrite_changed(QWidget* parent, const QString& file) override {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Navareo"),
                    QStringLiteral("%1 changed on disk since it was opened").arg(file), QMessageBox::NoButton,
                    parent);
    QPushButton* overwrite = box.addButton(QStringLiteral("Overwrite its zones"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // For a button added by its text, exec() returns no standard button value, so the clicked one
    // is compared by pointer while the box still exists.
    return box.clickedButton() == overwrite;
  }
  bool ask_discard_rows(QWidget* parent) override {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Navareo"),
                    QStringLiteral("No map file is open to keep the areas drawn. Throw them away?"),
                    QMessageBox::Discard | QMessageBox::Cancel, parent);
    // Enter and Escape both lead to Cancel, so the drawn areas go only when Discard is chosen.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Discard;
  }
};

}  // namespace

std::unique_ptr<window_dialogs> make_real_dialogs() { return std::make_unique<real_dialogs>(); }

}  // namespace navareo
