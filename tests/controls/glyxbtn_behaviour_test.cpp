// The button's click rules: mouse, Space and Enter cycles, the checkbox,
// the disabled state, the popup, the setters and failures in callbacks.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <memory>
#include <stdexcept>
#include <utility>

#include "base/failure_reporter.h"
#include "controls/glyxbtn.h"

namespace navareo {
namespace {

// One OnMouseDown or OnMouseUp call as the callback received it. The coordinates are relative to
// the button, so a release at outside is recorded with x = 100 although the button is only 83
// wide.
struct mouse_call {
  Qt::MouseButton button;
  int x, y;
};

// Holds the button in a shown, active window beside a plain sibling that can be given the focus
// first. The callbacks only count or record, and each test reads the results after the events it
// sent. GoogleTest builds a fresh fixture for every test, so the counts start at zero.
class glyxbtn_behaviour : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(300, 200);
    button->move(20, 30);
    window.show();
    // Keyboard focus needs an active window, so hasFocus() means nothing before both waits
    // succeed. A fatal assertion here keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    menu.addAction(QStringLiteral("entry"));
    // aboutToShow counts every opening, even though the helpers hide the menu again at once.
    QObject::connect(&menu, &QMenu::aboutToShow, [this] { ++popups; });
    button->set_popup_(&menu);
    // Tests that need a failing click replace this callback, and from then on clicks no longer
    // moves.
    button->OnClick = [this](TGlyxbtn& sender) {
      EXPECT_EQ(&sender, button);
      ++clicks;
    };
    button->OnMouseDown = [this](TGlyxbtn&, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
      downs.push_back({b, x, y});
    };
    button->OnMouseUp = [this](TGlyxbtn&, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
      ups.push_back({b, x, y});
    };
    reporter.set_sink([this](const std::string& m) { failures.push_back(m); });
    button->set_failure_reporter(&reporter);
  }

  // The button reads the pointer from the desktop, so the pointer is put
  // where the event happens.
  void pointer_at(QPoint local) {
    // Reading the position back shows that the platform really moved the pointer. Without that
    // check a refused move would surface later as a puzzling down state or click count.
    const QPoint global = button->mapToGlobal(local);
    QCursor::setPos(global);
    ASSERT_EQ(QCursor::pos(), global);
  }
  void press(Qt::MouseButton b, QPoint local) {
    pointer_at(local);
    QTest::mousePress(button, b, {}, local);
  }
  // The popup opens during the release, so its position is read before it is hidden. Hiding it
  // lets the next event start with no menu open. If no popup opened, popup_at keeps its earlier
  // value.
  void release(Qt::MouseButton b, QPoint local) {
    pointer_at(local);
    QTest::mouseRelease(button, b, {}, local);
    if (menu.isVisible()) popup_at = menu.pos();
    menu.hide();
  }
  // sendEvent delivers the event before it returns and does not take ownership, so the event can
  // live on the stack and its effects can be checked on the next line.
  void key(QEvent::Type type, Qt::Key k, const QString& text, bool repeat = false) {
    QKeyEvent e(type, k, Qt::NoModifier, text, repeat);
    QApplication::sendEvent(button, &e);
    menu.hide();
  }

  // Declared before window, so it is destroyed after the window and the button in it, which was
  // given this object's address.
  failure_reporter reporter;
  QWidget window;
  // The window owns the button as its Qt parent and deletes it. The menu is declared later and
  // therefore dies before the button that refers to it.
  TGlyxbtn* button = new TGlyxbtn(&window);
  QWidget* other = new QWidget(&window);
  QMenu menu;
  int clicks = 0;
  int popups = 0;
  QPoint popup_at;
  std::vector<mouse_call> downs, ups;
  std::vector<std::string> failures;
};

// The button's clock for the wait of a Space release, moved by the test.
struct manual_clock : glyxbtn_clock {
  // The callback of the running wait; empty means that nothing is waiting.
  std::function<void()> due;
  int waiting_ms = 0;
  void start(int milliseconds, std::function<void()> f) override {
    due = std::move(f);
    waiting_ms = milliseconds;
  }
  // Drops the waiting callback without running it, so a later pass() does nothing.
  void stop() override {
    due = nullptr;
    waiting_ms = 0;
  }
  // The wait runs out.
  void pass() {
    waiting_ms = 0;
    // The callback is taken out of due before it runs. If it starts a new wait, that one is stored
    // in the emptied member and is not wiped afterwards.
    if (auto f = std::exchange(due, nullptr)) f();
  }
};

const QPoint inside(10, 10);
// Past the right edge of the 83 pixel wide button but still in the window: the button stands at x
// = 20, so this is window x = 120 of 300.
const QPoint outside(100, 10);

