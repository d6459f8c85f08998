/*
 * Pins down how the window looks when it starts: its fixed size, the place and parent of its
 * controls, first texts, Tab order and rendering on scaled screens. Each test builds its own
 * fixture and reads widgets without opening a map, so the expected values are those of an empty
 * document. Widgets are reached through the window's members or by object name, which makes the
 * object names part of what is tested. The last test paints the window into images at several
 * scales and measures pixels there.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include "app/editor_fixture.h"
#include "controls/glyxbtn.h"
#include "controls/kpx_edit.h"
#include "mapview/device_pixels.h"
#include "mapview/traw_image.h"

namespace navareo {
namespace {

using testing::editor_fixture;

// Equal minimum and maximum sizes are what keep the window from being resized; the missing
// maximise button is a separate window flag and is checked on its own.
TEST(editor_layout, window_is_fixed_at_623_by_373_without_maximise) {
  editor_fixture f;
  TEditor& w = *f.window;
  EXPECT_EQ(w.windowTitle(), "Navareo");
  EXPECT_EQ(w.size(), QSize(623, 373));
  EXPECT_EQ(w.minimumSize(), QSize(623, 373));
  EXPECT_EQ(w.maximumSize(), QSize(623, 373));
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(w.font().pixelSize(), 11);
}

TEST(editor_layout, every_control_in_its_place) {
  editor_fixture f;
  // The geometry is relative to the named parent, not to the window, so moving a panel changes its
  // own row here and leaves those of its children alone.
  struct place {
    const char* name;
    const char* parent;
    QRect geometry;
  };
  // Neighbours share edges without gaps, so changing one width means moving what follows. In the
  // field row name_ starts at 4 and is 70 wide, left_ starts at 74, top_ at 104, and so on up to
  // Panel3, which ends at 313 + 282 = 595.
  const place places[] = {
      {"Glyxbtn_load", "Editor", {8, 8, 83, 27}},
      {"Glyxbtn_save", "Editor", {99, 8, 83, 27}},
      {"Panel", "Editor", {191, 8, 425, 27}},
      {"Label1", "Panel", {1, 1, 423, 25}},
      {"Glyxbtn2", "Editor", {447, 38, 48, 23}},
      {"PageControl", "Editor", {8, 45, 607, 320}},
      {"editor", "navigation_data", {0, 0, 599, 26}},
      {"name_", "editor", {4, 4, 70, 18}},
      {"left_", "editor", {74, 4, 30, 18}},
      {"top_", "editor", {104, 4, 30, 18}},
      {"w_", "editor", {134, 4, 49, 18}},
      {"no_w_", "editor", {183, 4, 50, 18}},
      {"fxt_", "editor", {233, 4, 45, 18}},
      {"Glyxbtn_add", "editor", {278, 4, 25, 18}},
      {"Shape1", "editor", {303, 4, 10, 18}},
      {"Panel3", "editor", {313, 4, 282, 18}},
      {"Panel_editor", "navigation_data", {0, 26, 286, 265}},
      {"Panel_toolbar", "Panel_editor", {0, 0, 286, 21}},
      {"up", "Panel_toolbar", {0, 0, 59, 21}},
      {"down", "Panel_toolbar", {59, 0, 59, 21}},
      {"Glyxbtn1", "Panel_toolbar", {118, 0, 59, 21}},
      {"ListView1", "Panel_editor", {0, 21, 286, 244}},
      {"Panel1", "navigation_data", {286, 26, 313, 265}},
      {"Image1", "Panel1", {53, 5, 256, 256}},
      {"PaintBox1", "Panel1", {53, 5, 256, 256}},
      {"Panel_color", "Panel1", {5, 5, 46, 17}},
      {"Panel_selcolor", "Panel1", {5, 25, 46, 17}},
      {"Glyxbtn_bitmap", "Panel1", {5, 48, 46, 17}},
      {"Glyxbtn3", "Panel1", {5, 66, 46, 18}},
      {"Label_x", "Panel1", {6, 87, 46, 14}},
      {"Label_y", "Panel1", {6, 105, 46, 14}},
      {"list", "fileinfo", {0, 0, 599, 291}},
  };
  for (const auto& p : places) {
    // The search goes through all descendants, so a control is found however deep it sits. The
    // parent is then checked by name, since equal coordinates under another parent would be
    // another place on screen.
    auto* widget = f.window->findChild<QWidget*>(QString::fromLatin1(p.name));
    ASSERT_NE(widget, nullptr) << p.name;
    EXPECT_EQ(widget->geometry(), p.geometry) << p.name;
    ASSERT_NE(widget->parentWidget(), nullptr) << p.name;
    EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(p.parent)) << p.name;
  }
  // Pages behind the current tab must have the full page size too, not just the one on show.
  for (const char* sheet : {"navigation_data", "fileinfo", "About", "f1_tab"})
    EXPECT_EQ(f.window->findChild<QWidget*>(sheet)->size(), QSize(599, 291)) << sheet;
}

TEST(editor_layout, initial_texts_tabs_and_hidden_test_button) {
  editor_fixture f;
  TEditor& w = *f.window;
  EXPECT_EQ(w.Label1->text(), "file : \"none\" zones : 0");
  EXPECT_EQ(w.Label_x->text(), "x : 255");
  EXPECT_EQ(w.Label_y->text(), "y : 255");
  const std::pair<TKPX_edit*, const char*> fields[] = {{w.name_, "new area"}, {w.left_, "0"}, {w.top_, "0"},
                                                       {w.w_, "0"},           {w.no_w_, "0"}, {w.fxt_, "0"}};
  for (auto [edit, text] : fields) EXPECT_EQ(edit->text(), text) << edit->objectName().toStdString();
  // The tool tips settle what the fields hold: w_ is the width and no_w_ the height.
  const std::pair<TKPX_edit*, const char*> hints[] = {{w.name_, "name"},   {w.left_, "left"},
                                                      {w.top_, "top"},     {w.w_, "width"},
                                                      {w.no_w_, "height"}, {w.fxt_, "fxt entry"}};
  for (auto [edit, hint] : hints) EXPECT_EQ(edit->toolTip(), hint);
  EXPECT_EQ(w.name_->maxLength(), 30);
  EXPECT_EQ(w.no_w_->maxLength(), 3);
  ASSERT_EQ(w.PageControl_tabs->count(), 4);
  const char* captions[] = {"Navigation data", "file info", "About", "help !"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w.PageControl_tabs->tabText(i), captions[i]);
  EXPECT_EQ(w.PageControl_tabs->currentIndex(), 0);
  // The button exists and has a caption, yet stays hidden when the window is shown.
  EXPECT_FALSE(w.Glyxbtn2->isVisible());
  EXPECT_EQ(w.Glyxbtn2->Caption(), "test");
  EXPECT_EQ(w.table().count(), 0);
  // The widths add up to 278, which fits inside the 286 pixels of the table.
  const char* columns[] = {"name", "left", "top", "width", "height", "fxt"};
  const int widths[] = {88, 30, 30, 50, 50, 30};
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(w.ListView1->model()->headerData(c, Qt::Horizontal).toString(), columns[c]);
    EXPECT_EQ(w.ListView1->columnWidth(c), widths[c]);
  }
  EXPECT_FALSE(w.ListView1->horizontalHeader()->sectionsClickable());
  EXPECT_EQ(w.Panel3->text(), "map");
}

TEST(editor_layout, keyboard_order) {
  editor_fixture f;
  TEditor& w = *f.window;
  // Follows the focus chain the way Tab does: visible widgets that take Tab focus.
  auto next = [&](QWidget* from) {
    // Coming back to the starting widget ends the walk, so a chain with no other stop returns that
    // widget instead of looping for ever.
    QWidget* n = from->nextInFocusChain();
    // isVisibleTo takes the state of the parents up to the window into account, so fields on a tab
    // page that is not showing are passed over.
    while (n != from && (!(n->focusPolicy() & Qt::TabFocus) || !n->isVisibleTo(&w) || !n->isEnabled()))
      n = n->nextInFocusChain();
    return n;
  };
  // The order is not the one seen on screen: after the save button it enters the fields at the
  // height and goes back through width, top and left to the name.
  const std::vector<QWidget*> expected = {w.Glyxbtn_load,
                                          w.PageControl_tabs,
                                          w.Glyxbtn_save,
                                          w.no_w_,
                                          w.w_,
                                          w.top_,
                                          w.left_,
                                          w.name_,
                                          w.fxt_,
                                          w.Glyxbtn_add,
                                          w.Glyxbtn_bitmap,
                                          w.Glyxbtn3,
                                          w.up,
                                          w.down,
                                          w.Glyxbtn1,
                                          w.ListView1};
  QWidget* at = expected.front();
  for (std::size_t i = 1; i < expected.size(); ++i) {
    at = next(at);
    EXPECT_EQ(at, expected[i]) << "step " << i << ": " << at->objectName().toStdString();
    // Goes on from the expected widget rather than the one reached, so one misplaced stop does not
    // make all later steps fail as well.
    at = expected[i];
  }
}

}  // namespace
}  // namespace navareo

namespace navareo {
namespace {

// The whole window as a desktop scaled to 150 % and 200 % shows it: every
// glyph button's black ring is the same number of device pixels wide on all
// four sides wherever the button stands, and the map column shows its
// picture block for block. At 100 % the rendering is the window's own.
TEST(editor_layout, scaled_window_keeps_one_line_width_everywhere) {
  editor_fixture f;
  QWidget& w = *f.window;
  // Both images are brought to the same format, as the comparison is about pixels and not about
  // how they are stored.
  const QImage plain = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  QImage one(w.size(), QImage::Format_RGB32);
  w.render(&one);
  EXPECT_EQ(one, plain);

  const QRgb black = qRgb(0, 0, 0);
  // Counts pixels of colour c from p along step and stops at the first other colour or at the edge
  // of the image. A start pixel of another colour gives 0, so a ring that is shifted inwards fails
  // as well.
  const auto run = [](const QImage& img, QPoint p, QPoint step, QRgb c) {
    int n = 0;
    for (; img.valid(p) && img.pixel(p) == c; p += step) ++n;
    return n;
  };
  for (const qreal ratio : {1.5, 2.0}) {
    SCOPED_TRACE(ratio);
    // Half pixels are rounded: at 1.5 the window's 623 by 373 becomes 934.5 by 559.5, and the
    // image 935 by 560.
    QImage img((QSizeF(w.size()) * ratio).toSize(), QImage::Format_RGB32);
    // While the ratio is set, the painter works in window coordinates and scales them to device
    // pixels. It goes back to 1 once painting is done, and the checks below count device pixels.
    img.setDevicePixelRatio(ratio);
    w.render(&img);
    img.setDevicePixelRatio(1);
    const int t = device_line_width(ratio);
    for (TGlyxbtn* b : w.findChildren<TGlyxbtn*>()) {
      // Hidden buttons are not painted, and flat ones are left out of the ring check.
      if (!b->isVisible() || b->flat()) continue;
      SCOPED_TRACE(b->objectName().toStdString());
      const QPoint at = b->mapTo(&w, QPoint(0, 0));
      const QPoint o(qRound(at.x() * ratio), qRound(at.y() * ratio));
      // The far edge is rounded from its own position, not from the rounded start plus a scaled
      // width. A button at x 99 and 83 wide at ratio 1.5 starts at 148.5, rounded to 149, and ends
      // before 273, so its last column is 272. Scaling the width alone would give 125 columns
      // instead of 124.
      const QPoint e(qRound((at.x() + b->width()) * ratio) - 1, qRound((at.y() + b->height()) * ratio) - 1);
      const int my = (o.y() + e.y()) / 2, mx = (o.x() + e.x()) / 2;
      // Each run starts on an outermost pixel at the middle of a side and goes inwards, clear of
      // the corners, where the other two sides would lengthen the count.
      EXPECT_EQ(run(img, {o.x(), my}, {1, 0}, black), t);
      EXPECT_EQ(run(img, {e.x(), my}, {-1, 0}, black), t);
      EXPECT_EQ(run(img, {mx, o.y()}, {0, 1}, black), t);
      EXPECT_EQ(run(img, {mx, e.y()}, {0, -1}, black), t);
    }
    // The built-in picture, block for block, where no outline lies (no map is open).
    const QImage& picture = f.window->Image1->picture();
    const QPoint map = f.window->Image1->mapTo(&w, QPoint(0, 0));
    const QPoint o(qRound(map.x() * ratio), qRound(map.y() * ratio));
    // Steps of 5 sample the picture instead of comparing it whole. The casts drop the fraction, so
    // device pixels that fall in the same picture pixel must have the same colour.
    for (int c = 0; c < device_edge(256, ratio); c += 5)
      for (int r = 0; r < device_edge(256, ratio); r += 5)
        ASSERT_EQ(img.pixel(o + QPoint(c, r)), picture.pixel(static_cast<int>(logical_of_device(c, ratio)),
                                                             static_cast<int>(logical_of_device(r, ratio))))
            << c << "," << r;
  }
}

}  // namespace
}  // namespace navareo
