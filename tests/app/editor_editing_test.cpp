/*
 * Drives a TEditor as a user does, with typed keys, mouse clicks and button clicks, and checks
 * that the entry fields, the table and the selection agree afterwards. Each test makes its own
 * editor_fixture, and most fill the table with add_rows and select a row first. After a mouse
 * click the pending events are processed before anything is read. Tests that depend on the
 * keyboard focus also wait until the window is active.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include "app/editor_fixture.h"
#include "controls/glyxbtn.h"
#include "controls/kpx_edit.h"

namespace navareo {
namespace {

using testing::add_rows;
using testing::editor_fixture;
using testing::names;
using testing::row_centre;

TEST(editor_editing, typing_into_the_fields_clamps_at_once) {
  editor_fixture f;
  TEditor& w = *f.window;
  w.w_->setFocus();
  w.w_->selectAll();
  // The keys arrive one by one: 30 is still in range, and the last 0 makes 300, which becomes 255
  // without leaving the field.
  QTest::keyClicks(w.w_, "300");
  EXPECT_EQ(w.w_->text(), "255");
  EXPECT_EQ(w.fields().text(field::width), "255");
  w.left_->setFocus();
  w.left_->selectAll();
  QTest::keyClicks(w.left_, "7");
  // Deleting the only digit leaves nothing, which the field turns into 0.
  QTest::keyClick(w.left_, Qt::Key_Backspace);
  EXPECT_EQ(w.left_->text(), "0");
  QTest::keyClicks(w.left_, "-");
  EXPECT_EQ(w.left_->text(), "0");
  QTest::keyClicks(w.left_, "a");  // not a digit: dropped
  EXPECT_EQ(w.left_->text(), "0");
  w.name_->setFocus();
  w.name_->selectAll();
  // 34 characters are typed, and the field keeps the first 30.
  QTest::keyClicks(w.name_, "Lodz and a name longer than thirty");
  EXPECT_EQ(w.name_->text().size(), 30);
  EXPECT_EQ(w.fields().text(field::name).size(), 30u);
}

TEST(editor_editing, buttons_add_delete_and_move) {
  editor_fixture f;
  TEditor& w = *f.window;
  add_rows(w, {"w", "x", "y", "z"});
  EXPECT_EQ(w.Label1->text(), "file : \"\" zones : 4");
  EXPECT_EQ(w.ListView1->model()->rowCount(), 4);
  // Row 2 is "y". Moving it up swaps it with "x" and takes the selection along to row 1, so the
  // next click on down moves the same area back.
  w.document().select_row(2);
  w.up->Click();
  EXPECT_EQ(names(w), (std::vector<std::string>{"w", "y", "x", "z"}));
  EXPECT_EQ(w.table().selected(), 1);
  EXPECT_TRUE(w.ListView1->selectionModel()->isRowSelected(1, {}));
  EXPECT_TRUE(w.ListView1->hasFocus() || QApplication::focusWidget() == w.ListView1);
  w.down->Click();
  EXPECT_EQ(names(w), (std::vector<std::string>{"w", "x", "y", "z"}));
  w.Glyxbtn1->Click();
  EXPECT_EQ(names(w), (std::vector<std::string>{"w", "x", "z"}));
  // The index stays at 2, where "z" has moved up into the place of the deleted "y".
  EXPECT_EQ(w.table().selected(), 2);
  EXPECT_EQ(w.Label1->text(), "file : \"\" zones : 3");
  EXPECT_TRUE(f.errors().empty());
}

TEST(editor_editing, click_selects_and_loads_the_fields_and_enter_applies) {
  editor_fixture f;
  TEditor& w = *f.window;
  add_rows(w, {"a", "b", "c"});
  QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, {}, row_centre(w, 1));
  QApplication::processEvents();
  EXPECT_EQ(w.table().selected(), 1);
  EXPECT_EQ(w.name_->text(), "b");
  w.name_->setFocus();
  w.name_->selectAll();
  QTest::keyClicks(w.name_, "bee");
  w.fxt_->setFocus();
  w.fxt_->selectAll();
  QTest::keyClicks(w.fxt_, "12");
  QTest::keyClick(w.fxt_, Qt::Key_Return);
  // Enter in the fxt field applies the name as well; the four numbers that were not touched keep
  // their 0.
  EXPECT_EQ(*w.table().row(1), (area_row{"bee", {"0", "0", "0", "0", "12"}}));
  EXPECT_EQ(w.fxt_->text(), "12");  // Enter is not typed into the field
  EXPECT_EQ(w.table().selected(), 1);
}

TEST(editor_editing, arrow_and_delete_keys_in_the_table) {
  editor_fixture f;
  TEditor& w = *f.window;
  add_rows(w, {"r0", "r1", "r2", "r3", "r4"});
  QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, {}, row_centre(w, 3));
  QApplication::processEvents();
  ASSERT_EQ(w.table().selected(), 3);
  QTest::keyClick(w.ListView1, Qt::Key_Down);
  EXPECT_EQ(w.table().selected(), 4);
  EXPECT_EQ(w.name_->text(), "r4");
  QTest::keyClick(w.ListView1, Qt::Key_Up);
  EXPECT_EQ(w.table().selected(), 3);
  QTest::keyClick(w.ListView1, Qt::Key_Delete);
  EXPECT_EQ(names(w), (std::vector<std::string>{"r0", "r1", "r2", "r4"}));
  // The key leaves the row above the deleted one selected, 2 after 3, whereas the button in the
  // test before keeps the index.
  EXPECT_EQ(w.table().selected(), 2);
  EXPECT_EQ(w.name_->text(), "r2");
  EXPECT_EQ(w.state().area_count, 4);
}

// Only the table's own keys run its key-down step: not the keys that move the
// focus on, not the first key of a shortcut, not what is typed into the
// in-place name editor.
TEST(editor_editing, keys_that_are_not_the_tables_own_leave_the_selection) {
  // The selection starts at row 3, so 2 means that the key ran the table's step and 3 that it did
  // not. The name shows that the fields went along.
  struct key_case {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int selected_after;
    const char* name_after;
  };
  const key_case cases[] = {
      {"Tab", Qt::Key_Tab, Qt::NoModifier, 3, "r3"},
      // Shift alone is a key of the table; the fields follow when the focus leaves.
      {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, 2, "r2"},
      {"Ctrl alone", Qt::Key_Control, Qt::NoModifier, 3, "r3"},
      {"Alt alone", Qt::Key_Alt, Qt::NoModifier, 3, "r3"},
      {"the Open shortcut", Qt::Key_O, Qt::ControlModifier, 3, "r3"},
      {"Shift alone", Qt::Key_Shift, Qt::NoModifier, 2, "r2"},
      {"a letter", Qt::Key_Q, Qt::NoModifier, 2, "r2"},
      {"Up", Qt::Key_Up, Qt::NoModifier, 2, "r2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new window for each case, so that a key before it cannot have moved the selection.
    editor_fixture f;
    TEditor& w = *f.window;
    w.activateWindow();
    // The focus, and with it the keys' way to the table, can be relied on only in an active
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    add_rows(w, {"r0", "r1", "r2", "r3", "r4"});
    QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, {}, row_centre(w, 3));
    QApplication::processEvents();
    ASSERT_TRUE(w.ListView1->hasFocus());
    QTest::keyClick(w.ListView1, c.key, c.modifiers);
    QApplication::processEvents();
    EXPECT_EQ(w.table().selected(), c.selected_after);
    EXPECT_EQ(w.name_->text(), c.name_after);
    EXPECT_EQ(w.table().count(), 5);
  }
}

TEST(editor_editing, the_open_shortcut_runs_without_moving_the_selection) {
  editor_fixture f;
  TEditor& w = *f.window;
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  add_rows(w, {"r0", "r1", "r2"});
  QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, {}, row_centre(w, 2));
  QApplication::processEvents();
  QTest::keyClick(w.ListView1, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(f.dialogs.filters, std::vector<QString>{"*.cmp"});  // the dialog was asked for, and cancelled
  // Still 2: had the O or its Ctrl counted as a key of the table, the selection would be at 1.
  EXPECT_EQ(w.table().selected(), 2);
}

TEST(editor_editing, keys_typed_into_the_in_place_editor_stay_there) {
  editor_fixture f;
  TEditor& w = *f.window;
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  add_rows(w, {"r0", "r1", "r2", "r3"});
  QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, {}, row_centre(w, 2));
  QApplication::processEvents();
  w.ListView1->edit(w.ListView1->model()->index(2, 0));
  // The editor opened by edit takes the focus, which is how the test gets hold of it. The check
  // below makes sure that the keys do not go to the table.
  QWidget* in_place = QApplication::focusWidget();
  ASSERT_NE(in_place, w.ListView1);
  QTest::keyClick(in_place, Qt::Key_Z);
  QTest::keyClick(in_place, Qt::Key_Shift);
  QTest::keyClick(in_place, 'A', Qt::ShiftModifier);
  // The cursor is at the end of the text, so Delete removes nothing there; in the table it would
  // have removed the row.
  QTest::keyClick(in_place, Qt::Key_Delete);
  EXPECT_EQ(w.table().selected(), 2);
  EXPECT_EQ(w.table().count(), 4);
  QTest::keyClick(in_place, Qt::Key_Return);
  QApplication::processEvents();
  // The first key replaced "r2", Shift alone typed nothing, and Return stored the text.
  EXPECT_EQ(w.table().row(2)->caption, "zA");
  EXPECT_EQ(w.table().selected(), 2);
}

TEST(editor_editing, a_name_edited_in_place_has_no_length_limit) {
  editor_fixture f;
  TEditor& w = *f.window;
  add_rows(w, {"short"});
  const QString long_name(40, QLatin1Char('n'));
  // Sets the name through the model, past the entry field and its limit of 30 characters.
  w.ListView1->model()->setData(w.ListView1->model()->index(0, 0), long_name, Qt::EditRole);
  EXPECT_EQ(w.table().row(0)->caption, std::string(40, 'n'));
  w.document().select_row(0);
  w.ListView1Click();
  // A loaded name is shown whole; the limit seen when typing into the field does not cut it.
  EXPECT_EQ(w.name_->text(), long_name);
  EXPECT_EQ(w.fields().text(field::name), std::string(40, 'n'));
  // A character Windows-1250 cannot hold becomes "?".
  w.ListView1->model()->setData(w.ListView1->model()->index(0, 0), QStringLiteral("Čaj 茶"), Qt::EditRole);
  // 0xC8 is "Č" in Windows-1250. The literal is split because the "a" after it would be read as a
  // further hex digit.
  EXPECT_EQ(w.table().row(0)->caption,
            "\xC8"
            "aj ?");
}

}  // namespace
}  // namespace navareo
