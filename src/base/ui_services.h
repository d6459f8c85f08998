// The few things the editor's logic asks of the window. The window implements
// them with widgets; tests and the command-line tool implement them with
// recorders. Every call returns only when its effect has happened.
#pragma once

#include <string>
#include <string_view>

namespace navareo {

// Message texts mark a line break with "\r"; this is the text with each break
// as "\n", for whatever shows it (a message box, a terminal). A "\r\n" pair is
// one break, not two.
inline std::string message_with_newlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

class ui_services {
 public:
  virtual ~ui_services() = default;

  // Redraws the map box in full (picture, then outlines) before returning.
  virtual void repaint_overlay() = 0;
  // Gives the area table the keyboard focus.
  virtual void focus_table() = 0;
  // A modal box with one OK button, titled with the application's title.
  virtual void show_message(const std::string& text) = 0;
  // Lets the window handle the events that are pending.
  virtual void process_events() = 0;
  // The zone-count label's text.
  virtual void set_zone_label(const std::string& text) = 0;
  // The file info report, built line by line.
  virtual void clear_report() = 0;
  virtual void append_report_line(const std::string& utf8_line) = 0;
  // "<path> changed on disk since it was opened": true when the user chooses
  // to overwrite the file's zones all the same. Without a window to ask in,
  // the answer is no.
  virtual bool confirm_overwrite_changed(const std::string& path) {
    (void)path;
    return false;
  }
  // "Save changes to <file>?" before they would be lost (an open, a close).
  // Without a window to ask in, the answer is cancel: nothing is lost.
  enum class unsaved_answer { save, discard, cancel };
  virtual unsaved_answer ask_save_changes(const std::string& file) {
    (void)file;
    return unsaved_answer::cancel;
  }
  // Areas were drawn but no map file is open to keep them: true to throw
  // them away. Without a window to ask in, the answer is no.
  virtual bool ask_discard_rows() { return false; }
};

// Does nothing; a base for recorders that care about a few calls only.
class null_ui_services : public ui_services {
 public:
  void repaint_overlay() override {}
  void focus_table() override {}
  void show_message(const std::string&) override {}
  void process_events() override {}
  void set_zone_label(const std::string&) override {}
  void clear_report() override {}
  void append_report_line(const std::string&) override {}
};

}  // namespace navareo
