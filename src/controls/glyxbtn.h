// TGlyxbtn: the window's push button ("Open", "save", "add", "up", ...). It
// draws every pixel itself: a face in Color, an optional glyph left of a
// centred caption, a raised/sunken bevel with a black ring or a flat one-pixel
// edge, a dotted focus rectangle and optionally rounded corners. With
// `checkbox` set it latches. While `down` it shows Caption_down and Glyph_down.
//
// It keeps its own Enabled and click, mouse and key callbacks instead of
// QWidget's: the widget itself is never disabled, so a button whose Enabled
// is false can still be tabbed to and still reports mouse presses. Setters
// other than Glyph, Glyph_down and popup_ repaint before they return.
//
// A std::exception thrown by a callback ends the handling of that event (the
// popup and the trailing callbacks are skipped) and goes to the window's
// failure reporter (failure_route). Click(), called from code, lets it propagate.
#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "base/failure_reporter.h"

class QKeyEvent;
class QMenu;

namespace navareo {

// Where the glyph and the caption of a W x H button go, from the caption's
// measured size tw x th and the glyph's size gw x gh (has_glyph false: no
// glyph). shift is 1 in the down looks, 0 otherwise. Halvings truncate
// toward zero, as C++ division does: (16 - 31) / 2 is -7.
struct glyxbtn_layout {
  QPoint glyph;
  QPoint caption;
};
glyxbtn_layout layout_glyxbtn(int W, int H, bool has_glyph, int gw, int gh, int tw, int th, int shift);

// A colour property: a colour of its own, or one of the desktop's colours (a
// role of the button's palette, such as the button face), which follows the
// palette when the desktop's theme changes.
struct glyxbtn_colour {
  QColor fixed;
  QPalette::ColorRole role = QPalette::NoRole;
};

// The wait of a Space release for its repeat press. The button's own runs on
// a QTimer; tests put in one whose time they move themselves.
class glyxbtn_clock {
 public:
  virtual ~glyxbtn_clock() = default;
  // Calls due once, milliseconds from now, unless stopped or started again first.
  virtual void start(int milliseconds, std::function<void()> due) = 0;
  virtual void stop() = 0;
};

class TGlyxbtn : public QWidget, public failure_route {
  Q_OBJECT
  Q_PROPERTY(bool DrawFocusrect READ DrawFocusrect WRITE set_DrawFocusrect)
  Q_PROPERTY(bool down READ down WRITE set_down)
  Q_PROPERTY(bool checkbox READ checkbox WRITE set_checkbox)
  Q_PROPERTY(QString Caption READ Caption WRITE set_Caption)
  Q_PROPERTY(QString Caption_down READ Caption_down WRITE set_Caption_down)
  Q_PROPERTY(QColor Color READ Color WRITE set_Color)
  Q_PROPERTY(QColor color_light READ color_light WRITE set_color_light)
  Q_PROPERTY(QColor color_shadow READ color_shadow WRITE set_color_shadow)
  Q_PROPERTY(QColor bordercolor READ bordercolor WRITE set_bordercolor)
  Q_PROPERTY(bool Enabled READ Enabled WRITE set_Enabled)
  Q_PROPERTY(bool roundededges READ roundededges WRITE set_roundededges)
  Q_PROPERTY(bool flat READ flat WRITE set_flat)
  Q_PROPERTY(QImage Glyph READ Glyph WRITE set_Glyph)
  Q_PROPERTY(QImage Glyph_down READ Glyph_down WRITE set_Glyph_down)
  Q_PROPERTY(QColor font_color READ font_color WRITE set_font_color)

 public:
  using notify_event = std::function<void(TGlyxbtn& sender)>;
  using mouse_event = std::function<void(TGlyxbtn& sender, Qt::MouseButton button,
                                         Qt::KeyboardModifiers shift, int x, int y)>;
  // The handler may change the key code or clear it (0).
  using key_event = std::function<void(TGlyxbtn& sender, int& key, Qt::KeyboardModifiers shift)>;
  using key_press_event = std::function<void(TGlyxbtn& sender, QChar& key)>;

  explicit TGlyxbtn(QWidget* parent = nullptr);
  ~TGlyxbtn() override;

  bool DrawFocusrect() const { return DrawFocusrect_; }
  bool down() const { return down_; }
  bool checkbox() const { return checkbox_; }
  const QString& Caption() const { return Caption_; }
  const QString& Caption_down() const { return Caption_down_; }
  QColor Color() const { return resolve(Color_); }
  QColor color_light() const { return resolve(color_light_); }
  QColor color_shadow() const { return resolve(color_shadow_); }
  QColor bordercolor() const { return resolve(bordercolor_); }
  QMenu* popup_() const;
  bool Enabled() const { return Enabled_; }
  bool roundededges() const { return roundededges_; }
  bool flat() const { return flat_; }
  const QImage& Glyph() const { return Glyph_; }
  const QImage& Glyph_down() const { return Glyph_down_; }
  // The font's colour (the caption's colour while enabled); the font itself
  // is QWidget::font().
  QColor font_color() const { return resolve(font_color_); }

