/*
 * Checks that undo and redo reach the right history: the table's when the list has the focus, and
 * the text's while a line edit or the in-place cell editor has it. Each test fills a table in a
 * fresh window, changes it through simulated input or direct calls, and compares rows and
 * selection after stepping back and forth. The last tests tie the same history to the
 * unsaved-changes flag and to the list's model.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "app/editor_fixture.h"
#include "controls/glyxbtn.h"
#include "controls/kpx_edit.h"
#include "map_builder.h"
#include "mapview/overlay_box.h"

namespace navareo {
namespace {

using testing::add_rows;
using testing::editor_fixture;
using testing::names;
using testing::row_centre;

// Widgets report keyboard focus only in an active window, so the tests that send key events call
// this first.
void activate(TEditor& w) {
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

const std::vector<std::string> five = {"r0", "r1", "r2", "r3", "r4"};
const std::vector<std::string> without_r3 = {"r0", "r1", "r2", "r4"};

TEST(editor_undo, the_chords_in_the_table_act_on_the_history_and_never_on_its_key_down_step) {
  editor_fixture f;
  TEditor& w = *f.window;
  activate(w);
  add_rows(w, {"r0", "r1", "r2", "r3", "r4"});
  // The click selects row 3 and also gives the list the focus; the Delete key below relies on
  // both.
  QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, {}, row_centre(w, 3));
  QApplication::processEvents();
  ASSERT_TRUE(w.ListView1->hasFocus());
  QTest::keyClick(w.ListView1, Qt::Key_Delete);
  ASSERT_EQ(names(w), without_r3);
  // Deleting r3 leaves row 2 selected, so an undo has to restore the selection at 3 as well as the
  // row.
  EXPECT_EQ(w.table().selected(), 2);

  struct chord_case {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<std::string> rows_after;
    int selected_after;
  };
  // The cases share one window and each starts where the one before ended, so their order matters:
  // undo, redo, undo, redo.
  const chord_case cases[] = {
      {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, five, 3},
      {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier, without_r3, 2},
      {"Ctrl+Z again", Qt::Key_Z, Qt::ControlModifier, five, 3},
      {"Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, without_r3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTest::keyClick(w.ListView1, c.key, c.modifiers);
    QApplication::processEvents();
    EXPECT_EQ(names(w), c.rows_after);
    // The key-down step would have moved the selection one row up.
    EXPECT_EQ(w.table().selected(), c.selected_after);
    EXPECT_EQ(w.state().area_count, static_cast<int>(c.rows_after.size()));
    EXPECT_EQ(w.Label1->text().toStdString(), "file : \"\" zones : " + std::to_string(c.rows_after.size()));
    EXPECT_TRUE(w.ListView1->hasFocus());
  }
  EXPECT_TRUE(f.errors().empty());
}

TEST(editor_undo, in_a_text_field_the_chords_act_on_its_text) {
  struct field_case {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text_after;
  };
  // Typed "ab" then "c"; each case starts from one Ctrl+Z or none.
  const field_case cases[] = {
      {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, ""},
      {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier, "abc"},
      {"Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    editor_fixture f;
    TEditor& w = *f.window;
    activate(w);
    add_rows(w, {"r0", "r1"});
    w.name_->setFocus();
    w.name_->clear();
    QTest::keyClicks(w.name_, "abc");
    // A redo needs something undone, so the two redo cases go from "abc" to "" and back. Plain
    // Ctrl+Z skips this, or it would undo twice.
    if (c.key != Qt::Key_Z || c.modifiers != Qt::ControlModifier)
      QTest::keyClick(w.name_, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(w.name_, c.key, c.modifiers);
    EXPECT_EQ(w.name_->text().toStdString(), c.text_after);
    EXPECT_EQ(w.fields().text(field::name), c.text_after);
    EXPECT_EQ(names(w), (std::vector<std::string>{"r0", "r1"}));  // the history was left alone
  }
}

TEST(editor_undo, in_the_in_place_editor_the_chords_act_on_its_text) {
  editor_fixture f;
  TEditor& w = *f.window;
  activate(w);
  add_rows(w, {"r0", "r1", "r2"});
  QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, {}, row_centre(w, 1));
  QApplication::processEvents();
  w.ListView1->edit(w.ListView1->model()->index(1, 0));
  auto* in_place = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(in_place, nullptr);
  // With "r1" selected the typing replaces it, so one Ctrl+Z has to return to "r1" and not to an
  // empty text.
  in_place->selectAll();
  QTest::keyClicks(in_place, "Harbour");
  QTest::keyClick(in_place, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(in_place->text(), "r1");
  QTest::keyClick(in_place, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(in_place->text(), "Harbour");
  EXPECT_EQ(names(w), (std::vector<std::string>{"r0", "r1", "r2"}));
  QTest::keyClick(in_place, Qt::Key_Return);
  // Lets the commit finish and the focus return to the list, which the next Ctrl+Z needs.
  QApplication::processEvents();
  EXPECT_EQ(names(w), (std::vector<std::string>{"r0", "Harbour", "r2"}));
  // The finished edit is one step of the history.
  ASSERT_TRUE(w.ListView1->hasFocus());
  QTest::keyClick(w.ListView1, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(names(w), (std::vector<std::string>{"r0", "r1", "r2"}));
  EXPECT_EQ(w.table().selected(), 1);
}

TEST(editor_undo, a_drag_on_the_map_is_undone_whole) {
  editor_fixture f;
  TEditor& w = *f.window;
  add_rows(w, {"r0"});
  QTest::mousePress(w.PaintBox1, Qt::LeftButton, {}, QPoint(10, 20));
  QTest::mouseMove(w.PaintBox1, QPoint(30, 22));
  QTest::mouseRelease(w.PaintBox1, Qt::LeftButton, {}, QPoint(40, 25));
  ASSERT_EQ(w.table().count(), 2);
  // Left and top come from the press, the size from press to release: 40 - 10 = 30 and 25 - 20 =
  // 5. The move in between adds no step, so a single undo removes the area.
  EXPECT_EQ(*w.table().row(1), (area_row{"new area", {"10", "20", "30", "5", "0"}}));
  w.undo();
  EXPECT_EQ(names(w), std::vector<std::string>{"r0"});
  EXPECT_EQ(w.state().area_count, 1);
  w.redo();
  EXPECT_EQ(*w.table().row(1), (area_row{"new area", {"10", "20", "30", "5", "0"}}));
}

TEST(editor_undo, the_unsaved_question_follows_the_history) {
  editor_fixture f;
  TEditor& w = *f.window;
  testing::map_builder m;
  m.records = {{1, 2, 3, 4, 5, "One"}, {6, 7, 8, 9, 10, "Two"}};
  const auto path = f.dir.write("m.cmp", m.build());
  w.open_map(path);
  EXPECT_FALSE(w.has_unsaved_changes());
  w.undo();  // the open itself is not a step
  EXPECT_EQ(w.table().count(), 2);
  w.document().select_row(0);
  w.Glyxbtn1Click();
  EXPECT_TRUE(w.has_unsaved_changes());
  w.undo();
  EXPECT_FALSE(w.has_unsaved_changes());
  w.redo();
  // Saving makes the state after the command the clean one, so the same undo that cleared the flag
  // above now sets it.
  w.Glyxbtn_saveClick();
  EXPECT_FALSE(w.has_unsaved_changes());
  w.undo();  // back to what the file no longer holds
  EXPECT_TRUE(w.has_unsaved_changes());
  w.redo();
  EXPECT_FALSE(w.has_unsaved_changes());
}

TEST(editor_undo, the_list_view_model_stays_consistent_through_commands_undo_and_redo) {
  editor_fixture f;
  TEditor& w = *f.window;
  // Attached while the table is still empty, so that it watches the model from the first insert
  // on; Fatal aborts at the first inconsistency.
  QAbstractItemModelTester tester(w.ListView1->model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  add_rows(w, {"r0", "r1", "r2", "r3"});
  w.document().select_row(2);
  // r2 moves up and stays selected, giving r0 r2 r1 r3; the next command removes it and the last
  // one removes r0, which leaves r1 r3. With the four adds that makes seven steps, as selecting a
  // row is not one.
  w.upClick();
  w.Glyxbtn1Click();
  w.document().select_row(0);
  w.ListView1KeyDown(46);
  for (int i = 0; i < 7; ++i) w.undo();
  EXPECT_EQ(w.ListView1->model()->rowCount(), 0);
  for (int i = 0; i < 7; ++i) w.redo();
  EXPECT_EQ(w.ListView1->model()->rowCount(), 2);
  EXPECT_EQ(w.ListView1->model()->data(w.ListView1->model()->index(0, 0)).toString(), "r1");
}

}  // namespace
}  // namespace navareo
