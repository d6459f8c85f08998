// Makes the large map window over a document, for the main window, which
// thereby needs to know nothing of it but that it is a window.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

namespace navareo {

class map_document;

// The file commands of the map window that the program carries out the same
// way from either window (with the same questions): the map window calls
// these and knows nothing of who answers them.
struct map_window_actions {
  std::function<void()> show_main_window;  // Ctrl+M: the main window to the front
  std::function<void()> open;              // Ctrl+O
  std::function<void()> save;              // Ctrl+S
  std::function<void()> quit;              // Ctrl+Q: the program ends, after its questions
};

// document must outlive the window.
std::unique_ptr<QWidget> make_map_window(map_document& document, map_window_actions actions);

}  // namespace navareo
