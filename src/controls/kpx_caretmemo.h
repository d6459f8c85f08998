// TKPX_caretmemo: the multi-line field that shows the file info report. A
// QTextEdit holding plain text, with the same flat look and picture caret as
// TKPX_edit, an Alignment for its lines, and line-wise filling: the report is
// written with clear_lines() and add_line(), which take text literally (no
// markup is ever interpreted). Read-only mode and scroll bars are QTextEdit's
// own (setReadOnly, setHorizontalScrollBarPolicy, ...).
#pragma once

#include <QImage>
#include <QRect>
#include <QStringList>
#include <QTextEdit>
#include <functional>

#include "base/failure_reporter.h"
#include "controls/field_look.h"

namespace navareo {

class TKPX_caretmemo : public QTextEdit, public failure_route {
  Q_OBJECT
  Q_PROPERTY(QImage input_caret READ input_caret WRITE set_input_caret)
  Q_PROPERTY(bool flat READ flat WRITE set_flat)
  Q_PROPERTY(int Alignment READ alignment_value WRITE set_alignment_value)

 public:
  using key_event = std::function<void(TKPX_caretmemo& sender, int& key, Qt::KeyboardModifiers shift)>;

  explicit TKPX_caretmemo(QWidget* parent = nullptr);

  const QImage& input_caret() const { return input_caret_; }
  bool flat() const { return flat_; }
  TAlignment Alignment() const { return Alignment_; }

  void set_input_caret(const QImage& value);
  // Flat swaps the field's frame for the thin sunken edge; off brings the
  // frame back.
  void set_flat(bool value);
  // Applies to every line, present and future.
  void set_Alignment(TAlignment value);

  void show_input_caret();
  bool input_caret_shown() const { return caret_shown_; }

  void clear_lines();
  // Appends one line at the end, empty lines included.
  void add_line(const QString& line);
  QStringList lines() const;

  // Run before the field handles the key; a handler may change or clear
  // (0) the desktop's virtual-key number.
  key_event OnKeydown;
  key_event OnKeyUp;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int alignment_value() const { return Alignment_; }
  void set_alignment_value(int value) { set_Alignment(static_cast<TAlignment>(value)); }
  void apply_style();
  // Where the picture caret goes for the cursor as it stands.
  QRect caret_place() const;

  QImage input_caret_;
  bool flat_ = false;
  TAlignment Alignment_ = taLeftJustify;
  bool caret_shown_ = false;
  QRect drawn_caret_;  // where the picture caret was painted last
  int native_caret_width_ = 1;
  int frame_style_ = 0;
  int line_width_ = 1;
};

}  // namespace navareo
