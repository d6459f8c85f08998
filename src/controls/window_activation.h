// Bringing a top-level window forward with the keyboard focus (Ctrl+M between
// the main window and the map window). On X11 the window is raised and
// activated; on Wayland the request goes through QWindow::requestActivate,
// which Qt turns into an xdg-activation request, so it takes effect where
// the compositor supports that protocol and is ignored where it does not.
// A window that is not on screen yet asks as soon as it is.
#pragma once

class QWidget;

namespace navareo {

void bring_forward(QWidget& widget);

}  // namespace navareo
