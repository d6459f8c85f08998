/*
 * Drives the map window with mouse and key events and checks what comes of them in the document,
 * in the main window's table and fields, and in the picture on the canvas. The fixture opens a map
 * of four areas in both windows; its helpers turn blocks into viewport points at the current zoom,
 * so points are worked out after the zoom is set. A gesture goes from press through moves to
 * release, the canvas edits the shared document, and both windows follow it; pending events are
 * run before views that update later are read. The last test has no main window.
 */
#include "app/map_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <chrono>
#include <functional>

#include "app/editor_fixture.h"
#include "app/map_canvas.h"
#include "controls/kpx_edit.h"
#include "document/map_document.h"
#include "map_builder.h"
#include "mapview/overlay_box.h"
#include "support/recording_ui.h"

namespace navareo {
namespace {

using testing::editor_fixture;
using testing::map_builder;

// Row 1 lies wholly inside row 0 and wins no block.
map_builder four_areas() {
  // Each record is left, top, width, height, fxt and name. An area covers the blocks from left up
  // to left + width, the last not included: East has 150 to 199, so Corner, from 200, starts in
  // the column after it.
  map_builder m;
  m.records = {{0, 0, 100, 100, 1, "Big"},
               {10, 10, 20, 20, 2, "Inner"},
               {150, 150, 50, 50, 3, "East"},
               {200, 0, 40, 40, 4, "Corner"}};
  return m;
}

struct map_fixture : editor_fixture {
  std::string path;
  map_window* map = nullptr;
  map_canvas* canvas = nullptr;
  QWidget* viewport = nullptr;

