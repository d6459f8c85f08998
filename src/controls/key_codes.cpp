/*
 * Translates a Qt key event into the virtual-key number that the controls hand to their hooks. It
 * keeps no state: the result depends only on the event's key and on whether the keypad modifier is
 * set. Runs of consecutive keys are handled by arithmetic, the rest by a table.
 */
#include "controls/key_codes.h"

#include <QKeyEvent>

namespace navareo {

int windows_key_code(const QKeyEvent& event) {
  const int key = event.key();
  // Qt uses one key code for a digit on either block, so this modifier alone separates them:
  // keypad 7 gives 0x67, the main 7 gives 55.
  const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
  // Letters, digits and Space share their numbers with Qt's key codes.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? 0x60 + (key - Qt::Key_0) : key;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
  // F5 gives 0x70 + 4 = 0x74.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Space:
      return vk_space;
    case Qt::Key_Backspace:
      return vk_back;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab; both read as Tab.
    case Qt::Key_Backtab:
      return vk_tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return vk_return;
    case Qt::Key_Escape:
      return vk_escape;
    case Qt::Key_Shift:
      return 16;
    case Qt::Key_Control:
      return 17;
    case Qt::Key_Alt:
      return 18;
    case Qt::Key_Pause:
      return 19;
    case Qt::Key_CapsLock:
      return 20;
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_End:
      return 35;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    case Qt::Key_Insert:
      return 45;
    case Qt::Key_Delete:
      return vk_delete;
    case Qt::Key_Asterisk:
      return keypad ? 0x6A : 0;
    case Qt::Key_Plus:
      return keypad ? 0x6B : 0xBB;
    case Qt::Key_Minus:
      return keypad ? 0x6D : 0xBD;
    case Qt::Key_Period:
      return keypad ? 0x6E : 0xBE;
    case Qt::Key_Slash:
      return keypad ? 0x6F : 0xBF;
    case Qt::Key_Comma:
      return 0xBC;
    default:
      return 0;
  }
}

}  // namespace navareo
