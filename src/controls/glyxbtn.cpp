#include "controls/glyxbtn.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <utility>

#include "controls/field_look.h"
#include "controls/key_codes.h"
#include "mapview/device_pixels.h"

namespace navareo {

// What screen readers are told about a TGlyxbtn: a push button named by its
// caption (an accessible name set on the button wins), pressed while down, or
// checked while down for a checkbox, unavailable while not Enabled, and with a
// "Press" action that clicks it. Each button installs this once itself.
namespace {

class glyxbtn_accessible : public QAccessibleWidget {
 public:
  explicit glyxbtn_accessible(TGlyxbtn* button) : QAccessibleWidget(button, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return button()->Caption();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (button()->checkbox()) {
      s.checkable = true;
      s.checked = button()->down();
    } else {
      s.pressed = button()->down();
    }
    if (!button()->Enabled()) s.disabled = true;
    return s;
  }

  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    // A screen reader's press is a click like a mouse's: a failure in OnClick
    // is reported, never thrown back into Qt.
    if (action == pressAction())
      button()->run_reporting_failures([this] { button()->Click(); });
    else
      QAccessibleWidget::doAction(action);
  }

 private:
  TGlyxbtn* button() const { return static_cast<TGlyxbtn*>(widget()); }
};

QAccessibleInterface* glyxbtn_factory(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String(TGlyxbtn::staticMetaObject.className()))
    if (auto* button = qobject_cast<TGlyxbtn*>(object)) return new glyxbtn_accessible(button);
  return nullptr;
}

void install_glyxbtn_accessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(glyxbtn_factory);
    return true;
  }();
  (void)installed;
}

const QColor caption_gray(128, 128, 128);

// Every pixel of the glyph's transparent colour (its top-left pixel) comes
// out in the face colour; the rest is copied.
QImage glyph_on_face(const QImage& glyph, const QColor& face) {
  QImage out = glyph.convertToFormat(QImage::Format_ARGB32);
  const QRgb transparent = out.pixel(0, 0);
  const QRgb fill = face.rgb();
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      if (line[x] == transparent) line[x] = fill;
    }
  }
  return out;
}

// The face in device pixels: a logical pixel i of the edge, counted from the
// nearer side, is the band of `line` device pixels at that distance from it,
// so every edge line has the same width wherever it lies. At ratio 1 a band
// is the one pixel.
struct face_grid {
  int W, H;    // logical size
  int Wd, Hd;  // device size
  int line;

  int x_from(int x) const { return x < W - 1 - x ? x * line : Wd - (W - x) * line; }
  int y_from(int y) const { return y < H - 1 - y ? y * line : Hd - (H - y) * line; }
};

void fill(QImage& img, int x0, int y0, int x1, int y1, QRgb c) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, img.width()), y1 = std::min(y1, img.height());
  for (int y = y0; y < y1; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    std::fill(line + x0, line + std::max(x1, x0), c);
  }
}

// Inclusive runs of logical edge pixels, clipped to the picture.
void row(QImage& img, const face_grid& g, int y, int x0, int x1, const QColor& c) {
  if (x1 < x0) return;
  fill(img, g.x_from(x0), g.y_from(y), g.x_from(x1) + g.line, g.y_from(y) + g.line, c.rgb());
}
void column(QImage& img, const face_grid& g, int x, int y0, int y1, const QColor& c) {
  if (y1 < y0) return;
  fill(img, g.x_from(x), g.y_from(y0), g.x_from(x) + g.line, g.y_from(y1) + g.line, c.rgb());
}

void invert(QImage& img, int x, int y) {
  if (x >= 0 && y >= 0 && x < img.width() && y < img.height()) {
    img.setPixel(x, y, img.pixel(x, y) ^ 0x00ffffffu);
  }
}

// A dotted rectangle drawn by inverting every other outline dot, starting at
// its top-left corner; each pixel is visited once so that no corner is
// inverted twice. A dot is line x line device pixels; the outline's bands are
// line pixels wide, from (x0, y0) to (x1, y1) inclusive.
void focus_rectangle(QImage& img, int x0, int y0, int x1, int y1, int line) {
  if (x1 < x0 || y1 < y0) return;
  auto dot = [&](int x, int y) {
    if (((x - x0) / line + (y - y0) / line) % 2 == 0) invert(img, x, y);
  };
  for (int y = y0; y <= y1; ++y) {
    const bool across = y < y0 + line || y > y1 - line;
    for (int x = x0; x <= x1; ++x)
      if (across || x < x0 + line || x > x1 - line) dot(x, y);
  }
}

