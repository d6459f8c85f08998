#include "controls/kpx_edit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <exception>

#include "controls/key_codes.h"

namespace navareo {

TKPX_edit::TKPX_edit(QWidget* parent) : QLineEdit(parent) { apply_style(); }

bool TKPX_edit::passes_number_filter(QChar c) {
  const char16_t u = c.unicode();
  return u == u'-' || u == 8 || (u >= u'0' && u <= u'9');
}

void TKPX_edit::set_Alignment(TAlignment value) {
  if (value == Alignment_) return;
  Alignment_ = value;
  apply_style();
}

void TKPX_edit::set_flat(bool value) {
  flat_ = value;
  apply_style();
}

void TKPX_edit::set_input_caret(const QImage& value) {
  input_caret_ = value;
  show_input_caret();
  apply_style();
}

void TKPX_edit::apply_style() {
  setAlignment(horizontal_alignment(Alignment_) | Qt::AlignVCenter);
  // The flat edge takes the outermost pixels; the field draws inside them.
  const int edge = flat_ ? 1 : 0;
  setContentsMargins(edge, edge, edge, edge);
  update();
}

void TKPX_edit::hide_native_caret(bool hide) {
  if (!caret_style_) {
    if (!hide) return;
    caret_style_ = new caret_style;
    caret_style_->setParent(this);
  }
  caret_style_->hide_caret = hide;
  // Setting the style again makes QLineEdit read the caret width anew.
  setStyle(caret_style_);
}

void TKPX_edit::show_input_caret() {
  // The picture caret belongs to the focused field only; an unfocused field
  // picks it up on its next focus gain.
  if (!input_caret_.isNull() && hasFocus()) {
    caret_shown_ = true;
    hide_native_caret(true);
  }
  update();
}

void TKPX_edit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  show_input_caret();
}

void TKPX_edit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (caret_shown_) {
    caret_shown_ = false;
    hide_native_caret(false);
  }
  update();
}

void TKPX_edit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  const bool caret = caret_shown_ && hasFocus();
  if (!flat_ && !caret) return;
  QPainter p(this);
  if (flat_) draw_static_edge(p, rect());
  if (caret) {
    const QRect r = cursorRect();
    draw_input_caret(p, QPoint(r.x() + r.width() / 2, r.y()), input_caret_);
  }
}

QString TKPX_edit::filter_typed(const QString& text) {
  QString out;
  for (QChar c : text) {
    if (OnKeypress) OnKeypress(*this, c);
    if (numbersonly_ && !passes_number_filter(c)) c = QChar();
    if (!c.isNull()) out += c;
  }
  return out;
}

void TKPX_edit::type_text(const QString& text) {
  for (QChar c : text) {
    if (c.unicode() == 8) {
      QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(c));
      QLineEdit::keyPressEvent(&back);
    } else if (c.isPrint()) {
      QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QLineEdit::keyPressEvent(&typed);
    }
  }
}

void TKPX_edit::handle_key_down(QKeyEvent& event) {
  const int original_key = windows_key_code(event);
  int key = original_key;
  if (OnKeydown) OnKeydown(*this, key, event.modifiers());
  const QString text = event.text();
  // Ctrl and Meta combinations are commands (Ctrl+V pastes), whatever text
  // the platform attaches to them.
  const bool command = event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier);

  if (text.isEmpty() || !text.at(0).isPrint() || command) {
    // No typed character (arrows, Delete) or an editing key that the field
    // acts on through the key itself (Backspace, Enter, Ctrl+V). Enter never
    // inserts anything.
    if (!text.isEmpty() && OnKeypress) {
      QChar c = text.at(0);
      const QChar before = c;
      OnKeypress(*this, c);
      if (c != before) {
        // The hook replaced the character: that one is typed instead.
        if (!c.isNull() && (!numbersonly_ || passes_number_filter(c))) type_text(QString(c));
        event.accept();
        return;
      }
    }
    if (key == 0 && original_key != 0) {
      event.accept();  // the hook took the key
      return;
    }
    QLineEdit::keyPressEvent(&event);
    return;
  }

  const QString typed = filter_typed(text);
  if (typed == text) {
    QLineEdit::keyPressEvent(&event);
  } else {
    type_text(typed);
    event.accept();
  }
}

void TKPX_edit::keyPressEvent(QKeyEvent* event) {
  if (!run_reporting_failures([&] { handle_key_down(*event); })) event->accept();
}

void TKPX_edit::keyReleaseEvent(QKeyEvent* event) {
  if (!run_reporting_failures([&] {
        // A held key repeats presses only; X11's repeated releases are not real.
        if (!event->isAutoRepeat() && OnKeyUp) {
          int key = windows_key_code(*event);
          OnKeyUp(*this, key, event->modifiers());
        }
        QLineEdit::keyReleaseEvent(event);
      }))
    event->accept();
}

void TKPX_edit::inputMethodEvent(QInputMethodEvent* event) {
  // Characters composed by an input method are typed too.
  if (!run_reporting_failures([&] {
        const QString commit = event->commitString();
        if (commit.isEmpty()) {
          QLineEdit::inputMethodEvent(event);
          return;
        }
        const QString typed = filter_typed(commit);
        if (typed == commit) {
          QLineEdit::inputMethodEvent(event);
          return;
        }
        QInputMethodEvent filtered(event->preeditString(), event->attributes());
        filtered.setCommitString(typed, event->replacementStart(), event->replacementLength());
        QLineEdit::inputMethodEvent(&filtered);
        event->accept();
      }))
    event->accept();
}

}  // namespace navareo