  map_fixture() {
    path = dir.write("m.cmp", four_areas().build());
    window->open_map(path);
    window->show_map_window();
    map = dynamic_cast<map_window*>(window->map_view());
    canvas = map->canvas();
    viewport = canvas->viewport();
    QApplication::processEvents();
    canvas->set_zoom(2);  // the whole map in view
  }
  std::vector<std::string> row(int i) const { return window->table().row(i)->sub_items; }
  QPoint at(int x, int y) const { return canvas->block_centre(x, y); }
  void press(QPoint p, Qt::KeyboardModifiers mods = {}) {
    QTest::mousePress(viewport, Qt::LeftButton, mods, p);
  }
  void move(QPoint p) {
    // The left button is in the set of buttons held, so a move after a press counts as part of a
    // drag. The same move is also used with nothing pressed, just to put the pointer over a block.
    QMouseEvent e(QEvent::MouseMove, p, viewport->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &e);
  }
  void release(QPoint p, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseRelease(viewport, Qt::LeftButton, mods, p);
  }
  // The modifiers go with the press and the release only; the moves between carry none, so the
  // kind of drag must not depend on them.
  void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
    press(from, mods);
    move((from + to) / 2);
    move(to);
    release(to, mods);
  }
  void click(QPoint p, Qt::KeyboardModifiers mods = {}) {
    press(p, mods);
    release(p, mods);
  }
  // Tells what lies under the last pointer position, so a move has to come before it; it changes
  // too when an area moves away under a still pointer.
  QStringList hover() const { return map->pointer_row_texts(); }
};

TEST(map_window, opens_beside_the_unchanged_main_window) {
  map_fixture f;
  EXPECT_EQ(f.map->windowTitle(), QStringLiteral("m.cmp[*] \u2014 Navareo \u2014 map"));
  EXPECT_TRUE(f.map->isVisible());
  EXPECT_TRUE(f.map->isWindow());
  EXPECT_EQ(f.window->size(), QSize(623, 373));
  EXPECT_FALSE(f.window->PaintBox1->toolTip().isEmpty());
  EXPECT_EQ(f.map->zoom_label()->text(), QStringLiteral("zoom 2\u00d7"));
  // Blocks outside the four areas: 65536 - 100*100 - 50*50 - 40*40.
  EXPECT_EQ(f.window->document().analysis().cover.uncovered, 65536 - 10000 - 2500 - 1600);
  EXPECT_TRUE(f.map->coverage_label()->text().contains(QStringLiteral("(51436 blocks in no area)")));
  // Closing it leaves the main window as it was; Ctrl+M brings it back.
  f.map->close();
  EXPECT_TRUE(f.window->isVisible());
  f.window->show_map_window();
  EXPECT_TRUE(f.map->isVisible());
}

TEST(map_window, closing_the_main_window_closes_the_map_window_after_the_question) {
  map_fixture f;
  // The added area is an unsaved change, without which closing would have nothing to ask. Each
  // close then uses up one queued answer: cancel has to keep both windows open, discard closes
  // both.
  f.window->Glyxbtn_addClick();
  f.dialogs.unsaved_answers.push_back(window_dialogs::unsaved_answer::cancel);
  EXPECT_FALSE(f.window->close());
  EXPECT_TRUE(f.map->isVisible());
  f.dialogs.unsaved_answers.push_back(window_dialogs::unsaved_answer::discard);
  EXPECT_TRUE(f.window->close());
  EXPECT_FALSE(f.map->isVisible());
}

TEST(map_window, clicks_select_by_priority_and_alt_cycles) {
  map_fixture f;
  // This block is in both Big and Inner. Big is the earlier row, so a plain click takes it, and
  // Alt is the way to the area hidden below.
  const QPoint inner = f.at(15, 15);
  f.click(inner);
  EXPECT_EQ(f.window->table().selected(), 0) << "the first area under the pointer";
  EXPECT_EQ(f.window->fields().text(field::name), "Big") << "the fields load as a click on the row does";
  f.click(inner, Qt::AltModifier);
  EXPECT_EQ(f.window->table().selected(), 1);
  EXPECT_EQ(f.window->fields().text(field::name), "Inner");
  f.click(inner);
  EXPECT_EQ(f.window->table().selected(), 1) << "the selected area under the pointer stays selected";
  // A quick second click arrives as a double click; it cycles all the same.
  QTest::mouseDClick(f.viewport, Qt::LeftButton, Qt::AltModifier, inner);
  EXPECT_EQ(f.window->table().selected(), 0) << "cycling wraps round";
  // The hover list names the areas under the pointer, the first one marked.
  f.move(f.at(12, 12));
  EXPECT_EQ(f.hover(), (QStringList{QStringLiteral("row 1  Big (has priority)"),
                                    QStringLiteral("row 2  Inner (hidden)")}));
  f.move(f.at(120, 120));
  EXPECT_TRUE(f.hover().isEmpty());
  EXPECT_EQ(f.map->block_label()->text(), QStringLiteral("block 120, 120"));
  // No edit came from any of it.
  EXPECT_FALSE(f.window->has_unsaved_changes());
}

TEST(map_window, selecting_a_row_in_the_table_shows_it_here) {
  map_fixture f;
  f.window->document().select_row(3);
  QApplication::processEvents();
  const QImage shot = f.viewport->grab().toImage();
  // Corner's left edge (block column 200, its second pixel at 2x) is in the selection colour.
  EXPECT_EQ(shot.pixelColor(f.at(200, 5)), f.window->selection_colour());
  EXPECT_NE(shot.pixelColor(f.at(150, 170)), f.window->selection_colour());
}

// The map keeps what it drew and draws again only where areas changed: after
// each edit it must look as it looks drawn whole (a change of zoom and back
// draws it whole), dashed outlines and blocks in no area included.
TEST(map_window, the_map_after_each_edit_is_the_map_drawn_afresh) {
  map_fixture f;
  f.canvas->set_coverage_shown(true);
  f.viewport->grab();
  map_document& doc = f.window->document();
  struct edit {
    const char* what;
    std::function<void()> apply;
  };
  // The edits run one after another on the same document, so each picture starts from the one
  // before. The two undos take back Corner's move and then East's; the redo makes East's move
  // again.
  const edit edits[] = {
      {"Big moves off Inner, which shows",
       [&] {
         doc.set_row_values(0, rect_values{40, 40, 100, 100});
       }},
      {"East moves onto Corner",
       [&] {
         doc.set_row_values(2, rect_values{190, 10, 30, 30});
       }},
      {"Corner runs past the edge",
       [&] {
         doc.set_row_values(3, rect_values{230, 230, 40, 40});
       }},
      {"undo", [&] { doc.undo(); }},
      {"undo", [&] { doc.undo(); }},
      {"redo", [&] { doc.redo(); }},
  };
  for (const edit& e : edits) {
    SCOPED_TRACE(e.what);
    e.apply();
    QApplication::processEvents();
    // The kept picture has to be taken before the zoom changes, since those make the canvas draw
    // everything again and would hide a part left stale.
    const QImage kept = f.viewport->grab().toImage();
    f.canvas->set_zoom(4);
    f.canvas->set_zoom(2);
    const QImage fresh = f.viewport->grab().toImage();
    ASSERT_EQ(kept, fresh);
  }
}

TEST(map_window, outlines_and_names_keep_their_colours_under_a_dark_style_sheet) {
  map_fixture f;
  qApp->setStyleSheet(QStringLiteral("QWidget { background: #202020; color: #404040; }"));
  f.window->document().select_row(3);
  QApplication::processEvents();
  const QImage shot = f.viewport->grab().toImage();
  // The style sheet belongs to the whole application and would stay for later tests, so it is
  // taken off as soon as the picture is taken, before the checks.
  qApp->setStyleSheet(QString());
  EXPECT_EQ(shot.pixelColor(f.at(200, 5)), QColor(255, 0, 0)) << "the selected area";
  // East's top edge, in the first row of its blocks' pixels.
  EXPECT_EQ(shot.pixelColor(f.at(170, 150) - QPoint(0, 1)), QColor(0, 255, 0)) << "another area";
}

TEST(map_window, undo_here_undoes_the_documents_step_whatever_had_the_focus_in_the_main_window) {
  map_fixture f;
  f.click(f.at(160, 160));
  QTest::keyClick(f.canvas, Qt::Key_Right);
  ASSERT_EQ(f.row(2)[0], "151");
  // A field of the main window was its last focus, with an edit of its own.
  f.window->fxt_->setFocus();
  f.window->fxt_->selectAll();
  // The 7 is typed but not entered, so it stands in the field while the row still has 3. Undo on
  // the canvas must pass over the field's own text history and take back the nudge from 150 to
  // 151.
  QTest::keyClicks(f.window->fxt_, "7");
  ASSERT_EQ(f.window->fields().text(field::fxt), "7");
  QTest::keyClick(f.canvas, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(f.row(2)[0], "150") << "the document's last step";
  EXPECT_EQ(f.window->fields().text(field::left), "150") << "the fields follow the undone row";
  EXPECT_EQ(f.window->fields().text(field::fxt), "3");
  QTest::keyClick(f.canvas, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(f.row(2)[0], "151");
  // Enter in a field after an undo writes the row as it is, not the undone values.
  QTest::keyClick(f.canvas, Qt::Key_Z, Qt::ControlModifier);
  f.window->no_w_Keydown(key_enter);
  EXPECT_EQ(f.row(2), (std::vector<std::string>{"150", "150", "50", "50", "3"}));
  EXPECT_FALSE(f.window->has_unsaved_changes());
}

TEST(map_window, drags_move_and_resize_the_selected_area_in_one_edit) {
  map_fixture f;
  // Move East by dragging its inside.
  f.drag(f.at(170, 170), f.at(180, 165));
  EXPECT_EQ(f.window->table().selected(), 2);
  EXPECT_EQ(f.row(2), (std::vector<std::string>{"160", "145", "50", "50", "3"}));
  EXPECT_EQ(f.window->fields().text(field::left), "160");
  EXPECT_TRUE(f.window->has_unsaved_changes());
  // The whole drag is one step of the history.
  f.window->undo();
  EXPECT_EQ(f.row(2), (std::vector<std::string>{"150", "150", "50", "50", "3"}));
  EXPECT_FALSE(f.window->has_unsaved_changes());
  f.window->redo();
  EXPECT_EQ(f.row(2), (std::vector<std::string>{"160", "145", "50", "50", "3"}));
  // Resize Corner by its bottom-right grip: the edges move by the pointer's
  // movement in whole blocks (2 pixels a block here), wherever the grip was taken.
  f.click(f.at(220, 20));
  ASSERT_EQ(f.window->table().selected(), 3);
  // Corner's last block is 239, 39, and one pixel past its centre is the corner where its right
  // and bottom edges meet.
  const QPoint grip = f.canvas->block_centre(239, 39) + QPoint(1, 1);
  f.drag(grip, grip + QPoint(-4, 6));
  EXPECT_EQ(f.row(3), (std::vector<std::string>{"200", "0", "38", "43", "4"}));
  f.drag(grip + QPoint(-6, 4), grip + QPoint(15, 39));
  // This drag starts 2 pixels off the corner's new place. The pointer moves 21 pixels across and
  // 35 down, 10 and 17 whole blocks with the odd pixel dropped: 38 + 10 = 48 and 43 + 17 = 60.
  EXPECT_EQ(f.row(3), (std::vector<std::string>{"200", "0", "48", "60", "4"}));
  f.drag(f.canvas->block_centre(247, 30) + QPoint(1, 0), f.canvas->block_centre(249, 30) + QPoint(1, 0));
  EXPECT_EQ(f.row(3), (std::vector<std::string>{"200", "0", "50", "60", "4"}));
  // A move past the grid's edge stops at 255.
  f.drag(f.at(210, 10), f.at(255, 10));
  // The pointer goes from block 210 to 255, 45 blocks, and the left edge with it from 200 to 245.
  // The area is 50 wide, so it may reach past the grid.
  EXPECT_EQ(f.row(3)[0], "245");
  // A press and release in place changes nothing.
  const auto before = f.window->table().rows();
  f.click(f.at(210, 10));
  EXPECT_EQ(f.window->table().rows(), before);
}

TEST(map_window, arrow_keys_move_and_alt_arrows_resize) {
  struct key_case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    std::vector<std::string> after;
  };
  // East starts at 150, 150, 50, 50. A plain arrow goes 1 block and Shift makes it 8, so Left with
  // Shift gives 142; with Alt the keys change width and height, and Alt+Shift+Left gives 50 - 8 =
  // 42.
  const key_case cases[] = {
      {Qt::Key_Right, {}, {"151", "150", "50", "50", "3"}},
      {Qt::Key_Left, Qt::ShiftModifier, {"142", "150", "50", "50", "3"}},
      {Qt::Key_Down, Qt::ShiftModifier, {"150", "158", "50", "50", "3"}},
      {Qt::Key_Down, Qt::AltModifier, {"150", "150", "50", "51", "3"}},
      {Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier, {"150", "150", "42", "50", "3"}},
  };
  for (const auto& c : cases) {
    map_fixture f;
    f.click(f.at(160, 160));
    ASSERT_EQ(f.window->table().selected(), 2);
    QTest::keyClick(f.canvas, c.key, c.mods);
    EXPECT_EQ(f.row(2), c.after) << c.key << " " << c.mods;
    f.window->undo();  // each press is one step
    EXPECT_EQ(f.row(2), (std::vector<std::string>{"150", "150", "50", "50", "3"}));
  }
  // Texts become plain decimals; a key that cannot move the area adds no edit.
  map_fixture f;
  area_row hex = *f.window->table().row(0);
  // $0 is another way to write 0. Up cannot take the top any higher than that, yet the press
  // leaves the row's texts as plain decimals; the presses after it find nothing to change.
  hex.sub_items[1] = "$0";
  f.window->document().replace_rows({{0, hex}});
  f.click(f.at(50, 50));
  ASSERT_EQ(f.window->table().selected(), 0);
  QTest::keyClick(f.canvas, Qt::Key_Up);
  EXPECT_EQ(f.row(0), (std::vector<std::string>{"0", "0", "100", "100", "1"}));
  const auto before = f.window->table().rows();
  QTest::keyClick(f.canvas, Qt::Key_Up);
  QTest::keyClick(f.canvas, Qt::Key_Left);
  EXPECT_EQ(f.window->table().rows(), before);
}

TEST(map_window, the_areas_under_the_pointer_follow_a_nudge_and_an_undo) {
  map_fixture f;
  f.click(f.at(150, 170));
  ASSERT_EQ(f.window->table().selected(), 2);
  // Block 150 is East's first column, so one nudge to the right is enough to uncover it. The
  // pointer itself stays still from here on: the list has to follow the areas, not only mouse
  // moves.
  f.move(f.at(150, 170));
  const QStringList east{QStringLiteral("row 3  East (has priority)")};
  EXPECT_EQ(f.hover(), east);
  QTest::keyClick(f.canvas, Qt::Key_Right);
  QApplication::processEvents();
  EXPECT_TRUE(f.hover().isEmpty()) << "East moved off the block under the pointer";
  f.window->undo();
  QApplication::processEvents();
  EXPECT_EQ(f.hover(), east);
}

TEST(map_window, drawing_on_empty_map_or_with_ctrl_adds_an_area) {
  map_fixture f;
  f.drag(f.at(100, 200), f.at(110, 205));
  ASSERT_EQ(f.window->table().count(), 5);
  // Width and height are the distance between the two blocks, 110 - 100 and 205 - 200, so the
  // block of the release is not covered. The new row goes to the end, with fxt 0.
  EXPECT_EQ(*f.window->table().row(4), (area_row{"new area", {"100", "200", "10", "5", "0"}}));
  EXPECT_EQ(f.window->state().area_count, 5);
  // These blocks lie inside Big, where a drag without Ctrl would move an area instead.
  f.drag(f.at(5, 5), f.at(8, 9), Qt::ControlModifier);
  ASSERT_EQ(f.window->table().count(), 6);
  EXPECT_EQ(*f.window->table().row(5), (area_row{"new area", {"5", "5", "3", "4", "0"}}));
  // A click on empty map draws nothing.
  f.click(f.at(120, 120));
  EXPECT_EQ(f.window->table().count(), 6);
  EXPECT_TRUE(f.errors().empty());
}

TEST(map_window, escape_cancels_a_drag_and_then_clears_the_selection) {
  map_fixture f;
  const std::vector<std::string> east{"150", "150", "50", "50", "3"};
  f.click(f.at(170, 170));
  ASSERT_EQ(f.window->table().selected(), 2);
  const QPoint grip = f.canvas->block_centre(199, 199) + QPoint(1, 1);
  struct gesture {
    const char* what;
    QPoint from, to;
  };
  const gesture gestures[] = {{"move", f.at(170, 170), f.at(180, 190)},
                              {"resize", grip, grip + QPoint(20, 20)},
                              {"draw", f.at(100, 200), f.at(120, 220)}};
  // Each gesture is given up half way, then goes on with a move and a release, which must neither
  // take it up again nor write anything. East is selected and unmoved after each one, so the next
  // can start from the same state.
  for (const auto& g : gestures) {
    SCOPED_TRACE(g.what);
    f.press(g.from);
    f.move(g.to);
    QTest::keyClick(f.canvas, Qt::Key_Escape);
    f.move(g.to + QPoint(4, 4));
    f.release(g.to + QPoint(4, 4));
    EXPECT_EQ(f.row(2), east);
    EXPECT_EQ(f.window->table().count(), 4);
    EXPECT_EQ(f.window->table().selected(), 2);
    EXPECT_FALSE(f.window->has_unsaved_changes());
  }
  // With no drag under way, Escape clears the selection.
  QTest::keyClick(f.canvas, Qt::Key_Escape);
  EXPECT_EQ(f.window->table().selected(), -1);
  EXPECT_TRUE(f.errors().empty());
}

TEST(map_window, a_run_of_arrow_presses_is_one_undo_step) {
  map_fixture f;
  // The document reads the time from this variable, which stands still until the test moves it on,
  // so how presses are grouped does not depend on how fast the test runs.
  edit_history::time_point now{};
  f.window->document().set_clock([&] { return now; });
  f.click(f.at(160, 160));
  ASSERT_EQ(f.window->table().selected(), 2);
  for (int i = 0; i < 5; ++i, now += std::chrono::milliseconds(400)) QTest::keyClick(f.canvas, Qt::Key_Right);
  for (int i = 0; i < 3; ++i, now += std::chrono::milliseconds(400))
    QTest::keyClick(f.canvas, Qt::Key_Down, Qt::ShiftModifier);
  // Eight presses over 2800 ms are still one run, as the time counts from the press before and not
  // from the first. 150 + 5 = 155, and three steps of 8 give 174.
  EXPECT_EQ(f.row(2), (std::vector<std::string>{"155", "174", "50", "50", "3"}));
  // Alt+arrow resizes are a run of their own, as are presses after a pause.
  for (int i = 0; i < 2; ++i) QTest::keyClick(f.canvas, Qt::Key_Right, Qt::AltModifier);
  now += std::chrono::milliseconds(1500);
  QTest::keyClick(f.canvas, Qt::Key_Left);
  EXPECT_EQ(f.row(2), (std::vector<std::string>{"154", "174", "52", "50", "3"}));
  // Three undos for three steps: the last Left, then both resizes together, then the eight moves
  // at once.
  f.window->undo();
  EXPECT_EQ(f.row(2), (std::vector<std::string>{"155", "174", "52", "50", "3"}));
  f.window->undo();
  EXPECT_EQ(f.row(2), (std::vector<std::string>{"155", "174", "50", "50", "3"}));
  f.window->undo();
  EXPECT_EQ(f.row(2), (std::vector<std::string>{"150", "150", "50", "50", "3"}));
  EXPECT_FALSE(f.window->has_unsaved_changes());
}

TEST(map_window, a_drawn_area_is_selected_and_the_keys_go_on_with_it) {
  map_fixture f;
  f.click(f.at(170, 170));
  ASSERT_EQ(f.window->table().selected(), 2);
  f.drag(f.at(100, 200), f.at(110, 205));
  ASSERT_EQ(f.window->table().count(), 5);
  EXPECT_EQ(f.window->table().selected(), 4);
  EXPECT_EQ(f.window->fields().text(field::name), "new area");
  EXPECT_EQ(f.canvas->window()->focusWidget(), f.canvas);
  QTest::keyClick(f.canvas, Qt::Key_Up);
  EXPECT_EQ(*f.window->table().row(4), (area_row{"new area", {"100", "199", "10", "5", "0"}}));
  EXPECT_EQ(f.row(2), (std::vector<std::string>{"150", "150", "50", "50", "3"}));
  // The main window's table shows the row.
  auto* table = f.window->findChild<QTableView*>(QStringLiteral("ListView1"));
  ASSERT_NE(table, nullptr);
  // value(0) gives an invalid index, whose row is -1, when nothing is selected, so the check fails
  // instead of reading past the end.
  EXPECT_EQ(table->selectionModel()->selectedRows().value(0).row(), 4);
}

TEST(map_window, an_area_selected_here_scrolls_the_main_windows_table_to_its_row) {
  editor_fixture f;
  map_builder m;
  // Forty small areas along the diagonal: far more rows than the table shows.
  for (int i = 0; i < 40; ++i) {
    // The last area starts at 39 * 6 = 234, which fits a byte. At 4 blocks wide and 6 apart, the
    // areas leave gaps, so a click hits one area at most.
    const auto at = static_cast<std::uint8_t>(i * 6);
    m.records.push_back({at, at, 4, 4, 1, "area " + std::to_string(i + 1)});
  }
  f.window->open_map(f.dir.write("many.cmp", m.build()));
  f.window->show_map_window();
  auto* canvas = dynamic_cast<map_window*>(f.window->map_view())->canvas();
  QApplication::processEvents();
  canvas->set_zoom(2);
  auto* table = f.window->findChild<QTableView*>(QStringLiteral("ListView1"));
  ASSERT_NE(table, nullptr);
  const auto shown = [&](int row) {
    return table->viewport()->rect().contains(table->visualRect(table->model()->index(row, 0)));
  };
  ASSERT_FALSE(shown(37));
  QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, canvas->block_centre(37 * 6 + 1, 37 * 6 + 1));
  ASSERT_EQ(f.window->table().selected(), 37);
  EXPECT_TRUE(shown(37));
  QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, canvas->block_centre(2, 2));
  ASSERT_EQ(f.window->table().selected(), 0);
  EXPECT_TRUE(shown(0));
}

