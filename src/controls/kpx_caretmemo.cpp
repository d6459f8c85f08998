/*
 * Extends a plain-text QTextEdit with a picture caret, a flat edge and key hooks. Gaining the
 * focus hides Qt's caret by setting its width to 0, painting then draws the picture over the
 * finished text, and losing the focus restores the width. Line filling marks the blocks it makes,
 * which is how reading the lines back tells an empty line from no line.
 */
#include "controls/kpx_caretmemo.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <exception>

#include "controls/key_codes.h"

namespace navareo {

namespace {
// Marks blocks made by add_line, so that an empty first line made on purpose
// is told apart from the empty document.
constexpr int added_line = 1;
}  // namespace

TKPX_caretmemo::TKPX_caretmemo(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(false);
  // Read before anything sets the width to 0, since losing the focus restores this value.
  native_caret_width_ = cursorWidth();
  frame_style_ = frameStyle();
  line_width_ = lineWidth();
  // The field repaints only the thin rectangle of its own caret when the
  // cursor moves; the picture is wider, so its old and new places are
  // repainted whole.
  connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
    if (!caret_shown_) return;
    // The rectangle painted last is needed here because the cursor has already moved; without it
    // the old picture would stay on screen.
    viewport()->update(drawn_caret_);
    viewport()->update(caret_place());
  });
}

QRect TKPX_caretmemo::caret_place() const { return {cursorRect().topLeft(), input_caret_size(input_caret_)}; }

void TKPX_caretmemo::apply_style() {
  if (flat_) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
  } else {
    setFrameStyle(frame_style_);
    setLineWidth(line_width_);
  }
  update();
  viewport()->update();
}

void TKPX_caretmemo::set_flat(bool value) {
  // The frame is saved only on the turn from framed to flat. Saving on a repeated set_flat(true)
  // would store the sunken edge as the frame to bring back.
  if (value && !flat_) {
    frame_style_ = frameStyle();
    line_width_ = lineWidth();
  }
  flat_ = value;
  apply_style();
}

void TKPX_caretmemo::set_input_caret(const QImage& value) {
  input_caret_ = value;
  show_input_caret();
  apply_style();
}

void TKPX_caretmemo::show_input_caret() {
  if (!input_caret_.isNull() && hasFocus()) {
    caret_shown_ = true;
    setCursorWidth(0);
  }
  viewport()->update();
}

void TKPX_caretmemo::set_Alignment(TAlignment value) {
  Alignment_ = value;
  QTextCursor all(document());
  all.select(QTextCursor::Document);
  // Only the alignment is set in this format, so merging leaves the other block properties alone.
  QTextBlockFormat format;
  format.setAlignment(horizontal_alignment(value));
  all.mergeBlockFormat(format);
}

void TKPX_caretmemo::clear_lines() { clear(); }

void TKPX_caretmemo::add_line(const QString& line) {
  QTextDocument* doc = document();
  QTextCursor cursor(doc);
  cursor.movePosition(QTextCursor::End);
  // A QTextDocument has one block even when empty, so the first line fills that block instead of
  // adding another. Adding "" and then "a" gives two lines: the first call marks the block, and
  // the second sees the mark and inserts a new one.
  const bool fresh = doc->isEmpty() && doc->firstBlock().userState() != added_line;
  if (!fresh) cursor.insertBlock();
  QTextBlockFormat format;
  format.setAlignment(horizontal_alignment(Alignment_));
  cursor.setBlockFormat(format);
  cursor.insertText(line);
  cursor.block().setUserState(added_line);
}

QStringList TKPX_caretmemo::lines() const {
  QStringList out;
  const QTextDocument* doc = document();
  // An unmarked empty document gives an empty list; a marked one gives a list with one empty
  // string.
  if (doc->isEmpty() && doc->firstBlock().userState() != added_line) return out;
  for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) out << b.text();
  return out;
}

void TKPX_caretmemo::focusInEvent(QFocusEvent* event) {
  QTextEdit::focusInEvent(event);
  show_input_caret();
}

void TKPX_caretmemo::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  if (caret_shown_) {
    caret_shown_ = false;
    setCursorWidth(native_caret_width_);
  }
  viewport()->update();
}

void TKPX_caretmemo::paintEvent(QPaintEvent* event) {
  QTextEdit::paintEvent(event);
  if (caret_shown_ && hasFocus()) {
    QPainter p(viewport());
    // Remembered so that the next cursor move can repaint this place.
    drawn_caret_ = caret_place();
    draw_input_caret(p, drawn_caret_.topLeft(), input_caret_);
  }
}

void TKPX_caretmemo::keyPressEvent(QKeyEvent* event) {
  if (!run_reporting_failures([&] {
        const int original_key = windows_key_code(*event);
        int key = original_key;
        if (OnKeydown) OnKeydown(*this, key, event->modifiers());
        // Only a number that the hook cleared stops the key. A key that had no number to begin
        // with still reaches the field, and a changed nonzero number does not alter what the field
        // handles.
        if (key == 0 && original_key != 0) {
          event->accept();
          return;
        }
        QTextEdit::keyPressEvent(event);
      }))
    event->accept();
}

void TKPX_caretmemo::keyReleaseEvent(QKeyEvent* event) {
  if (!run_reporting_failures([&] {
        if (!event->isAutoRepeat() && OnKeyUp) {
          int key = windows_key_code(*event);
          OnKeyUp(*this, key, event->modifiers());
        }
        QTextEdit::keyReleaseEvent(event);
      }))
    event->accept();
}

}  // namespace navareo
