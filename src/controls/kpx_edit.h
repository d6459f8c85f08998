// TKPX_edit: the single-line field of the area entry bar (name, left, top,
// width, height, fxt). On top of QLineEdit it has
//  - numbersonly: typed characters other than the digits, "-" and backspace
//    are dropped. Only typing is filtered; text set from code or pasted is
//    not. Editing keys (Backspace, Delete, arrows, Ctrl+C/V/X/A) keep working.
//  - Alignment of the text (left, right, centred),
//  - flat: a thin one-pixel sunken edge around the field, in addition to
//    QLineEdit's own frame (the window turns that frame off),
//  - input_caret: a picture drawn as the text caret while the field has the
//    focus, in place of Qt's caret,
//  - key hooks that run before the field handles a key: OnKeydown and OnKeyUp
//    get the desktop's virtual-key number (Enter 13, Delete 46) and may change
//    or clear it; OnKeypress gets each typed character before the filter and
//    may change it (a null character drops it).
// A std::exception thrown by a hook ends the handling of that key and goes to
// the window's failure reporter (failure_route).
#pragma once

#include <QImage>
#include <QLineEdit>
#include <functional>

#include "base/failure_reporter.h"
#include "controls/field_look.h"

namespace navareo {

class TKPX_edit : public QLineEdit, public failure_route {
  Q_OBJECT
  Q_PROPERTY(int Alignment READ alignment_value WRITE set_alignment_value)
  Q_PROPERTY(QImage input_caret READ input_caret WRITE set_input_caret)
  Q_PROPERTY(bool flat READ flat WRITE set_flat)
  Q_PROPERTY(bool numbersonly READ numbersonly WRITE set_numbersonly)

 public:
  using key_event = std::function<void(TKPX_edit& sender, int& key, Qt::KeyboardModifiers shift)>;
  using key_press_event = std::function<void(TKPX_edit& sender, QChar& key)>;

  explicit TKPX_edit(QWidget* parent = nullptr);

  TAlignment Alignment() const { return Alignment_; }
  const QImage& input_caret() const { return input_caret_; }
  bool flat() const { return flat_; }
  bool numbersonly() const { return numbersonly_; }

  // Does nothing when the value is the current one.
  void set_Alignment(TAlignment value);
  // Copies the picture and shows it at once when the field has the focus.
  void set_input_caret(const QImage& value);
  void set_flat(bool value);
  void set_numbersonly(bool value) { numbersonly_ = value; }

  // Shows the picture caret in place of Qt's when there is one and the field
  // has the focus; repaints the field in every case.
  void show_input_caret();
  // True while the picture caret is what the field shows.
  bool input_caret_shown() const { return caret_shown_; }

  // Whether the numbers-only filter lets a typed character through.
  static bool passes_number_filter(QChar c);

  key_event OnKeydown;
  key_event OnKeyUp;
  key_press_event OnKeypress;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int alignment_value() const { return Alignment_; }
  void set_alignment_value(int value) { set_Alignment(static_cast<TAlignment>(value)); }
  void apply_style();
  void hide_native_caret(bool hide);
  void handle_key_down(QKeyEvent& event);
  // The typed characters after OnKeypress and the filter.
  QString filter_typed(const QString& text);
  void type_text(const QString& text);

  TAlignment Alignment_ = taLeftJustify;
  QImage input_caret_;
  bool flat_ = false;
  bool numbersonly_ = false;
  bool caret_shown_ = false;
  caret_style* caret_style_ = nullptr;  // child of this field, made on first use
};

}  // namespace navareo
