// Several areas selected at once in the map window: Ctrl+click, a Shift+drag
// band, Ctrl+A, the area list; moving, nudging, deleting and editing them as
// one step, while the main window's table shows the first of them only.
#include <gtest/gtest.h>

#include <QAction>
#include <QListView>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <numeric>
#include <string>
#include <vector>

#include "app/area_list_model.h"
#include "app/area_panel.h"
#include "app/editor_fixture.h"
#include "app/map_canvas.h"
#include "app/map_window.h"
#include "map_builder.h"

namespace navareo {
namespace {

using testing::editor_fixture;
using testing::map_builder;

// Records are left, top, width, height, fxt and name. The layout serves the cases below: Inner
// lies inside Big, Small lies outside it with the same fxt as East, and Corner touches the top
// edge, so a group with Corner in it cannot go up.
map_builder five_areas() {
  map_builder m;
  m.records = {{0, 0, 100, 100, 1, "Big"},
               {10, 10, 20, 20, 2, "Inner"},
               {150, 150, 50, 50, 3, "East"},
               {200, 0, 40, 40, 4, "Corner"},
               {120, 10, 10, 10, 3, "Small"}};
  return m;
}

// The editor fixture with a map open in both windows, plus helpers that act on the canvas's
// viewport and read the selection back from the document, the area list and the main table, so
// that a test can compare all three.
struct selection_fixture : editor_fixture {
  std::string path;
  map_window* map = nullptr;
  map_canvas* canvas = nullptr;
  QWidget* viewport = nullptr;