class qtimer_clock : public glyxbtn_clock {
 public:
  qtimer_clock() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (due_) std::exchange(due_, nullptr)();
    });
  }
  void start(int milliseconds, std::function<void()> due) override {
    due_ = std::move(due);
    timer_.start(milliseconds);
  }
  void stop() override {
    timer_.stop();
    due_ = nullptr;
  }

 private:
  QTimer timer_;
  std::function<void()> due_;
};

}  // namespace

glyxbtn_layout layout_glyxbtn(int W, int H, bool has_glyph, int gw, int gh, int tw, int th, int shift) {
  const int d = shift;
  if (!has_glyph) return {QPoint(), QPoint(W / 2 - tw / 2 + d, H / 2 - th / 2 + d)};
  return {QPoint(W / 2 - (tw + gw) / 2 - 1 + d, H / 2 - gh / 2 + d),
          QPoint(W / 2 + (gw - tw) / 2 + 4 + d, H / 2 - th / 2 + d)};
}

TGlyxbtn::TGlyxbtn(QWidget* parent) : QWidget(parent) {
  install_glyxbtn_accessibility();
  // Arial 8 points at the 96 dpi the layout is drawn for.
  setFont(arial_font(11));
  // Reached with Tab; a press takes the focus only while Enabled, which the
  // press handler does itself.
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(83, 23);
  // Only X11 reports a held key as release and press pairs.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) space_release_hold_ms_ = 50;
  clock_ = std::make_unique<qtimer_clock>();
}

void TGlyxbtn::set_clock(std::unique_ptr<glyxbtn_clock> clock) {
  if (clock_) clock_->stop();
  clock_ = std::move(clock);
}

TGlyxbtn::~TGlyxbtn() = default;

void TGlyxbtn::set_DrawFocusrect(bool value) {
  DrawFocusrect_ = value;
  repaint();
}

void TGlyxbtn::set_down(bool value) {
  down_ = value;
  repaint();
}

void TGlyxbtn::set_checkbox(bool value) {
  checkbox_ = value;
  repaint();
}

void TGlyxbtn::set_Caption(const QString& value) {
  if (Caption_ == Caption_down_) Caption_down_ = value;
  Caption_ = value;
  if (QAccessible::isActive() && accessibleName().isEmpty()) {
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
  }
  repaint();
}

void TGlyxbtn::set_Caption_down(const QString& value) {
  Caption_down_ = value;
  repaint();
}

void TGlyxbtn::set_Color(const glyxbtn_colour& value) {
  Color_ = value;
  set_Glyph(Glyph_);
  repaint();
}

void TGlyxbtn::set_color_light(const glyxbtn_colour& value) {
  color_light_ = value;
  set_Glyph(Glyph_);
  repaint();
}

void TGlyxbtn::set_color_shadow(const glyxbtn_colour& value) {
  color_shadow_ = value;
  set_Glyph(Glyph_);
  repaint();
}

void TGlyxbtn::set_bordercolor(const QColor& value) {
  bordercolor_ = glyxbtn_colour{value};
  repaint();
}

QMenu* TGlyxbtn::popup_() const { return popup_menu_; }

void TGlyxbtn::set_popup_(QMenu* menu) { popup_menu_ = menu; }

void TGlyxbtn::set_Enabled(bool value) {
  Enabled_ = value;
  repaint();
}

void TGlyxbtn::set_roundededges(bool value) {
  roundededges_ = value;
  repaint();
}

void TGlyxbtn::set_flat(bool value) {
  flat_ = value;
  repaint();
}

void TGlyxbtn::set_Glyph(const QImage& value) {
  Glyph_ = value;
  if (Glyph_down_.isNull()) Glyph_down_ = Glyph_;
  update();
}

void TGlyxbtn::set_Glyph_down(const QImage& value) {
  Glyph_down_ = value;
  update();
}

void TGlyxbtn::set_font_color(const glyxbtn_colour& value) {
  font_color_ = value;
  repaint();
}

QColor TGlyxbtn::resolve(const glyxbtn_colour& c) const {
  return c.role == QPalette::NoRole ? c.fixed : palette().color(QPalette::Active, c.role);
}

