// The map window's list of problems: what it shows, how it follows the rows,
// what choosing a finding does, and the dock it lives in.
#include "app/problems_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QTest>

#include "app/editor_fixture.h"
#include "app/map_canvas.h"
#include "app/map_window.h"
#include "map_builder.h"

namespace navareo {
namespace {

using testing::editor_fixture;
using testing::map_builder;

// An uncovered map, a hidden area, and fxt 1 with two names.
map_builder troubled() {
  // Big covers 100 x 100 blocks, East bank 50 x 50 and Inner none of its own, so 65536 - 10000 -
  // 2500 = 53036 of the 256 x 256 blocks are in no area. Inner lies inside Big and comes later, so
  // it wins no block, and it shares fxt 1 with Big under another name.
  map_builder m;
  m.records = {{0, 0, 100, 100, 1, "Big"}, {10, 10, 20, 20, 1, "Inner"}, {150, 150, 50, 50, 12, "East bank"}};
  return m;
}

struct problems_fixture : editor_fixture {
  std::string path;
  map_window* map = nullptr;
  problems_view* view = nullptr;

  problems_fixture() {
    path = dir.write("town.cmp", troubled().build());
    window->open_map(path);
    window->show_map_window();
    map = dynamic_cast<map_window*>(window->map_view());
    view = map->problems();
    QApplication::processEvents();
  }
  map_document& doc() { return window->document(); }
  QStringList lines() const {
    QStringList out;
    for (int i = 0; i < view->list()->model()->rowCount(); ++i)
      out << view->list()->model()->index(i, 0).data().toString();
    return out;
  }
  QString counts() const {
    // A hidden label counts as an empty text, so the tests can tell a closed dock from an open one
    // that says there are no problems.
    return map->problems_label()->isVisible() ? map->problems_label()->text() : QString();
  }
  void click_line(int line) {
    QListView* list = view->list();
    const QRect r = list->visualRect(list->model()->index(line, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QApplication::processEvents();
  }
  // Whether blocks x1 <= x < x2, y1 <= y < y2 are all in the map's view.
  bool in_view(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) const {
    // The end of a range is one past the last block: Inner, 20 wide from 10, is asked for as 10 to
    // 30.
    const block_range seen = visible_blocks(map->canvas()->view());
    return seen.x1 <= x1 && seen.y1 <= y1 && x2 <= seen.x2 && y2 <= seen.y2;
  }
};

const QStringList troubled_lines{
    QStringLiteral("warning: 53036 blocks are in no area, the first at x 100, y 0"),
    QStringLiteral("warning: 1 area wins no block: earlier areas cover all of it (row 2)"),
    QStringLiteral("error: fxt 1 has 2 names: \"Big\", \"Inner\" (rows 1, 2)")};

TEST(problems_view, lists_the_findings_as_check_prints_them_and_counts_them) {
  problems_fixture f;
  ASSERT_TRUE(f.view->isVisible());
  EXPECT_EQ(f.view->windowTitle(), QStringLiteral("Problems"));
  EXPECT_EQ(f.lines(), troubled_lines);
  EXPECT_EQ(f.counts(), QStringLiteral("1 error, 2 warnings"));
  // The icon tells an error from a warning as well as the word.
  const auto icon = [&](int line) {
    // QIcon has no == of its own, so the icons are drawn at 16 pixels and compared as images.
    return f.view->list()
        ->model()
        ->index(line, 0)
        .data(Qt::DecorationRole)
        .value<QIcon>()
        .pixmap(16)
        .toImage();
  };
  EXPECT_EQ(icon(0), icon(1));
  EXPECT_NE(icon(0), icon(2));
}

TEST(problems_view, follows_edits_undo_and_open_and_keeps_its_current_line) {
  problems_fixture f;
  const int selected = f.doc().table().selected();
  f.view->list()->setCurrentIndex(f.view->list()->model()->index(2, 0));
  // Inner moved out from under Big: it is hidden no more, the conflict stays
  // and stays current though it moved up a line.
  f.doc().set_row_values(1, {120, 10, 20, 20});
  QApplication::processEvents();
  EXPECT_EQ(f.lines(),
            (QStringList{QStringLiteral("warning: 52636 blocks are in no area, the first at x 100, y 0"),
                         QStringLiteral("error: fxt 1 has 2 names: \"Big\", \"Inner\" (rows 1, 2)")}));
  // The current line is kept by its finding and not by its number; the undo below brings it back
  // to 2.
  EXPECT_EQ(f.view->list()->currentIndex().row(), 1);
  EXPECT_EQ(f.counts(), QStringLiteral("1 error, 1 warning"));
  EXPECT_EQ(f.doc().table().selected(), selected) << "the list never selects on its own";

  ASSERT_TRUE(f.doc().undo());
  QApplication::processEvents();
  EXPECT_EQ(f.lines(), troubled_lines);
  EXPECT_EQ(f.view->list()->currentIndex().row(), 2);

  map_builder clean;
  // A width or height goes up to 255, so one area cannot cover the map. The big square is joined
  // by a column, a row and a corner block: 65025 + 255 + 255 + 1 = 65536. One fxt with one name
  // leaves no conflict either.
  clean.records = {{0, 0, 255, 255, 1, "Town"},
                   {255, 0, 1, 255, 1, "Town"},
                   {0, 255, 255, 1, 1, "Town"},
                   {255, 255, 1, 1, 1, "Town"}};
  f.window->open_map(f.dir.write("clean.cmp", clean.build()));
  QApplication::processEvents();
  EXPECT_TRUE(f.lines().isEmpty());
  EXPECT_EQ(f.counts(), QStringLiteral("no problems"));
}

TEST(problems_view, a_click_selects_the_rows_of_a_finding_and_frames_them) {
  problems_fixture f;
  map_canvas* canvas = f.map->canvas();
  canvas->set_zoom(16);
  // Moves the view to the far corner, so that the click has to bring Big back; the check after it
  // makes sure Big was out of sight.
  canvas->show_area({240, 240, 1, 1}, false);
  ASSERT_FALSE(f.in_view(0, 0, 100, 100));
  f.click_line(2);
  // Both rows of the conflict are selected, and the first of them is the table's own selected row.
  EXPECT_EQ(f.doc().selected_rows(), (std::vector<int>{0, 1}));
  EXPECT_EQ(f.doc().table().selected(), 0);
  EXPECT_TRUE(f.in_view(0, 0, 100, 100)) << "the box around Big and Inner";

  // Another row is selected and the view moved away again, so that what is found after the click
  // comes from the click.
  f.doc().select_row_and_load_fields(2);
  canvas->set_zoom(16);
  canvas->show_area({240, 240, 1, 1}, false);
  QApplication::processEvents();
  f.click_line(1);
  EXPECT_EQ(f.doc().selected_rows(), std::vector<int>{1});
  EXPECT_TRUE(f.in_view(10, 10, 30, 30));

  // No rows: the first block in no area, with the blocks in no area shown.
  canvas->show_area({240, 240, 1, 1}, false);
  ASSERT_FALSE(canvas->coverage_shown());
  f.click_line(0);
  EXPECT_EQ(f.doc().selected_rows(), std::vector<int>{1}) << "the selection stays";
  EXPECT_TRUE(f.in_view(100, 0, 101, 1));
  EXPECT_TRUE(canvas->coverage_shown());
}

TEST(problems_view, is_a_dock_that_costs_nothing_while_closed) {
  problems_fixture f;
  const QDockWidget::DockWidgetFeatures wanted =
      QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;
  EXPECT_EQ(f.view->features() & wanted, wanted);
  auto* docks = qobject_cast<QMainWindow*>(f.view->parentWidget());
  ASSERT_NE(docks, nullptr);
  EXPECT_EQ(docks->dockWidgetArea(f.view), Qt::BottomDockWidgetArea);

  QAction* toggle = nullptr;
  for (QAction* a : f.map->findChildren<QAction*>())
    if (a->text().remove('&') == QStringLiteral("Problems")) toggle = a;
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(toggle->isChecked());
  EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
  toggle->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(f.view->isVisible());
  EXPECT_TRUE(f.counts().isEmpty());
  f.doc().set_row_values(1, {120, 10, 20, 20});
  QApplication::processEvents();
  // The list held three findings before it was closed: they are dropped, and the edit starts no
  // new pass.
  EXPECT_TRUE(f.view->problems().findings().empty()) << "nothing worked out while closed";

  // Shown again, floating this time: it catches up.
  f.view->setFloating(true);
  toggle->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(f.view->isVisible());
  // The edit made while the dock was closed counts too: with Inner moved out from under Big, two
  // lines are left of three.
  EXPECT_EQ(f.lines().size(), 2);
  EXPECT_EQ(f.counts(), QStringLiteral("1 error, 1 warning"));
  f.view->setFloating(false);
  docks->addDockWidget(Qt::LeftDockWidgetArea, f.view);
  EXPECT_EQ(docks->dockWidgetArea(f.view), Qt::LeftDockWidgetArea);
}

// On a large map a pass over every row costs more than a frame: the list
// waits for the edits to pause, then catches up.
TEST(problems_view, on_a_large_map_follows_edits_once_they_pause) {
  map_builder big = troubled();
  // Stops one row above the limit. The added areas lie under Big and share its fxt and name, so
  // they raise the number of hidden areas but add no line and leave the uncovered blocks as they
  // were.
  while (static_cast<int>(big.records.size()) <= problems_view::rows_followed_at_once)
    big.records.push_back({20, 20, 5, 5, 1, "Big"});  // hidden under Big
  editor_fixture f;
  f.window->open_map(f.dir.write("big.cmp", big.build()));
  f.window->show_map_window();
  auto* map = dynamic_cast<map_window*>(f.window->map_view());
  ASSERT_NE(map, nullptr);
  problems_view* view = map->problems();
  const auto first_line = [view] { return view->list()->model()->index(0, 0).data().toString(); };
  // The first pass is waited for as well; qWaitFor runs the event loop until the three lines are
  // there or ten seconds are over.
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->list()->model()->rowCount() == 3; }, 10000));
  const QString before = first_line();
  EXPECT_EQ(before, QStringLiteral("warning: 53036 blocks are in no area, the first at x 100, y 0"));

  // Big grows by ten rows of 100 blocks: 53036 - 1000 = 52036. No events are run before the next
  // check, so it sees the state right after the edit.
  f.window->document().set_row_values(0, {0, 0, 100, 110});
  EXPECT_TRUE(view->waiting_for_pause()) << "no pass over all rows right after the edit";
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return first_line() ==
               QStringLiteral("warning: 52036 blocks are in no area, the first at x 100, y 0");
      },
      10000));
}

}  // namespace
}  // namespace navareo