TEST(map_window, zoom_keys_and_coverage_toggle) {
  map_fixture f;
  f.canvas->set_zoom_at(8, f.at(128, 128));
  EXPECT_EQ(f.canvas->view().zoom, 8);
  EXPECT_EQ(f.map->zoom_label()->text(), QStringLiteral("zoom 8\u00d7"));
  f.canvas->fit();
  EXPECT_EQ(f.canvas->view().zoom, fit_zoom(f.viewport->width(), f.viewport->height()));
  EXPECT_FALSE(f.canvas->coverage_shown());
  f.canvas->set_coverage_shown(true);
  const QImage shot = f.viewport->grab().toImage();
  const QPoint empty = f.at(120, 120);
  const QColor c = shot.pixelColor(empty);
  EXPECT_GT(c.red(), c.green()) << "a block in no area is tinted";
}

}  // namespace
}  // namespace navareo

namespace navareo {
namespace {

// The area list can be widened; a row too long for it is elided, and its
// tooltip has it whole.
TEST(map_window, side_list_widens_and_elides_with_a_tooltip) {
  map_fixture f;
  f.map->show();
  auto* splitter = f.map->findChild<QSplitter*>(QStringLiteral("map_splitter"));
  ASSERT_NE(splitter, nullptr);
  QListView* list = f.map->area_list();
  ASSERT_EQ(list->model()->rowCount(), 4);
  const QModelIndex first = list->model()->index(0, 0);
  EXPECT_EQ(first.data(Qt::ToolTipRole), first.data(Qt::DisplayRole));
  QApplication::processEvents();
  EXPECT_LE(list->visualRect(first).width(), list->viewport()->width());

  const int narrow = splitter->sizes()[1];
  // The 200 pixels the list gains are taken from the map beside it, so the sum stays the same and
  // the splitter has nothing to share out again.
  splitter->setSizes({splitter->sizes()[0] - 200, narrow + 200});
  EXPECT_EQ(splitter->sizes()[1], narrow + 200);
  EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(list->textElideMode(), Qt::ElideRight);
}

}  // namespace
}  // namespace navareo

