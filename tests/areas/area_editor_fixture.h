// The area editor with a fake window, for the editing commands' tests.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "areas/area_editor.h"
#include "base/parse_int.h"
#include "support/recording_ui.h"

namespace navareo::testing {

// The editor with a fake window. The fake repaint reads every row's four
// numbers the way the overlay does, so a half-built row makes it fail.
struct area_editor_fixture {
  editor_state state;
  area_table table;
  entry_fields fields;
  recording_ui ui;
  failure_reporter reporter;
  std::vector<std::string> error_box;
  area_editor editor{state, table, fields, ui, reporter};

  area_editor_fixture() {
    reporter.set_sink([this](const std::string& m) { error_box.push_back(m); });
    ui.on_repaint = [this] {
      try {
        for (const auto& r : table.rows())
          for (std::size_t i = 0; i < 4; ++i) parse_int(r.sub_items.at(i));
      } catch (const std::exception& e) {
        reporter.report(e.what());
      }
    };
  }

  void add_rows(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      fields.set_text(field::name, n);
      editor.Glyxbtn_addClick();
    }
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& r : table.rows()) out.push_back(r.caption);
    return out;
  }
};

}  // namespace navareo::testing
