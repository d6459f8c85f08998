/*
 * Checks the map side of the window: drags that add areas, the pointer labels, the outlines drawn
 * over the picture and the picture read from a map. Mouse events go to PaintBox1, which lies over
 * Image1 at the same place, and their effect is read back from the table, the labels or a grab of
 * that part of the window. Coordinates in the tests are pixels of the 256 by 256 picture.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/editor_fixture.h"
#include "map_builder.h"
#include "mapview/overlay_box.h"
#include "mapview/traw_image.h"

namespace navareo {
namespace {

using testing::editor_fixture;

// Returns a copy of the row. The table must not be empty, as the index is the count minus one.
area_row last_row(TEditor& w) { return *w.table().row(w.table().count() - 1); }

void drag(TEditor& w, Qt::MouseButton button, QPoint from, QPoint to) {
  QWidget* box = reinterpret_cast<QWidget*>(w.PaintBox1);
  QTest::mousePress(box, button, {}, from);
  // The move is built by hand so that it reports the button as still held and can lie outside the
  // box, as the point at x 300 does.
  QMouseEvent move(QEvent::MouseMove, to, box->mapToGlobal(to), Qt::NoButton, button, {});
  QApplication::sendEvent(box, &move);
  QTest::mouseRelease(box, button, {}, to);
}

TEST(editor_map, drags_add_areas) {
  // The row's numbers are left, top, width, height and fxt entry.
  struct drag_case {
    Qt::MouseButton button;
    QPoint from, to;
    area_row added;
  };
  // The press point gives left and top, the distance to the release gives the size. Dragging back
  // from 40,25 to 10,20 gives size 0 and keeps the press point. The width stops at 255, as from 0
  // to 300, but the right edge is not limited: from 200 to 300 stays 100 wide.
  const drag_case cases[] = {
      {Qt::LeftButton, {10, 20}, {10, 20}, {"new area", {"10", "20", "0", "0", "0"}}},
      {Qt::LeftButton, {10, 20}, {40, 25}, {"new area", {"10", "20", "30", "5", "0"}}},
      {Qt::LeftButton, {40, 25}, {10, 20}, {"new area", {"40", "25", "0", "0", "0"}}},
      {Qt::LeftButton, {0, 5}, {300, 6}, {"new area", {"0", "5", "255", "1", "0"}}},
      {Qt::LeftButton, {200, 5}, {300, 6}, {"new area", {"200", "5", "100", "1", "0"}}},
      {Qt::RightButton, {1, 2}, {3, 4}, {"new area", {"1", "2", "2", "2", "0"}}},
      {Qt::MiddleButton, {1, 2}, {3, 4}, {"new area", {"1", "2", "2", "2", "0"}}},
  };
  for (const auto& c : cases) {
    // A new window for each case, so that exactly one row is expected.
    editor_fixture f;
    drag(*f.window, c.button, c.from, c.to);
    ASSERT_EQ(f.window->table().count(), 1);
    EXPECT_EQ(last_row(*f.window), c.added) << c.from.x() << "," << c.from.y() << " -> " << c.to.x();
    EXPECT_TRUE(f.errors().empty());
  }
}

TEST(editor_map, pointer_labels_follow_the_pointer) {
  editor_fixture f;
  QWidget* box = reinterpret_cast<QWidget*>(f.window->PaintBox1);
  QTest::mouseMove(box, {17, 33});
  // The point lies outside the box on both axes, with a button held. The labels are to show it as
  // it is, without limiting it to the picture.
  QMouseEvent move(QEvent::MouseMove, QPoint(-4, 300), box->mapToGlobal(QPoint(-4, 300)), Qt::NoButton,
                   Qt::LeftButton, {});
  QApplication::sendEvent(box, &move);
  EXPECT_EQ(f.window->Label_x->text(), "x : -4");
  EXPECT_EQ(f.window->Label_y->text(), "y : 300");
}

TEST(editor_map, outlines_in_area_and_selection_colours) {
  editor_fixture f;
  TEditor& w = *f.window;
  w.document().set_field_text(field::left, "10");
  w.document().set_field_text(field::top, "20");
  w.document().set_field_text(field::width, "30");
  w.document().set_field_text(field::height, "5");
  w.Glyxbtn_addClick();
  // The other fields keep their text after an add, so the second area differs from the first in
  // its left edge alone.
  w.document().set_field_text(field::left, "100");
  w.Glyxbtn_addClick();
  w.document().select_row(1);
  const QImage shot = w.grab(QRect(w.PaintBox1->mapTo(&w, QPoint(0, 0)), QSize(256, 256))).toImage();
  // The outline lies inside the area: from 10 and 30 wide, its last column is 39, and from 20 and
  // 5 high, its last row is 24. Column 40 is already outside.
  EXPECT_EQ(QColor(shot.pixel(10, 20)), QColor(0, 255, 0));
  EXPECT_EQ(QColor(shot.pixel(39, 24)), QColor(0, 255, 0));
  EXPECT_EQ(QColor(shot.pixel(100, 20)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shot.pixel(129, 24)), QColor(255, 0, 0));
  EXPECT_NE(QColor(shot.pixel(40, 20)), QColor(0, 255, 0));

  f.dialogs.colours.push_back(QColor(0, 0, 255));
  w.Panel1Click();
  EXPECT_EQ(f.dialogs.colour_presets.back(), QColor(0, 255, 0));
  // Cancelling the second dialog must leave the selection colour as it was.
  f.dialogs.colours.push_back(std::nullopt);
  w.Panel_selcolorClick();
  EXPECT_EQ(w.area_colour(), QColor(0, 0, 255));
  EXPECT_EQ(w.selection_colour(), QColor(255, 0, 0));
  const QImage after = w.grab(QRect(w.PaintBox1->mapTo(&w, QPoint(0, 0)), QSize(256, 256))).toImage();
  EXPECT_EQ(QColor(after.pixel(10, 20)), QColor(0, 0, 255));
}

TEST(editor_map, outline_colours_stay_under_a_dark_style_sheet) {
  editor_fixture f;
  TEditor& w = *f.window;
  // The style sheet applies to the whole application, so it is taken off again right after the
  // grab, before any check, and later tests do not inherit it.
  qApp->setStyleSheet(QStringLiteral("QWidget { background: #202020; color: #404040; }"));
  w.document().set_field_text(field::left, "10");
  w.document().set_field_text(field::top, "20");
  w.document().set_field_text(field::width, "30");
  w.document().set_field_text(field::height, "5");
  w.Glyxbtn_addClick();
  w.document().set_field_text(field::left, "100");
  w.Glyxbtn_addClick();
  w.document().select_row(1);
  const QImage shot = w.grab(QRect(w.PaintBox1->mapTo(&w, QPoint(0, 0)), QSize(256, 256))).toImage();
  qApp->setStyleSheet(QString());
  EXPECT_EQ(w.area_colour(), QColor(0, 255, 0));
  EXPECT_EQ(w.selection_colour(), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shot.pixel(10, 20)), QColor(0, 255, 0));
  EXPECT_EQ(QColor(shot.pixel(100, 20)), QColor(255, 0, 0));
}

TEST(editor_map, open_reads_the_base_table_as_the_picture) {
  editor_fixture f;
  testing::map_builder m;
  // The colour is held as 0x00RRGGBB and the top byte has no effect: 0xFF302010 shows as 30, 20,
  // 10. The table runs row by row, so index 256 * 3 + 2 is column 2 of row 3.
  m.base_table[0] = 0xFF302010;
  m.base_table[256 * 3 + 2] = 0x00ABCDEF;
  f.window->open_map(f.dir.write("m.cmp", m.build()));
  const QImage& picture = f.window->Image1->picture();
  ASSERT_EQ(picture.size(), QSize(256, 256));
  EXPECT_EQ(QColor(picture.pixel(0, 0)), QColor(0x30, 0x20, 0x10));
  EXPECT_EQ(QColor(picture.pixel(2, 3)), QColor(0xAB, 0xCD, 0xEF));
  EXPECT_TRUE(f.errors().empty());
}

}  // namespace
}  // namespace navareo