  void set_DrawFocusrect(bool value);
  void set_down(bool value);
  void set_checkbox(bool value);
  // Caption_down follows when it equalled the old Caption.
  void set_Caption(const QString& value);
  void set_Caption_down(const QString& value);
  // A QColor is the button's own; a palette role is the desktop's colour.
  void set_Color(const QColor& value) { set_Color(glyxbtn_colour{value}); }
  void set_Color(QPalette::ColorRole role) { set_Color(glyxbtn_colour{{}, role}); }
  void set_Color(const glyxbtn_colour& value);
  void set_color_light(const QColor& value) { set_color_light(glyxbtn_colour{value}); }
  void set_color_light(QPalette::ColorRole role) { set_color_light(glyxbtn_colour{{}, role}); }
  void set_color_light(const glyxbtn_colour& value);
  void set_color_shadow(const QColor& value) { set_color_shadow(glyxbtn_colour{value}); }
  void set_color_shadow(QPalette::ColorRole role) { set_color_shadow(glyxbtn_colour{{}, role}); }
  void set_color_shadow(const glyxbtn_colour& value);
  void set_bordercolor(const QColor& value);
  // Not owned; opened below the button after a click.
  void set_popup_(QMenu* menu);
  void set_Enabled(bool value);
  void set_roundededges(bool value);
  void set_flat(bool value);
  // Copies the picture; fills Glyph_down too while that is empty.
  void set_Glyph(const QImage& value);
  void set_Glyph_down(const QImage& value);
  void set_font_color(const QColor& value) { set_font_color(glyxbtn_colour{value}); }
  void set_font_color(QPalette::ColorRole role) { set_font_color(glyxbtn_colour{{}, role}); }
  void set_font_color(const glyxbtn_colour& value);

  // Clicks the button from code: OnClick when enabled, then the popup.
  void Click();

  // The button's picture as paintEvent puts it on screen, W x H pixels.
  QImage render_face() const { return render_face(size(), 1); }
  // The same at a device pixel ratio, device_size pixels: text and glyph at
  // that resolution, and every edge line the same number of device pixels
  // wide (device_line_width), counted from the nearest side.
  QImage render_face(QSize device_size, qreal ratio) const;

  QSize sizeHint() const override { return {83, 23}; }

  // How long a release of Space waits for a press stamped with the same
  // moment, which makes the pair a repeat of the held key rather than a
  // release (X11 sends a held key's repeats as such pairs, and Qt does not
  // always see them as repeats). 0 handles each release at once, as on
  // platforms that mark repeats themselves.
  int space_release_hold() const { return space_release_hold_ms_; }
  void set_space_release_hold(int milliseconds) { space_release_hold_ms_ = milliseconds; }
  // Replaces the clock of that wait.
  void set_clock(std::unique_ptr<glyxbtn_clock> clock);

  notify_event OnClick;
  mouse_event OnMouseDown;
  mouse_event OnMouseUp;
  key_event OnKeyDown;
  key_event OnKeyUp;
  key_press_event OnKeyPress;
  notify_event OnEnter;
  notify_event OnExit;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QColor resolve(const glyxbtn_colour& c) const;
  bool pointer_inside() const;
  void open_popup();
  void handle_press(QMouseEvent& event);
  void handle_release(QMouseEvent& event);
  void handle_key_down(QKeyEvent& event);
  void handle_key_up(QKeyEvent& event);
  // Handles the Space release that waits for its repeat press, if any.
  void flush_space_release();

  bool DrawFocusrect_ = true;
  bool down_ = false;
  bool checkbox_ = false;
  QString Caption_;
  QString Caption_down_;
  glyxbtn_colour Color_{{}, QPalette::Button};
  glyxbtn_colour color_light_{{}, QPalette::Light};
  glyxbtn_colour color_shadow_{{}, QPalette::Dark};
  glyxbtn_colour bordercolor_{QColor(0, 0, 0)};
  // Guarded: the menu belongs to someone else and may go away first.
  QPointer<QMenu> popup_menu_;
  bool Enabled_ = true;
  bool roundededges_ = false;
  bool flat_ = false;
  QImage Glyph_;
  QImage Glyph_down_;
  glyxbtn_colour font_color_{{}, QPalette::ButtonText};

  bool focused_ = false;
  bool space_held_ = false;

  int space_release_hold_ms_ = 0;
  std::unique_ptr<QKeyEvent> pending_space_release_;
  std::unique_ptr<glyxbtn_clock> clock_;
};

}  // namespace navareo
