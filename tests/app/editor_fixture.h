// A main window on the offscreen platform with scripted dialogs: the file
// and colour choices are queued by the test, and every message box is
// recorded instead of shown.
#pragma once

#include <QApplication>
#include <QColor>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTabBar>
#include <QTableView>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor.h"
#include "controls/glyxbtn.h"
#include "support/temp_dir.h"

namespace navareo::testing {

// The defaulted comparison covers text and error flag together, so a test can compare the whole
// recorded list with an expected vector in one step.
struct shown_message {
  std::string text;
  bool error;
  friend bool operator==(const shown_message&, const shown_message&) = default;
};

// Shared by a test and the scripted dialogs. The deques hold answers still to be given and are
// used up from the front; the vectors and the counter record what was asked. The discard answer is
// a single value that is not used up.
struct script {
  // A queued nullopt and an empty queue both read as a cancelled dialog. The queued form is for
  // cancelling one dialog and still answering a later one.
  std::deque<std::optional<std::string>> files;
  std::deque<std::optional<QColor>> colours;
  std::vector<QString> filters;
  std::vector<QColor> colour_presets;
  std::vector<shown_message> messages;
  std::deque<window_dialogs::unsaved_answer> unsaved_answers;
  std::vector<std::string> unsaved_questions;
  std::deque<bool> overwrite_answers;  // none left: cancel
  int discard_questions = 0;
  bool discard_answer = true;
  std::vector<std::string> overwrite_questions;
};

class scripted_dialogs : public window_dialogs {
 public:
  // Keeps a reference, so the script has to outlive the window that owns these dialogs.
  explicit scripted_dialogs(script& s) : s_(s) {}
  std::optional<std::string> open_file(QWidget*, const QString& filter) override {
    // Recorded before the queue is looked at, so a dialog that ends up cancelled still counts as
    // shown.
    s_.filters.push_back(filter);
    if (s_.files.empty()) return std::nullopt;
    auto f = s_.files.front();
    s_.files.pop_front();
    return f;
  }
  std::optional<QColor> choose_colour(QWidget*, const QColor& preset) override {
    s_.colour_presets.push_back(preset);
    if (s_.colours.empty()) return std::nullopt;
    auto c = s_.colours.front();
    s_.colours.pop_front();
    return c;
  }
  void message(QWidget*, const QString& text, bool error) override {
    s_.messages.push_back({text.toStdString(), error});
  }
  unsaved_answer ask_save_changes(QWidget*, const QString& file) override {
    s_.unsaved_questions.push_back(file.toStdString());
    // With nothing queued the answer is cancel, so a test that expects the action to go on has to
    // queue an answer first.
    if (s_.unsaved_answers.empty()) return unsaved_answer::cancel;
    auto a = s_.unsaved_answers.front();
    s_.unsaved_answers.pop_front();
    return a;
  }
  bool ask_overwrite_changed(QWidget*, const QString& file) override {
    s_.overwrite_questions.push_back(file.toStdString());
    if (s_.overwrite_answers.empty()) return false;
    const bool a = s_.overwrite_answers.front();
    s_.overwrite_answers.pop_front();
    return a;
  }
  bool ask_discard_rows(QWidget*) override {
    ++s_.discard_questions;
    return s_.discard_answer;
  }

 private:
  script& s_;
};

// The order of the members matters: the window is destroyed first, while the script its dialogs
// refer to still exists.
struct editor_fixture {
  temp_dir dir;
  script dialogs;
  std::unique_ptr<TEditor> window;

  // The cache variable is set before the window is made, so that its scratch files land in the
  // temporary folder instead of the user's own cache.
  editor_fixture() {
    ::setenv("XDG_CACHE_HOME", dir.file("cache").c_str(), 1);
    window = std::make_unique<TEditor>(std::make_unique<scripted_dialogs>(dialogs));
    window->show();
    // Delivers the events that show() left pending, so a test starts with a settled window.
    QApplication::processEvents();
  }
  std::string scratch() const { return dir.file("cache/navareo"); }
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& m : dialogs.messages)
      if (m.error) out.push_back(m.text);
    return out;
  }
};

// Adds a row for each name through the fields and the add button.
inline void add_rows(TEditor& w, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    // Just the name changes between clicks; the other fields are not touched here.
    w.document().set_field_text(field::name, n);
    w.Glyxbtn_add->Click();
  }
}

// The rows' captions, in table order.
inline std::vector<std::string> names(TEditor& w) {
  std::vector<std::string> out;
  for (const auto& r : w.table().rows()) out.push_back(r.caption);
  return out;
}

// Where a click lands on a row of the table.
inline QPoint row_centre(TEditor& w, int row) {
  // Takes the cell in column 1, the second one. visualRect answers in viewport coordinates, so a
  // click at this point belongs on the table's viewport, not on the table widget.
  return w.ListView1->visualRect(w.ListView1->model()->index(row, 1)).center();
}

}  // namespace navareo::testing