namespace navareo {
namespace {

// The map window alone, over a document with no main window: its File menu
// opens (asking its own question about unsaved changes first), an edit on
// the map goes through the document, and Save writes the file.
TEST(map_window, opens_edits_and_saves_with_no_main_window) {
  testing::temp_dir dir;
  testing::recording_ui ui;
  map_document document(ui);
  document.prepare_scratch_files(dir.file("scratch"));
  const std::string path = dir.write("m.cmp", four_areas().build());
  std::vector<std::string> chosen{path};
  map_window_actions actions;
  // Stands in for the file dialog: each call hands out one path, and an empty list is a dialog
  // that was closed without a choice.
  actions.choose_map_file = [&]() -> std::optional<std::string> {
    if (chosen.empty()) return std::nullopt;
    std::string p = chosen.back();
    chosen.pop_back();
    return p;
  };
  auto owned = make_map_window(document, std::move(actions));
  auto* map = dynamic_cast<map_window*>(owned.get());
  ASSERT_TRUE(map);
  map->show();
  QApplication::processEvents();
  // Matches the start of the text without its &, so an action whose text goes on after the word is
  // still found. A missing one is reported by name, and null is returned.
  const auto action = [&](const QString& text) {
    for (QAction* a : map->actions())
      if (a->text().remove('&').startsWith(text)) return a;
    ADD_FAILURE() << text.toStdString();
    return static_cast<QAction*>(nullptr);
  };

  action(QStringLiteral("Open"))->trigger();
  ASSERT_EQ(document.state().current_file, path);
  EXPECT_EQ(map->windowTitle(), QStringLiteral("m.cmp[*] \u2014 Navareo \u2014 map"));
  EXPECT_EQ(document.picture().width, 256) << "the picture read from the map";
  map->canvas()->set_zoom(2);
  document.select_row_and_load_fields(2);
  QTest::keyClick(map->canvas(), Qt::Key_Right);
  EXPECT_TRUE(map->isWindowModified());

  // Open again: the unsaved change is asked about first; cancel keeps it.
  chosen = {path};
  action(QStringLiteral("Open"))->trigger();
  EXPECT_EQ(ui.unsaved_questions, std::vector<std::string>{path});
  // If the chooser had run, it would have taken the path out of the list.
  EXPECT_EQ(chosen.size(), 1u) << "no file was chosen";
  EXPECT_EQ(document.table().row(2)->sub_items[0], "151");

  action(QStringLiteral("Save"))->trigger();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"navigation data saved !"});
  EXPECT_FALSE(map->isWindowModified());
  // A second document reads the file from disk, so the 151 comes from what Save wrote and not from
  // memory.
  map_document reread;
  ASSERT_TRUE(reread.open(path).opened);
  EXPECT_EQ(reread.table().row(2)->sub_items[0], "151");
  // The window goes first, as it works on the document, which then removes its scratch files.
  owned.reset();
  document.delete_scratch_files();
}

}  // namespace
}  // namespace navareo