TEST_F(glyxbtn_behaviour, push_cycle_clicks_only_when_released_inside) {
  press(Qt::LeftButton, inside);
  EXPECT_TRUE(button->down());
  EXPECT_TRUE(button->hasFocus());
  release(Qt::LeftButton, inside);
  EXPECT_FALSE(button->down());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(popups, 1);
  // The popup hangs from the button's lower left corner, at its height of 23, and not from the
  // pointer, which is at (10, 10).
  EXPECT_EQ(popup_at, button->mapToGlobal(QPoint(0, 23)));

  press(Qt::LeftButton, inside);
  release(Qt::LeftButton, outside);
  EXPECT_FALSE(button->down());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(popups, 2);  // the popup opens all the same

  ASSERT_EQ(downs.size(), 2u);
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_EQ(downs[0].button, Qt::LeftButton);
  EXPECT_EQ(downs[0].x, 10);
  EXPECT_EQ(ups[1].x, 100);
}

// The event is sent straight to the button although the pointer is elsewhere. Taking the focus
// does not depend on the pointer's position, going down does.
TEST_F(glyxbtn_behaviour, press_outside_leaves_push_button_up) {
  press(Qt::LeftButton, outside);
  EXPECT_FALSE(button->down());
  EXPECT_TRUE(button->hasFocus());
}

// With checkbox set, down changes on the press and the release leaves it alone. The place of the
// release does not matter: the first pair ends outside and still clicks, the second returns the
// button to up.
TEST_F(glyxbtn_behaviour, checkbox_toggles_on_press_and_clicks_wherever_released) {
  button->set_checkbox(true);
  press(Qt::LeftButton, inside);
  EXPECT_TRUE(button->down());
  release(Qt::LeftButton, outside);
  EXPECT_TRUE(button->down());
  EXPECT_EQ(clicks, 1);
  press(Qt::LeftButton, inside);
  release(Qt::LeftButton, inside);
  EXPECT_FALSE(button->down());
  EXPECT_EQ(clicks, 2);
}

TEST_F(glyxbtn_behaviour, right_button_takes_focus_and_opens_popup_without_click) {
  // The focus starts elsewhere, so the later check proves that the right press moved it.
  other->setFocus();
  press(Qt::RightButton, inside);
  EXPECT_TRUE(button->hasFocus());
  EXPECT_FALSE(button->down());
  release(Qt::RightButton, inside);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(popups, 1);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].button, Qt::RightButton);
}

