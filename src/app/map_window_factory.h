// Makes the large map window over a document, for the main window, which
// thereby needs to know nothing of it but that it is a window.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

namespace navareo {

class map_document;

// document must outlive the window. show_main_window is what Ctrl+M in the
// map window does: bring the main window to the front.
std::unique_ptr<QWidget> make_map_window(map_document& document, std::function<void()> show_main_window);

}  // namespace navareo
