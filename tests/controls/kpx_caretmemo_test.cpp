// The report memo: literal lines, empty lines, alignment, flat frame.
#include "controls/kpx_caretmemo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QWindow>

namespace navareo {
namespace {

TEST(kpx_caretmemo, lines_are_appended_literally_empty_ones_included) {
  TKPX_caretmemo m;
  EXPECT_TRUE(m.lines().isEmpty());
  // A text document with nothing in it still has one empty block, so the memo has to tell "no
  // lines" from "one empty line": this call must take the list from none to one.
  m.add_line(QString());
  m.add_line(QStringLiteral(" "));
  m.add_line(QStringLiteral("<b>not bold</b> & more"));
  m.add_line(QString());
  EXPECT_EQ(m.lines(), (QStringList{QString(), QStringLiteral(" "), QStringLiteral("<b>not bold</b> & more"),
                                    QString()}));
  m.clear_lines();
  EXPECT_TRUE(m.lines().isEmpty());
  // The first line after a clear takes the first place; a leftover empty block would make this a
  // list of two.
  m.add_line(QStringLiteral("a"));
  EXPECT_EQ(m.lines(), QStringList{QStringLiteral("a")});
}

TEST(kpx_caretmemo, alignment_applies_to_present_and_later_lines) {
  TKPX_caretmemo m;
  m.setReadOnly(true);
  m.add_line(QStringLiteral("before"));
  m.set_Alignment(taCenter);
  m.add_line(QStringLiteral("after"));
  // The mask drops the vertical flags, which a block's alignment can also carry.
  for (QTextBlock b = m.document()->firstBlock(); b.isValid(); b = b.next())
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter)
        << b.text().toStdString();
}

TEST(kpx_caretmemo, flat_swaps_the_frame_for_a_thin_sunken_edge_and_back) {
  TKPX_caretmemo m;
  const int original = m.frameStyle();
  m.set_flat(true);
  EXPECT_EQ(m.frameStyle(), QFrame::Panel | QFrame::Sunken);
  EXPECT_EQ(m.frameWidth(), 1);
  // Setting flat twice must not store the flat frame as the one to go back to; otherwise the next
  // call would restore Panel | Sunken.
  m.set_flat(true);
  m.set_flat(false);
  EXPECT_EQ(m.frameStyle(), original);
}

// The picture caret moves without leaving a trace of its old place on the
// screen: what the window shows holds exactly one caret's worth of its colour.
TEST(kpx_caretmemo, picture_caret_leaves_no_trace_when_it_moves) {
  QWidget window;
  window.resize(200, 120);
  auto* m = new TKPX_caretmemo(&window);
  m->setGeometry(0, 0, 200, 120);
  m->add_line(QStringLiteral("first line"));
  m->add_line(QStringLiteral("second"));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  m->setFocus();
  QImage caret(6, 14, QImage::Format_RGB32);
  caret.fill(Qt::red);
  m->set_input_caret(caret);

  // Reads the screen itself, since rendering the widget anew would paint a fresh picture and hide
  // leftovers. Pending events run first so that the repaint after a key is included.
  auto red_on_screen = [&] {
    QApplication::processEvents();
    const QImage img = window.windowHandle()
                           ->screen()
                           ->grabWindow(window.winId())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == qRgb(255, 0, 0);
    return n;
  };
  // The caret is 6 by 14 pixels, 84 in all. A missing caret gives 0, and an old one left standing
  // beside the new gives up to 168.
  EXPECT_EQ(red_on_screen(), 84);
  for (Qt::Key k : {Qt::Key_End, Qt::Key_Left, Qt::Key_Down, Qt::Key_Home}) {
    QTest::keyClick(m, k);
    EXPECT_EQ(red_on_screen(), 84) << "after key " << k;
  }
}

}  // namespace
}  // namespace navareo
