/*
 * Raises a widget's top-level window and asks for the focus, at once if the window is exposed,
 * otherwise through an event filter that waits for exposure.
 */
#include "controls/window_activation.h"

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>

namespace navareo {
namespace {

// Asks for the focus at the window's first exposure, then goes.
class activate_when_exposed : public QObject {
 public:
  // Parented to the window, so it cannot outlive the pointer it keeps.
  explicit activate_when_exposed(QWindow* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
      // Removed first, so no further expose event repeats the request; deletion is deferred
      // because this object's own method is still running.
      window_->removeEventFilter(this);
      window_->requestActivate();
      deleteLater();
    }
    return false;
  }

 private:
  QWindow* window_;
};

}  // namespace

void bring_forward(QWidget& widget) {
  QWidget* top = widget.window();
  top->raise();
  QWindow* handle = top->windowHandle();
  if (!handle) return;
  if (handle->isExposed()) {
    handle->requestActivate();
  } else if (!handle->findChild<activate_when_exposed*>(QString(), Qt::FindDirectChildrenOnly)) {
    new activate_when_exposed(handle);
  }
}

}  // namespace navareo