// Enabled is the button's own flag, not the widget's, so Qt keeps delivering events and the button
// has to sort them itself. The mouse hooks still run, as do OnKeyUp and OnKeyPress, but not
// OnKeyDown.
TEST_F(glyxbtn_behaviour, disabled_button_ignores_input_but_reports_mouse_and_key_up) {
  int key_downs = 0, key_ups = 0, key_presses = 0;
  button->OnKeyDown = [&](TGlyxbtn&, int&, Qt::KeyboardModifiers) { ++key_downs; };
  button->OnKeyUp = [&](TGlyxbtn&, int&, Qt::KeyboardModifiers) { ++key_ups; };
  button->OnKeyPress = [&](TGlyxbtn&, QChar&) { ++key_presses; };
  other->setFocus();
  button->set_Enabled(false);
  EXPECT_TRUE(button->isEnabled());  // the widget itself stays enabled

  press(Qt::LeftButton, inside);
  release(Qt::LeftButton, inside);
  key(QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "));
  key(QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "));
  key(QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"));
  key(QEvent::KeyRelease, Qt::Key_Return, QStringLiteral("\r"));
  button->Click();

  EXPECT_FALSE(button->down());
  EXPECT_FALSE(button->hasFocus());
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(popups, 0);
  EXPECT_EQ(downs.size(), 1u);
  EXPECT_EQ(ups.size(), 1u);
  EXPECT_EQ(key_downs, 0);
  // One for Space and one for Return, and the same holds for OnKeyPress.
  EXPECT_EQ(key_ups, 2);
  EXPECT_EQ(key_presses, 2);
}

TEST_F(glyxbtn_behaviour, space_held_presses_once_and_clicks_once_on_release) {
  int key_downs = 0;
  button->OnKeyDown = [&](TGlyxbtn&, int& k, Qt::KeyboardModifiers) {
    EXPECT_EQ(k, 32);
    ++key_downs;
  };
  key(QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "));
  EXPECT_TRUE(button->down());
  // The three marked pairs must neither click nor call OnKeyDown again. Only the unmarked release
  // after the loop ends the cycle, which leaves one key down and one click.
  for (int i = 0; i < 3; ++i) {
    // X11 repeats a held key as release/press pairs.
    key(QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "), true);
    key(QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "), true);
  }
  EXPECT_TRUE(button->down());
  EXPECT_EQ(clicks, 0);
  key(QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "));
  EXPECT_FALSE(button->down());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(key_downs, 1);
}

// Under X11 some repeats of a held key come unmarked: a release and a press
// that carry the same time stamp. They are repeats all the same.
TEST_F(glyxbtn_behaviour, space_repeats_told_by_time_stamps_click_once) {
  struct stamped {
    QEvent::Type type;
    quint64 time;
  };
  struct stamp_case {
    const char* what;
    std::vector<stamped> events;
    // Also the number of OnKeyDown calls expected, since each real press gives one click.
    int clicks;
  };
  const auto P = QEvent::KeyPress;
  const auto R = QEvent::KeyRelease;
  // In the first case the releases at 600 and 640 are each followed by a press with the same
  // stamp, so they cancel out and only the one at 900 counts. In the second, the press at 260 does
  // not match the release at 200, so it is a new tap. The clock has not been run by then, so the
  // press itself must settle the first click.
  const stamp_case cases[] = {
      {"held, pairs unmarked", {{P, 100}, {R, 600}, {P, 600}, {R, 640}, {P, 640}, {R, 900}}, 1},
      {"tapped twice", {{P, 100}, {R, 200}, {P, 260}, {R, 300}}, 2},
      {"tapped once", {{P, 100}, {R, 200}}, 1},
  };
  button->set_space_release_hold(40);
  auto owned = std::make_unique<manual_clock>();
  // The reference is taken before the pointer is moved into the button, which owns the clock from
  // then on.
  manual_clock& clock = *owned;
  button->set_clock(std::move(owned));
  // These events bypass key(), so nothing would hide a menu opened by a click.
  button->set_popup_(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clicks = 0;
    int key_downs = 0;
    button->OnKeyDown = [&](TGlyxbtn&, int&, Qt::KeyboardModifiers) { ++key_downs; };
    for (const auto& e : c.events) {
      QKeyEvent k(e.type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
      k.setTimestamp(e.time);
      QApplication::sendEvent(button, &k);
    }
    EXPECT_TRUE(button->down());  // the last release waits for a partner
    // The wait asked of the clock is the 40 set as the release hold above.
    EXPECT_EQ(clock.waiting_ms, 40);
    clock.pass();
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(key_downs, c.clicks);
    EXPECT_FALSE(button->down());
  }
}

TEST_F(glyxbtn_behaviour, space_on_checkbox_toggles_down_and_keeps_it) {
  button->set_checkbox(true);
  key(QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "));
  key(QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "));
  EXPECT_TRUE(button->down());
  EXPECT_EQ(clicks, 1);
}

// Enter clicks on the press itself, so no release is sent and down never changes. Unlike Space, a
// marked repeat counts as another click.
TEST_F(glyxbtn_behaviour, every_enter_including_repeats_clicks) {
  key(QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"));
  key(QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"), true);
  key(QEvent::KeyPress, Qt::Key_Enter, QStringLiteral("\r"), true);
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(popups, 3);
  EXPECT_FALSE(button->down());
}

TEST_F(glyxbtn_behaviour, key_down_hook_decides_whether_a_key_is_enter) {
  // The hook receives the key by reference, and what it leaves there is what the button acts on.
  // Return arrives as 13 and becomes 0, so it does not click; X becomes 13 and clicks as Enter
  // would.
  button->OnKeyDown = [](TGlyxbtn&, int& k, Qt::KeyboardModifiers) { k = k == 13 ? 0 : k == 'X' ? 13 : k; };
  key(QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(clicks, 0);
  key(QEvent::KeyPress, Qt::Key_X, QStringLiteral("x"));
  EXPECT_EQ(clicks, 1);
}

// Pins the order of a release: the button goes up, then OnClick runs, then the popup opens, then
// OnMouseUp is called. A throw from OnClick cuts off the later steps, and its message goes to the
// reporter instead of escaping through Qt's event delivery.
TEST_F(glyxbtn_behaviour, failure_in_click_skips_popup_and_mouse_up) {
  button->OnClick = [](TGlyxbtn&) { throw std::runtime_error("Cannot open file /x.cmp"); };
  press(Qt::LeftButton, inside);
  release(Qt::LeftButton, inside);
  EXPECT_EQ(failures, std::vector<std::string>{"Cannot open file /x.cmp"});
  EXPECT_FALSE(button->down());  // already back up
  EXPECT_EQ(popups, 0);
  EXPECT_TRUE(ups.empty());

  // Space: the trailing repaint and popup are skipped, down is already up.
  key(QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "));
  key(QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "));
  EXPECT_EQ(failures.size(), 2u);
  EXPECT_FALSE(button->down());
  EXPECT_EQ(popups, 0);
}

TEST_F(glyxbtn_behaviour, click_from_code_fires_and_opens_popup_without_changing_down) {
  button->set_down(true);
  button->Click();
  // Click() was called directly and not through a helper, so the menu has to be hidden here.
  menu.hide();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(popups, 1);
  EXPECT_TRUE(button->down());
  // From code a failure goes to the caller.
  button->OnClick = [](TGlyxbtn&) { throw std::runtime_error("boom"); };
  EXPECT_THROW(button->Click(), std::runtime_error);
}

// The button must notice that its menu has been deleted: popup_() turns null, and a click still
// calls OnClick but opens nothing.
TEST_F(glyxbtn_behaviour, popup_going_away_first_is_not_used) {
  auto* short_lived = new QMenu;
  button->set_popup_(short_lived);
  delete short_lived;
  EXPECT_EQ(button->popup_(), nullptr);
  button->Click();
  EXPECT_EQ(clicks, 1);
}

// Caption_down is taken along only if it equals the old Caption. Both start out equal, so "Open"
// sets both; "Opening" differs from "Open", so "Load" leaves it alone.
TEST(glyxbtn_setters, caption_down_follows_caption_only_while_equal) {
  TGlyxbtn b;
  b.set_Caption(QStringLiteral("Open"));
  EXPECT_EQ(b.Caption_down(), QStringLiteral("Open"));
  b.set_Caption_down(QStringLiteral("Opening"));
  b.set_Caption(QStringLiteral("Load"));
  EXPECT_EQ(b.Caption(), QStringLiteral("Load"));
  EXPECT_EQ(b.Caption_down(), QStringLiteral("Opening"));
  // Case matters in the comparison.
  b.set_Caption_down(QStringLiteral("load"));
  b.set_Caption(QStringLiteral("x"));
  EXPECT_EQ(b.Caption_down(), QStringLiteral("load"));
}

TEST(glyxbtn_setters, glyph_fills_empty_glyph_down_and_is_copied) {
  QImage up(16, 16, QImage::Format_RGB32);
  up.fill(Qt::red);
  QImage other(10, 12, QImage::Format_RGB32);
  other.fill(Qt::blue);
  TGlyxbtn b;
  b.set_Glyph(up);
  EXPECT_EQ(b.Glyph_down(), up);
  up.fill(Qt::green);  // the caller's picture is its own
  EXPECT_EQ(b.Glyph().pixel(0, 0), QColor(Qt::red).rgb());
  b.set_Glyph(other);
  // Glyph_down was filled by the first picture and keeps its 16 x 16 size when Glyph becomes 10 x
  // 12.
  EXPECT_EQ(b.Glyph_down().size(), QSize(16, 16));  // no longer empty
  b.set_Glyph_down(QImage());
  b.set_Color(Qt::yellow);  // re-assigns Glyph, which fills the empty Glyph_down
  EXPECT_EQ(b.Glyph_down(), other);
}

// A screen reader sees a button named by its caption, and its press action
// clicks like the mouse does: only while Enabled, failures reported.
TEST_F(glyxbtn_behaviour, screen_readers_see_a_named_button_they_can_press) {
  button->set_popup_(nullptr);
  button->set_Caption(QStringLiteral("save"));
  // Qt's accessibility cache owns the interface, so the test does not delete it. The same pointer
  // is used throughout, which shows that name and state are read afresh on each query.
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
  ASSERT_NE(face, nullptr);
  ASSERT_NE(face->actionInterface(), nullptr);
  EXPECT_EQ(face->role(), QAccessible::Button);
  EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("save"));
  button->set_Caption(QStringLiteral("store"));
  EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("store"));

  const QString press = QAccessibleActionInterface::pressAction();
  EXPECT_TRUE(face->actionInterface()->actionNames().contains(press));
  face->actionInterface()->doAction(press);
  EXPECT_EQ(clicks, 1);

  button->set_Enabled(false);
  // The state follows the button's own Enabled flag, as the widget itself stays enabled.
  EXPECT_TRUE(face->state().disabled);
  face->actionInterface()->doAction(press);
  EXPECT_EQ(clicks, 1);
  button->set_Enabled(true);

  button->OnClick = [](TGlyxbtn&) { throw std::runtime_error("Cannot open file /x.cmp"); };
  // Unlike Click() from code, which lets the exception reach its caller, this path hands the
  // failure to the reporter.
  face->actionInterface()->doAction(press);
  EXPECT_EQ(failures, std::vector<std::string>{"Cannot open file /x.cmp"});

  button->set_checkbox(true);
  button->set_down(true);
  EXPECT_TRUE(face->state().checkable);
  EXPECT_TRUE(face->state().checked);
}

}  // namespace
}  // namespace navareo