QImage TGlyxbtn::render_face(QSize device_size, qreal ratio) const {
  const int W = width();
  const int H = height();
  if (W <= 0 || H <= 0 || device_size.isEmpty()) return {};
  const face_grid grid{W, H, device_size.width(), device_size.height(), device_line_width(ratio)};
  const QString& S = down_ ? Caption_down_ : Caption_;
  const QImage& G = down_ ? Glyph_down_ : Glyph_;
  const int d = down_ ? 1 : 0;
  const QColor face = Color();

  QImage img(grid.Wd, grid.Hd, QImage::Format_RGB32);
  img.fill(face);
  {
    QPainter p(&img);
    // Text is laid out in logical pixels and drawn at the device's resolution.
    p.scale(ratio, ratio);
    p.setFont(font());
    const QFontMetrics fm = p.fontMetrics();
    const int tw = fm.horizontalAdvance(S);
    const int th = fm.height();
    // A glyph may come with pixels of its own for a scaled desktop (a
    // device pixel ratio of its own); it is laid out at its logical size.
    const qreal glyph_ratio = G.isNull() ? 1 : G.devicePixelRatio();
    const int gw = qRound(G.width() / glyph_ratio), gh = qRound(G.height() / glyph_ratio);
    const glyxbtn_layout at = layout_glyxbtn(W, H, !G.isNull(), gw, gh, tw, th, d);
    if (!G.isNull()) {
      QImage glyph = glyph_on_face(G, face);
      glyph.setDevicePixelRatio(1);
      // Pixels of the device's own ratio are used as they are; a plain glyph
      // has each pixel made a block (sharp, never blended).
      if (glyph_ratio == 1)
        glyph = scale_to_device(glyph, ratio);
      else if (!qFuzzyCompare(glyph_ratio, ratio))
        glyph = glyph.scaled(device_edge(gw, ratio), device_edge(gh, ratio), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
      p.save();
      p.resetTransform();
      p.drawImage(QPoint(device_edge(at.glyph.x(), ratio), device_edge(at.glyph.y(), ratio)), glyph);
      p.restore();
    }
    // The caption's cell is drawn on the face colour, also where it
    // overlaps the glyph.
    p.fillRect(QRect(at.caption, QSize(tw, th)), face);
    p.setPen(Enabled_ ? font_color() : caption_gray);
    p.drawText(at.caption + QPoint(0, fm.ascent()), S);
  }

  const QColor L = down_ ? color_shadow() : color_light();
  const QColor R = down_ ? color_light() : color_shadow();
  int inset = 2;
  if (!flat_) {
    const QColor ring = bordercolor();
    row(img, grid, 0, 0, W - 1, ring);
    row(img, grid, H - 1, 0, W - 1, ring);
    column(img, grid, 0, 0, H - 1, ring);
    column(img, grid, W - 1, 0, H - 1, ring);
    row(img, grid, 1, 1, W - 3, L);
    column(img, grid, 1, 1, H - 3, L);
    column(img, grid, W - 2, 2, H - 2, R);
    row(img, grid, H - 2, 2, W - 2, R);
    inset = 3;
  } else {
    row(img, grid, 0, 0, W - 1, L);
    column(img, grid, 0, 0, H - 1, L);
    column(img, grid, W - 1, 1, H - 1, R);
    row(img, grid, H - 1, 1, W - 1, R);
  }
  if (DrawFocusrect_ && focused_)
    focus_rectangle(img, grid.x_from(inset), grid.y_from(inset), grid.x_from(W - 1 - inset) + grid.line - 1,
                    grid.y_from(H - 1 - inset) + grid.line - 1, grid.line);
  if (roundededges_) {
    for (const QPoint corner : {QPoint(0, 0), QPoint(0, H - 1), QPoint(W - 1, 0), QPoint(W - 1, H - 1)})
      row(img, grid, corner.y(), corner.x(), corner.x(), face);
  }
  return img;
}

void TGlyxbtn::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  const device_frame frame = device_frame_of(p, size());
  // Device pixels that the rounding leaves half inside get the face too.
  if (frame.ratio != 1) p.fillRect(rect(), Color());
  paint_in_device_pixels(p, frame);
  p.drawImage(0, 0, render_face(frame.size, frame.ratio));
}

void TGlyxbtn::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The desktop's colours changed (a new theme): the glyphs' transparent
  // pixels take the new face, and the button shows it.
  if (event->type() == QEvent::PaletteChange) update();
}

bool TGlyxbtn::pointer_inside() const {
  const QRect on_screen(mapToGlobal(QPoint(0, 0)), size());
  return on_screen.contains(QCursor::pos());
}

void TGlyxbtn::open_popup() {
  if (Enabled_ && popup_menu_) popup_menu_->popup(mapToGlobal(QPoint(0, height())));
}

void TGlyxbtn::Click() {
  if (Enabled_ && OnClick) OnClick(*this);
  open_popup();
}

void TGlyxbtn::handle_press(QMouseEvent& event) {
  if (Enabled_) {
    focused_ = true;
    setFocus(Qt::MouseFocusReason);
    if (event.button() == Qt::LeftButton) {
      if (pointer_inside()) down_ = checkbox_ ? !down_ : true;
      repaint();
    }
  }
  const QPoint pos = event.position().toPoint();
  if (OnMouseDown) OnMouseDown(*this, event.button(), event.modifiers(), pos.x(), pos.y());
}

