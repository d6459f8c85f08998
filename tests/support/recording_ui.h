// A ui_services that records what the logic asked of the window.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/ui_services.h"

namespace navareo::testing {

// Stands in for the window in tests: calls are counted or their texts stored, and questions are
// answered from values the test sets beforehand. Queued answers are used up from the front, one
// for each question, while the discard answer stays the same for every call. The two hooks let a
// test run its own code in the middle of a repaint or an event round.
class recording_ui : public ui_services {
 public:
  int repaints = 0;
  int table_focus_requests = 0;
  int event_rounds = 0;
  std::vector<std::string> messages;
  std::string zone_label;
  std::vector<std::string> report;
  std::function<void()> on_repaint;         // e.g. run the overlay's paint
  std::function<void()> on_process_events;  // e.g. change the table meanwhile
  std::deque<bool> overwrite_answers;       // none left: no
  std::vector<std::string> overwrite_questions;
  std::deque<unsaved_answer> unsaved_answers;  // none left: cancel
  std::vector<std::string> unsaved_questions;
  bool discard_answer = false;
  int discard_questions = 0;

  void repaint_overlay() override {
    ++repaints;
    // The hook runs after the count is raised, so it already sees the current repaint included.
    if (on_repaint) on_repaint();
  }
  void focus_table() override { ++table_focus_requests; }
  void show_message(const std::string& text) override { messages.push_back(text); }
  void process_events() override {
    ++event_rounds;
    if (on_process_events) on_process_events();
  }
  void set_zone_label(const std::string& text) override { zone_label = text; }
  // Drops the earlier lines, so the report holds just what was appended since the last clear.
  void clear_report() override { report.clear(); }
  void append_report_line(const std::string& line) override { report.push_back(line); }
  bool confirm_overwrite_changed(const std::string& path) override {
    overwrite_questions.push_back(path);
    // The question is recorded even when no answer is left. With true and false queued, three
    // questions get true, false and then the default false.
    if (overwrite_answers.empty()) return false;
    const bool a = overwrite_answers.front();
    overwrite_answers.pop_front();
    return a;
  }
  unsaved_answer ask_save_changes(const std::string& file) override {
    unsaved_questions.push_back(file);
    if (unsaved_answers.empty()) return unsaved_answer::cancel;
    const unsaved_answer a = unsaved_answers.front();
    unsaved_answers.pop_front();
    return a;
  }
  bool ask_discard_rows() override {
    ++discard_questions;
    return discard_answer;
  }
};

}  // namespace navareo::testing
