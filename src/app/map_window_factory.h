// Makes the large map window over a document, for the main window, which
// thereby needs to know nothing of it but that it is a window.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace navareo {

class map_document;

// What the map window asks of the program: it opens and saves through the
// document itself, and knows nothing of the main window but these.
struct map_window_actions {
  std::function<void()> show_main_window;  // Ctrl+M: the main window to the front
  std::function<void()> quit;              // Ctrl+Q: the program ends, after its questions
  // The map file to open (Ctrl+O), or nothing when cancelled; unset: the
  // open dialog, over the map window.
  std::function<std::optional<std::string>()> choose_map_file;
};

// document must outlive the window.
std::unique_ptr<QWidget> make_map_window(map_document& document, map_window_actions actions);

}  // namespace navareo