  // The map is opened before the map window is shown, and pending events run before the zoom is
  // set, so that the viewport has its size by then. Helpers work out points with the zoom in force
  // when they are called.
  explicit selection_fixture(const map_builder& m = five_areas()) {
    path = dir.write("m.cmp", m.build());
    window->open_map(path);
    window->show_map_window();
    map = dynamic_cast<map_window*>(window->map_view());
    canvas = map->canvas();
    viewport = canvas->viewport();
    QApplication::processEvents();
    canvas->set_zoom(2);  // the whole map in view
  }
  map_document& doc() { return window->document(); }
  const std::vector<int>& selected() { return doc().selected_rows(); }
  std::vector<std::string> values(int i) const { return window->table().row(i)->sub_items; }
  std::vector<std::string> names() const { return testing::names(*window); }
  QPoint at(int x, int y) const { return canvas->block_centre(x, y); }
  // Built by hand so that the left button counts as held during the move, which is what makes it a
  // drag: a move has no button of its own (NoButton), only the set of those held down. sendEvent
  // delivers it at once.
  void move(QPoint p, Qt::KeyboardModifiers mods = {}) {
    QMouseEvent e(QEvent::MouseMove, p, viewport->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, mods);
    QApplication::sendEvent(viewport, &e);
  }
  void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
    QTest::mousePress(viewport, Qt::LeftButton, mods, from);
    move((from + to) / 2, mods);
    move(to, mods);
    QTest::mouseRelease(viewport, Qt::LeftButton, mods, to);
    QApplication::processEvents();
  }
  void click(QPoint p, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(viewport, Qt::LeftButton, mods, p);
    QApplication::processEvents();
  }
  QAction* action(const QString& text) const {
    for (QAction* a : map->findChildren<QAction*>())
      if (a->text().remove('&') == text) return a;
    return nullptr;
  }
  // List rows are turned into table rows through the model, then sorted, since a selection model
  // promises no order for its indexes. The result can be compared directly with the document's
  // selected rows.
  std::vector<int> list_selection() const {
    std::vector<int> out;
    for (const QModelIndex& i : map->area_list()->selectionModel()->selectedIndexes())
      out.push_back(map->list_model()->table_row(i.row()));
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<int> main_table_selection() const {
    std::vector<int> out;
    for (const QModelIndex& i : window->findChild<QTableView*>()->selectionModel()->selectedRows())
      out.push_back(i.row());
    return out;
  }
};

TEST(map_window_selection, ctrl_click_toggles_and_every_view_follows) {
  selection_fixture f;
  f.click(f.at(160, 160));
  f.click(f.at(15, 15), Qt::ControlModifier);
  f.click(f.at(125, 15), Qt::ControlModifier);
  // The rows come in table order, not in the order clicked: East (row 2) was clicked first. At 15,
  // 15 both Big and Inner lie under the pointer, and the toggle takes Big, the earlier row.
  EXPECT_EQ(f.selected(), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(f.list_selection(), (std::vector<int>{0, 2, 4})) << "the area list shows the same selection";
  EXPECT_EQ(f.main_table_selection(), (std::vector<int>{0})) << "the main window shows the first only";
  EXPECT_EQ(f.window->fields().text(field::name), "Big");
  EXPECT_EQ(f.names().size(), 5u) << "a Ctrl+click draws nothing";
  f.click(f.at(15, 15), Qt::ControlModifier);
  EXPECT_EQ(f.selected(), (std::vector<int>{2, 4}));
  EXPECT_EQ(f.main_table_selection(), (std::vector<int>{2}));
  // A Ctrl+drag still draws, and the new area alone is selected.
  f.drag(f.at(110, 110), f.at(119, 114), Qt::ControlModifier);
  ASSERT_EQ(f.names().size(), 6u);
  EXPECT_EQ(f.selected(), (std::vector<int>{5}));
  ASSERT_TRUE(f.doc().undo());
  EXPECT_EQ(f.selected(), (std::vector<int>{2, 4})) << "undo brings the whole selection back";
  // Escape clears; a plain click selects one area again.
  QTest::keyClick(f.canvas, Qt::Key_Escape);
  EXPECT_TRUE(f.selected().empty());
  f.click(f.at(220, 20));
  EXPECT_EQ(f.selected(), (std::vector<int>{3}));
  QApplication::processEvents();
  EXPECT_EQ(f.list_selection(), (std::vector<int>{3}));
}

TEST(map_window_selection, the_area_list_selects_several_with_ctrl_and_shift) {
  selection_fixture f;
  QListView* list = f.map->area_list();
  const auto row_at = [&](int i) { return list->visualRect(f.map->list_model()->index(i)).center(); };
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row_at(1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, row_at(3));
  QApplication::processEvents();
  EXPECT_EQ(f.selected(), (std::vector<int>{1, 2, 3}));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, row_at(2));
  QApplication::processEvents();
  EXPECT_EQ(f.selected(), (std::vector<int>{1, 3}));
  EXPECT_EQ(f.main_table_selection(), (std::vector<int>{1}));
  // A click in the main window's table leaves that row alone selected.
  f.doc().select_row_and_load_fields(4);
  QApplication::processEvents();
  EXPECT_EQ(f.list_selection(), (std::vector<int>{4}));
}

TEST(map_window_selection, a_group_moves_as_one_step_and_stops_at_the_edge_keeping_its_shape) {
  selection_fixture f;
  f.doc().select_rows({2, 3});
  QApplication::processEvents();
  // Dragged by 30 blocks right and 5 down, by a point of "East".
  f.drag(f.at(160, 160), f.at(190, 165));
  EXPECT_EQ(f.values(2), (std::vector<std::string>{"180", "155", "50", "50", "3"}));
  EXPECT_EQ(f.values(3), (std::vector<std::string>{"230", "5", "40", "40", "4"}));
  // Further right than "Corner" can go: the group stops together.
  f.drag(f.at(190, 170), f.at(250, 170));
  // The drag asks for 60 blocks, but Corner's left edge can go only from 230 to 255. Both areas
  // get the same 25, so East ends at 180 + 25 = 205 and not at 240.
  EXPECT_EQ(f.values(2), (std::vector<std::string>{"205", "155", "50", "50", "3"}));
  EXPECT_EQ(f.values(3), (std::vector<std::string>{"255", "5", "40", "40", "4"}));
  ASSERT_TRUE(f.doc().undo());
  ASSERT_TRUE(f.doc().undo());
  EXPECT_EQ(f.values(2)[0], "150");
  EXPECT_EQ(f.values(3)[0], "200");
  EXPECT_EQ(f.selected(), (std::vector<int>{2, 3}));
  // Escape in the middle of a group drag leaves every area where it was.
  QTest::mousePress(f.viewport, Qt::LeftButton, {}, f.at(160, 160));
  f.move(f.at(170, 170));
  QTest::keyClick(f.canvas, Qt::Key_Escape);
  QTest::mouseRelease(f.viewport, Qt::LeftButton, {}, f.at(170, 170));
  // The button is released after Escape, 10 blocks away from the press; that release must not
  // apply the move that was given up.
  EXPECT_EQ(f.values(2)[0], "150");
  EXPECT_EQ(f.selected(), (std::vector<int>{2, 3}));

  // Arrows: a run of nudges of the group is one step; "Corner"'s top stops
  // the group at 0 going up.
  for (int i = 0; i < 3; ++i) QTest::keyClick(f.canvas, Qt::Key_Right);
  // Corner's top is already 0, so this press moves neither area: East keeps its top of 150, while
  // the three presses before it took the left edges to 153 and 203.
  QTest::keyClick(f.canvas, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(f.values(2), (std::vector<std::string>{"153", "150", "50", "50", "3"}));
  EXPECT_EQ(f.values(3), (std::vector<std::string>{"203", "0", "40", "40", "4"}));
  ASSERT_TRUE(f.doc().undo());
  EXPECT_EQ(f.values(2), (std::vector<std::string>{"150", "150", "50", "50", "3"}));
  EXPECT_EQ(f.values(3), (std::vector<std::string>{"200", "0", "40", "40", "4"}));
  // Both drags were undone above and the cancelled one left no step, so a step still here could
  // only come from the nudges.
  EXPECT_FALSE(f.doc().history().can_undo()) << "the run of nudges was one step";
}

TEST(map_window_selection, a_band_selects_the_areas_inside_and_delete_takes_them_in_one_step) {
  selection_fixture f;
  // Big is selected first to show that the band replaces the selection: row 0 is not in the
  // result.
  f.click(f.at(15, 15));
  // From inside "Big" to past "Small": "Inner" and "Small" lie wholly inside,
  // "Big" does not.
  f.drag(f.at(5, 5), f.at(140, 40), Qt::ShiftModifier);
  // The band covers blocks 5 to 140 across and 5 to 40 down. Small, at 120 to 129 by 10 to 19,
  // fits in it; Big begins at 0, and East and Corner lie beyond it.
  EXPECT_EQ(f.selected(), (std::vector<int>{1, 4}));
  EXPECT_EQ(f.names().size(), 5u) << "a band draws nothing";
  f.action(QStringLiteral("Select all"))->trigger();
  EXPECT_EQ(f.selected(), (std::vector<int>{0, 1, 2, 3, 4}));
  f.doc().select_rows({0, 2, 3});
  QTest::keyClick(f.canvas, Qt::Key_Delete);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Inner", "Small"}));
  EXPECT_TRUE(f.selected().empty());
  EXPECT_EQ(f.window->state().area_count, 2);
  ASSERT_TRUE(f.doc().undo());
  // Undo puts each deleted row back at its old place, not at the end of the table, and selects the
  // same three.
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Big", "Inner", "East", "Corner", "Small"}));
  EXPECT_EQ(f.selected(), (std::vector<int>{0, 2, 3}));
  // Page Up with several selected moves the first of them, which stays alone selected.
  QTest::keyClick(f.canvas, Qt::Key_PageDown);
  // Page Down swaps Big with the row after it, so Big goes from row 0 to row 1 and the selection
  // follows it there, leaving East and Corner out.
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Inner", "Big", "East", "Corner", "Small"}));
  EXPECT_EQ(f.selected(), (std::vector<int>{1}));
}

// Rows deleted far apart from each other and put back by undo: the main
// window's table and the map window's list show exactly the table's rows.
TEST(map_window_selection, both_windows_show_the_rows_after_a_scattered_delete_and_its_undo) {
  // Areas of 5 by 5 at every sixth block do not overlap, and the last one starts at 234, within
  // the grid. Each has its own fxt and name, so a row shown in the wrong place gives itself away.
  map_builder m;
  for (int i = 0; i < 40; ++i) {
    const auto at = static_cast<std::uint8_t>(i * 6);
    m.records.push_back({at, at, 5, 5, static_cast<std::uint8_t>(i), "a" + std::to_string(i)});
  }
  selection_fixture f(m);
  auto* table_view = f.window->findChild<QTableView*>();
  const auto shown_in_table = [&] {
    std::vector<std::string> out;
    QAbstractItemModel* model = table_view->model();
    for (int i = 0; i < model->rowCount(); ++i)
      out.push_back(model->data(model->index(i, 0)).toString().toStdString() + " " +
                    model->data(model->index(i, 5)).toString().toStdString());
    return out;
  };
  // Lets pending events run first, so that the list has caught up, then checks that each row's
  // text holds the name at that row and returns the table row it stands for.
  const auto shown_in_list = [&] {
    QApplication::processEvents();
    std::vector<int> out;
    area_list_model* list = f.map->list_model();
    for (int i = 0; i < list->rowCount(); ++i) {
      const QString text = list->data(list->index(i), Qt::DisplayRole).toString();
      EXPECT_TRUE(text.contains(QString::fromStdString(f.names().at(static_cast<std::size_t>(i))))) << i;
      out.push_back(list->table_row(i));
    }
    return out;
  };
  const auto rows_of_table = [&] {
    std::vector<std::string> out;
    for (const auto& r : f.window->table().rows()) out.push_back(r.caption + " " + r.sub_items.at(4));
    return out;
  };
  const std::vector<std::string> all = rows_of_table();
  f.doc().select_rows({1, 5, 6, 20, 33});
  table_view->scrollTo(table_view->model()->index(12, 0), QAbstractItemView::PositionAtTop);
  ASSERT_EQ(table_view->rowAt(0), 12);
  QTest::keyClick(f.canvas, Qt::Key_Delete);
  ASSERT_EQ(f.names().size(), 35u);
  // With 1, 5 and 6 gone, the first five left are 0, 2, 3, 4 and 7, so a7 is at 4. All five
  // deleted rows come before a35, which moves up to 30.
  EXPECT_EQ(f.names()[1], "a2");
  EXPECT_EQ(f.names()[4], "a7");
  EXPECT_EQ(f.names()[30], "a35");
  EXPECT_EQ(shown_in_table(), rows_of_table());
  // Three deleted rows, 1, 5 and 6, lay above row 12, so the row at the top of the view is now row
  // 9.
  EXPECT_EQ(table_view->rowAt(0), 9) << "the rows in view stay in view";
  std::vector<int> every(35);
  std::iota(every.begin(), every.end(), 0);
  EXPECT_EQ(shown_in_list(), every);
  EXPECT_TRUE(f.main_table_selection().empty());
  EXPECT_TRUE(f.window->has_unsaved_changes());

  ASSERT_TRUE(f.doc().undo());
  EXPECT_EQ(rows_of_table(), all);
  EXPECT_EQ(shown_in_table(), all);
  every.resize(40);
  std::iota(every.begin(), every.end(), 0);
  EXPECT_EQ(shown_in_list(), every);
  EXPECT_EQ(f.selected(), (std::vector<int>{1, 5, 6, 20, 33}));
  EXPECT_EQ(f.main_table_selection(), (std::vector<int>{1}));
  EXPECT_EQ(f.list_selection(), (std::vector<int>{1, 5, 6, 20, 33}));
  EXPECT_FALSE(f.window->has_unsaved_changes());

  ASSERT_TRUE(f.doc().redo());
  EXPECT_EQ(shown_in_table(), rows_of_table());
  EXPECT_EQ(shown_in_list().size(), 35u);
  EXPECT_TRUE(f.main_table_selection().empty());
}

TEST(map_window_selection, the_panel_shows_shared_values_and_sets_all_in_one_step) {
  selection_fixture f;
  f.doc().select_rows({2, 4});
  QApplication::processEvents();
  area_panel* panel = f.map->panel();
  EXPECT_EQ(panel->edit(field::fxt)->text(), QStringLiteral("3")) << "both have fxt 3";
  EXPECT_EQ(panel->edit(field::name)->text(), QString()) << "their names differ";
  EXPECT_EQ(panel->edit(field::width)->text(), QString());
  // Fills a panel field as a user does: all text replaced, or deleted for a blank entry, then
  // Return to apply it.
  const auto type = [&](field fl, const QString& text) {
    panel_field* e = panel->edit(fl);
    e->setFocus();
    e->selectAll();
    if (text.isEmpty())
      e->del();
    else
      e->insert(text);
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
  };
  type(field::top, QStringLiteral("77"));
  EXPECT_EQ(f.values(2)[1], "77");
  EXPECT_EQ(f.values(4)[1], "77");
  EXPECT_EQ(panel->edit(field::top)->text(), QStringLiteral("77"));
  type(field::name, QString());  // blank: each keeps its own
  type(field::width, QString());
  EXPECT_EQ(f.names()[2], "East");
  EXPECT_EQ(f.values(4)[2], "10");
  type(field::name, QStringLiteral("Harbour"));
  EXPECT_EQ(f.names()[4], "Harbour");
  EXPECT_EQ(panel->edit(field::name)->text(), QStringLiteral("Harbour"));
  ASSERT_TRUE(f.doc().undo());
  EXPECT_EQ(f.names()[2], "East");
  EXPECT_EQ(f.names()[4], "Small") << "one step for both";
  // This undo already reaches the tops typed over first, so the two blank entries between them and
  // Harbour made no steps.
  ASSERT_TRUE(f.doc().undo());
  EXPECT_EQ(f.values(2)[1], "150");
  EXPECT_EQ(f.values(4)[1], "10");
}

}  // namespace
}  // namespace navareo