void TGlyxbtn::handle_release(QMouseEvent& event) {
  if (Enabled_) {
    const bool inside = pointer_inside();
    const bool left = event.button() == Qt::LeftButton;
    if (left && !checkbox_) down_ = false;
    if (left) repaint();
    if (left && OnClick && (checkbox_ || inside)) OnClick(*this);
    open_popup();
  }
  const QPoint pos = event.position().toPoint();
  if (OnMouseUp) OnMouseUp(*this, event.button(), event.modifiers(), pos.x(), pos.y());
}

void TGlyxbtn::handle_key_down(QKeyEvent& event) {
  int key = windows_key_code(event);
  if (Enabled_ && !space_held_) {
    if (key == vk_space) {
      space_held_ = true;
      down_ = checkbox_ ? !down_ : true;
      repaint();
    }
    if (OnKeyDown) OnKeyDown(*this, key, event.modifiers());
  }
  if (key == vk_return) {
    if (Enabled_ && OnClick) OnClick(*this);
    // Pending events may delete the button; nothing of it is touched then.
    const QPointer<TGlyxbtn> alive(this);
    QCoreApplication::processEvents();
    if (!alive) return;
    open_popup();
  }
  const QString text = event.text();
  if (!text.isEmpty() && OnKeyPress) {
    QChar c = text.at(0);
    OnKeyPress(*this, c);
  }
}

void TGlyxbtn::handle_key_up(QKeyEvent& event) {
  int key = windows_key_code(event);
  if (OnKeyUp) OnKeyUp(*this, key, event.modifiers());
  if (!Enabled_) return;
  if (key == vk_space) {
    if (!checkbox_) down_ = false;
    space_held_ = false;
    if (OnClick) OnClick(*this);
    const QPointer<TGlyxbtn> alive(this);
    QCoreApplication::processEvents();
    if (!alive) return;
    open_popup();
  }
  repaint();
}

void TGlyxbtn::flush_space_release() {
  if (!pending_space_release_) return;
  clock_->stop();
  const std::unique_ptr<QKeyEvent> release = std::move(pending_space_release_);
  run_reporting_failures([&] { handle_key_up(*release); });
}

void TGlyxbtn::mousePressEvent(QMouseEvent* event) {
  // Accepted so that the press never travels on to the parent.
  event->accept();
  flush_space_release();
  run_reporting_failures([&] { handle_press(*event); });
}

void TGlyxbtn::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  run_reporting_failures([&] { handle_release(*event); });
}

void TGlyxbtn::keyPressEvent(QKeyEvent* event) {
  event->accept();
  if (pending_space_release_) {
    if (event->key() == Qt::Key_Space && event->timestamp() == pending_space_release_->timestamp()) {
      // The held Space repeats: its release was none, and this press is a
      // repeat that space_held_ already keeps from pressing again.
      clock_->stop();
      pending_space_release_.reset();
    } else {
      const QPointer<TGlyxbtn> alive(this);
      flush_space_release();
      if (!alive) return;
    }
  }
  run_reporting_failures([&] { handle_key_down(*event); });
}

void TGlyxbtn::keyReleaseEvent(QKeyEvent* event) {
  event->accept();
  // X11 reports a held key as release/press pairs; only the real release
  // counts, so that holding Space gives one press and one click. Qt marks
  // most of those pairs as repeats; the rest are told apart by their equal
  // time stamps, so a Space release waits a moment for its partner.
  if (event->isAutoRepeat()) return;
  {
    const QPointer<TGlyxbtn> alive(this);
    flush_space_release();
    if (!alive) return;
  }
  if (event->key() == Qt::Key_Space && space_held_ && space_release_hold_ms_ > 0) {
    pending_space_release_.reset(static_cast<QKeyEvent*>(event->clone()));
    clock_->start(space_release_hold_ms_, [this] { flush_space_release(); });
    return;
  }
  run_reporting_failures([&] { handle_key_up(*event); });
}

void TGlyxbtn::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  focused_ = true;
  repaint();
  run_reporting_failures([&] {
    if (OnEnter) OnEnter(*this);
  });
}

void TGlyxbtn::focusOutEvent(QFocusEvent* event) {
  {
    // Space came up before the focus left.
    const QPointer<TGlyxbtn> alive(this);
    flush_space_release();
    if (!alive) return;
  }
  QWidget::focusOutEvent(event);
  focused_ = false;
  repaint();
  run_reporting_failures([&] {
    if (OnExit) OnExit(*this);
  });
}

}  // namespace navareo
