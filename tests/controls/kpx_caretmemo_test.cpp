// The report memo: literal lines, empty lines, alignment, flat frame.
#include "kpx_caretmemo.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>

namespace navareo {
namespace {

TEST(kpx_caretmemo, lines_are_appended_literally_empty_ones_included) {
  TKPX_caretmemo m;
  EXPECT_TRUE(m.lines().isEmpty());
  m.add_line(QString());
  m.add_line(QStringLiteral(" "));
  m.add_line(QStringLiteral("<b>not bold</b> & more"));
  m.add_line(QString());
  EXPECT_EQ(m.lines(), (QStringList{QString(), QStringLiteral(" "), QStringLiteral("<b>not bold</b> & more"),
                                    QString()}));
  m.clear_lines();
  EXPECT_TRUE(m.lines().isEmpty());
  m.add_line(QStringLiteral("a"));
  EXPECT_EQ(m.lines(), QStringList{QStringLiteral("a")});
}

TEST(kpx_caretmemo, alignment_applies_to_present_and_later_lines) {
  TKPX_caretmemo m;
  m.setReadOnly(true);
  m.add_line(QStringLiteral("before"));
  m.set_Alignment(taCenter);
  m.add_line(QStringLiteral("after"));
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
  m.set_flat(true);
  m.set_flat(false);
  EXPECT_EQ(m.frameStyle(), original);
}

}  // namespace
}  // namespace navareo
