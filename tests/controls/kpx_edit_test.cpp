// The numeric edit: the typed-character filter and its hooks, alignment,
// the flat edge and the picture caret.
#include "controls/kpx_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <stdexcept>

#include "base/failure_reporter.h"

namespace navareo {
namespace {

// QTest::keyClicks knows ASCII only.
void type_e_acute(QWidget* w) {
  QTest::sendKeyEvent(QTest::Click, w, Qt::Key_Eacute, QStringLiteral("\u00e9"), Qt::NoModifier);
}

TEST(kpx_edit_filter, numbers_only_keeps_digits_and_minus) {
  TKPX_edit e;
  e.set_numbersonly(true);
  // The "a" and the "." are dropped one by one and the rest goes in, so a refused character does
  // not stop those after it. The minus is taken at any place, not just in front.
  QTest::keyClicks(&e, QStringLiteral("12a-3.4"));
  EXPECT_EQ(e.text(), QStringLiteral("12-34"));
  QTest::keyClicks(&e, QStringLiteral(" +"));
  type_e_acute(&e);
  QTest::keyClicks(&e, QStringLiteral("-"));
  EXPECT_EQ(e.text(), QStringLiteral("12-34-"));
  // Backspace arrives as a key with a control character for its text, so the filter has to let it
  // through: "12-34-" becomes "12-34", then "12-3".
  QTest::keyClick(&e, Qt::Key_Backspace);
  QTest::keyClick(&e, Qt::Key_Backspace);
  EXPECT_EQ(e.text(), QStringLiteral("12-3"));
}

TEST(kpx_edit_filter, without_numbers_only_every_character_is_typed) {
  TKPX_edit e;
  QTest::keyClicks(&e, QStringLiteral("a. +-"));
  type_e_acute(&e);
  QTest::keyClicks(&e, QStringLiteral("1"));
  EXPECT_EQ(e.text(), QStringLiteral("a. +-\u00e91"));
}

TEST(kpx_edit_filter, text_from_code_and_paste_is_not_filtered) {
  TKPX_edit e;
  e.set_numbersonly(true);
  e.setText(QStringLiteral("new area"));
  EXPECT_EQ(e.text(), QStringLiteral("new area"));
  QApplication::clipboard()->setText(QStringLiteral("x7"));
  // Some platforms give no working clipboard; without this check the paste below would fail for a
  // reason that has nothing to do with the field.
  if (QApplication::clipboard()->text() != QStringLiteral("x7")) GTEST_SKIP() << "no clipboard";
  e.clear();
  QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(e.text(), QStringLiteral("x7"));
}

TEST(kpx_edit_filter, keypress_hook_runs_before_the_filter) {
  TKPX_edit e;
  e.set_numbersonly(true);
  // The hook gets the character by reference and the filter judges what it leaves there. From
  // "1a7923", "a" becomes "5" and is kept, "7" becomes "x" and is refused, "9" becomes the null
  // character and types nothing, which leaves "1523".
  e.OnKeypress = [](TKPX_edit&, QChar& c) {
    if (c == u'a')
      c = u'5';
    else if (c == u'7')
      c = u'x';
    else if (c == u'9')
      c = QChar();
  };
  QTest::keyClicks(&e, QStringLiteral("1a7923"));
  EXPECT_EQ(e.text(), QStringLiteral("1523"));
}

TEST(kpx_edit_keys, enter_reaches_keydown_as_13_but_never_the_text) {
  for (const bool numbers : {true, false}) {
    TKPX_edit e;
    e.set_numbersonly(numbers);
    e.setText(QStringLiteral("12"));
    std::vector<int> keys;
    QString text_seen;
    // Copies the text at the moment of the call, to show below that the hook sees the field before
    // the key has changed it.
    e.OnKeydown = [&](TKPX_edit& sender, int& k, Qt::KeyboardModifiers) {
      keys.push_back(k);
      text_seen = sender.text();
    };
    QTest::keyClick(&e, Qt::Key_Return);
    QTest::keyClick(&e, Qt::Key_Enter, Qt::KeypadModifier);
    // Qt has different codes for Return and the keypad's Enter; the hook gets 13 for both.
    EXPECT_EQ(keys, (std::vector<int>{13, 13}));
    EXPECT_EQ(e.text(), QStringLiteral("12"));

    // The hook runs before the field acts on the key.
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(keys.back(), 8);
    EXPECT_EQ(text_seen, QStringLiteral("12"));
    EXPECT_EQ(e.text(), QStringLiteral("1"));
  }
}

TEST(kpx_edit_keys, keydown_hook_can_take_a_key) {
  TKPX_edit e;
  e.setText(QStringLiteral("abc"));
  // setText leaves the cursor at the end, where Delete has nothing to remove and the check would
  // pass even if the key got through. At 0 an untaken Delete would leave "bc".
  e.setCursorPosition(0);
  e.OnKeydown = [](TKPX_edit&, int& k, Qt::KeyboardModifiers) {
    // 46 is the code the hook sees for Delete; setting it to 0 keeps the key from the field.
    if (k == 46) k = 0;
  };
  QTest::keyClick(&e, Qt::Key_Delete);
  EXPECT_EQ(e.text(), QStringLiteral("abc"));
  int up = 0;
  e.OnKeyUp = [&](TKPX_edit&, int& k, Qt::KeyboardModifiers) { up = k; };
  QTest::keyRelease(&e, Qt::Key_Delete);
  // The release reports its own code, untouched by the 0 that the keydown hook wrote.
  EXPECT_EQ(up, 46);
}

TEST(kpx_edit_keys, failure_in_a_hook_is_reported_and_the_key_dropped) {
  std::vector<std::string> failures;
  // Declared before the field, so that it outlives the field holding a pointer to it.
  failure_reporter reporter;
  reporter.set_sink([&](const std::string& m) { failures.push_back(m); });
  TKPX_edit e;
  e.set_failure_reporter(&reporter);
  // The exception must be caught inside the field's key handling, as Qt does not support
  // exceptions passing through its event delivery. Its text reaches the sink, and the "a" is not
  // typed.
  e.OnKeydown = [](TKPX_edit&, int&, Qt::KeyboardModifiers) { throw std::runtime_error("bad"); };
  QTest::keyClick(&e, Qt::Key_A, Qt::NoModifier);
  EXPECT_EQ(failures, std::vector<std::string>{"bad"});
  EXPECT_EQ(e.text(), QString());
}

TEST(kpx_edit_look, alignment_and_flat_edge) {
  TKPX_edit e;
  EXPECT_EQ(e.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
  e.set_Alignment(taCenter);
  EXPECT_EQ(e.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  e.set_Alignment(taRightJustify);
  EXPECT_EQ(e.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

  // With the field's own frame off, the edge pixels read below come from the flat edge alone.
  e.setFrame(false);
  e.resize(50, 18);
  e.set_flat(true);
  const QImage img = e.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QColor dark = QApplication::palette().color(QPalette::Dark);
  const QColor light = QApplication::palette().color(QPalette::Light);
  // At 50 by 18 the last column is 49 and the last row 17. Top and left are dark, bottom and right
  // light, and the bottom left corner goes with the dark side. Pixel (1, 1) shows that the edge is
  // one pixel thick.
  EXPECT_EQ(img.pixel(0, 0), dark.rgb());
  EXPECT_EQ(img.pixel(25, 0), dark.rgb());
  EXPECT_EQ(img.pixel(0, 17), dark.rgb());
  EXPECT_EQ(img.pixel(25, 17), light.rgb());
  EXPECT_EQ(img.pixel(49, 9), light.rgb());
  EXPECT_NE(img.pixel(1, 1), dark.rgb());

  e.set_flat(false);
  const QImage plain = e.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_NE(plain.pixel(25, 0), dark.rgb());
}

TEST(kpx_edit_caret, picture_caret_shows_while_focused_only) {
  QWidget window;
  auto* e = new TKPX_edit(&window);
  // A second field gives the focus somewhere to go; the window owns and deletes both.
  auto* other = new TKPX_edit(&window);
  other->move(0, 40);
  e->resize(100, 22);
  e->setText(QStringLiteral("42"));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  auto red_pixels = [&] {
    const QImage img = e->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == qRgb(255, 0, 0);
    return n;
  };

  // An empty picture leaves Qt's caret in place.
  e->setFocus();
  EXPECT_FALSE(e->input_caret_shown());

  QImage caret(3, 12, QImage::Format_RGB32);
  caret.fill(Qt::red);
  e->set_input_caret(caret);
  EXPECT_TRUE(e->input_caret_shown());
  // 3 by 12 pixels, all of them visible: 36.
  EXPECT_EQ(red_pixels(), 36);

  other->setFocus();
  EXPECT_FALSE(e->input_caret_shown());
  EXPECT_EQ(red_pixels(), 0);

  e->setFocus();
  // The picture is kept while the focus is away and need not be set again.
  EXPECT_TRUE(e->input_caret_shown());

  // Qt's own caret is hidden while the picture stands in for it: with a
  // picture in the field's base colour, the focused field looks unfocused.
  e->setFrame(false);
  auto picture = [&] { return e->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  QImage blank(1, 1, QImage::Format_RGB32);
  blank.fill(e->palette().color(QPalette::Base));
  // An empty picture gives Qt's caret back, which the comparison below needs.
  e->set_input_caret(QImage());
  other->setFocus();
  const QImage unfocused = picture();
  e->setFocus();
  // Without this check the last comparison would prove nothing: if focus made no visible
  // difference, it would hold even with Qt's caret left on.
  ASSERT_NE(picture(), unfocused);  // Qt's caret shows
  e->set_input_caret(blank);
  EXPECT_EQ(picture(), unfocused);

  // An unfocused field takes the picture without showing it.
  other->set_input_caret(caret);
  EXPECT_FALSE(other->input_caret_shown());
}

}  // namespace
}  // namespace navareo
