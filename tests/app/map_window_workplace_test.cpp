// The map window as a workplace: the panel of the selected area, the area
// list, the menus and their keys, the right-click menu and the titles.
#include <gtest/gtest.h>

#include <QAction>
#include <QFont>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <memory>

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

// Each record is left, top, width, height, fxt and name. Inner spans blocks 10 to 29 both ways,
// inside Big's 0 to 99, and comes after it, so it is hidden; East bank spans 150 to 199 and
// touches neither. The tests lean on these numbers and on the order, so a changed record shifts
// their expected rows, texts and hit points.
map_builder three_areas() {
  map_builder m;
  m.records = {{0, 0, 100, 100, 1, "Big"}, {10, 10, 20, 20, 2, "Inner"}, {150, 150, 50, 50, 12, "East bank"}};
  return m;
}

// Opens that map with the map window shown. Rows are counted from 0 in the code, while the texts
// on screen count from 1.
struct workplace : editor_fixture {
  std::string path;
  map_window* map = nullptr;

  workplace() {
    path = dir.write("town.cmp", three_areas().build());
    window->open_map(path);
    window->show_map_window();
    // Read after show_map_window, so that there is a map window to get. The window keeps it; the
    // fixture just borrows the pointer.
    map = dynamic_cast<map_window*>(window->map_view());
    map->canvas()->set_zoom(2);
    QApplication::processEvents();
  }
  std::vector<std::string> names() const { return testing::names(*window); }
  // The row must exist, as the table's pointer is dereferenced as it is.
  const area_row& row(int i) const { return *window->table().row(i); }
  // Types text into a panel field and ends the edit with key.
  void type(field fl, const QString& text, Qt::Key key = Qt::Key_Return) {
    panel_field* e = map->panel()->edit(fl);
    e->setFocus();
    // With the old value selected, insert replaces it; otherwise 300 typed into a field with 12
    // would be joined to it.
    e->selectAll();
    e->insert(text);  // as typed, also letters no key of the test's keyboard has
    QTest::keyClick(e, key);
    QApplication::processEvents();
  }
  QAction* action(const QString& text) const {
    // Compared without the & of a mnemonic, so "&Save" is found as "Save"; text() gives a copy,
    // and the action keeps its own. The first match wins.
    for (QAction* a : map->findChildren<QAction*>())
      if (a->text().remove('&') == text) return a;
    return nullptr;
  }
  QStringList list_texts() const {
    QStringList out;
    // rowCount is that of the filtered model, so with a filter set the result holds just the
    // matching rows.
    for (int i = 0; i < map->list_model()->rowCount(); ++i)
      out << map->list_model()->index(i).data().toString();
    return out;
  }
};

TEST(map_window_workplace, both_titles_show_the_file_and_its_unsaved_mark) {
  workplace f;
  // Qt shows [*] as an asterisk while the window is modified, but windowTitle() returns the
  // placeholder as it stands. The text is therefore the same before and after a change, and the
  // unsaved mark is checked through isWindowModified().
  EXPECT_EQ(f.window->windowTitle(), QStringLiteral("town.cmp[*] \u2014 Navareo"));
  EXPECT_EQ(f.map->windowTitle(), QStringLiteral("town.cmp[*] \u2014 Navareo \u2014 map"));
  EXPECT_FALSE(f.window->isWindowModified());
  f.window->document().select_row_and_load_fields(0);
  f.window->document().move_selected_to(2);
  EXPECT_TRUE(f.window->isWindowModified());
  EXPECT_TRUE(f.map->isWindowModified());
  f.action(QStringLiteral("Save"))->trigger();
  EXPECT_FALSE(f.window->isWindowModified());
  EXPECT_FALSE(f.map->isWindowModified());
}

// Each field applies on Enter or when it loses the focus, as one step; Escape
// puts the value back; the main window's entry fields follow the edited area.
TEST(map_window_workplace, the_panel_edits_the_selected_area_in_place) {
  workplace f;
  f.window->document().select_row_and_load_fields(2);
  QApplication::processEvents();
  // This text sits in the main window's entry field without being applied to the row, so the panel
  // must still show the row's own value.
  f.window->document().set_field_text(field::name, "typed in main");
  EXPECT_EQ(f.map->panel()->edit(field::name)->text(), QStringLiteral("East bank"));
  // Three edits ended by Enter: the name takes one byte per letter in the map's code page, 300 is
  // held down to 255, and x, which is no number, becomes 0.
  f.type(field::name, QStringLiteral("Přístav"));
  f.type(field::fxt, QStringLiteral("300"));
  f.type(field::left, QStringLiteral("x"));
  EXPECT_EQ(f.row(2).caption, "P\xf8\xedstav") << "the name's bytes in the map's code page";
  // In the order left, top, width, height, fxt: left went from 150 to 0 and fxt from 12 to 255.
  EXPECT_EQ(f.row(2).sub_items, (std::vector<std::string>{"0", "150", "50", "50", "255"}))
      << "numbers kept within 0 .. 255 as the entry fields keep them";
  EXPECT_EQ(f.map->panel()->edit(field::fxt)->text(), QStringLiteral("255"));
  EXPECT_EQ(f.window->fields().text(field::name), "P\xf8\xedstav") << "the entry fields follow";
  EXPECT_EQ(f.window->fields().text(field::fxt), "255");

  // Escape restores; leaving the field then applies nothing.
  f.type(field::top, QStringLiteral("77"), Qt::Key_Escape);
  EXPECT_EQ(f.map->panel()->edit(field::top)->text(), QStringLiteral("150"));
  // The field is unchanged by now, so this Escape has nothing to put back and gives up the focus
  // instead.
  QTest::keyClick(f.map->panel()->edit(field::top), Qt::Key_Escape);
  EXPECT_TRUE(f.map->canvas()->hasFocus()) << "a second Escape goes back to the map";
  QTest::keyClick(f.map->canvas(), Qt::Key_F2);
  EXPECT_TRUE(f.map->panel()->edit(field::name)->hasFocus()) << "F2: the name";
  // Leaving a field applies it.
  panel_field* w = f.map->panel()->edit(field::width);
  w->setFocus();
  w->selectAll();
  // No Enter follows; moving the focus to the height field is what applies the 9.
  QTest::keyClicks(w, "9");
  f.map->panel()->edit(field::height)->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(f.row(2).sub_items[2], "9");
  // Top is still 150: the 77 dropped by Escape was not applied when the field lost the focus.
  EXPECT_EQ(f.row(2).sub_items[1], "150");

  // Every change was one step.
  ASSERT_TRUE(f.window->document().undo());
  // Undo runs from the newest change back: width 9 to 50, left 0 to 150, fxt 255 to 12, then the
  // name. Had the Escape in the top field left a step, the second undo would restore top, and left
  // would still read 0.
  EXPECT_EQ(f.row(2).sub_items[2], "50");
  ASSERT_TRUE(f.window->document().undo());
  EXPECT_EQ(f.row(2).sub_items[0], "150");
  ASSERT_TRUE(f.window->document().undo());
  EXPECT_EQ(f.row(2).sub_items[4], "12");
  ASSERT_TRUE(f.window->document().undo());
  EXPECT_EQ(f.row(2).caption, "East bank");
}

TEST(map_window_workplace, a_name_too_long_or_outside_the_code_page_is_refused_and_kept) {
  workplace f;
  f.window->document().select_row_and_load_fields(0);
  QApplication::processEvents();
  // One byte over the limit of 30. The other bad name is short enough but has letters the code
  // page cannot hold, so both reasons for a refusal are tried.
  const QString thirty_one(31, QLatin1Char('a'));
  for (const QString& bad : {thirty_one, QStringLiteral("東京")}) {
    SCOPED_TRACE(bad.toStdString());
    // On the second pass the field still holds the 31 letters refused before; type selects them
    // first, so they do not mix with the new text.
    f.type(field::name, bad);
    EXPECT_EQ(f.row(0).caption, "Big");
    EXPECT_EQ(f.map->panel()->edit(field::name)->text(), bad) << "never cut silently";
    EXPECT_FALSE(f.map->status_bar()->currentMessage().isEmpty());
  }
  f.type(field::name, QString(30, QLatin1Char('b')));
  EXPECT_EQ(f.row(0).caption, std::string(30, 'b')) << "30 bytes fit";
}

// The list holds all areas in table order, filters by name or fxt, marks the
// hidden ones and the ones under the pointer, and selects on a click.
TEST(map_window_workplace, the_area_list_filters_marks_and_selects) {
  workplace f;
  EXPECT_EQ(f.list_texts(),
            (QStringList{QStringLiteral("1  Big  fxt 1"), QStringLiteral("2  Inner  fxt 2  (hidden)"),
                         QStringLiteral("3  East bank  fxt 12")}));
  QTest::keyClick(f.map->canvas(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(f.map->filter_box()->hasFocus());
  QTest::keyClicks(f.map->filter_box(), "BANK");
  EXPECT_EQ(f.list_texts(), QStringList{QStringLiteral("3  East bank  fxt 12")}) << "either case";
  // A number is matched against the whole fxt: 2 finds Inner but not East bank, whose 12 merely
  // contains it, and 1 below finds Big alone.
  f.map->filter_box()->setText(QStringLiteral("2"));
  EXPECT_EQ(f.list_texts(), (QStringList{QStringLiteral("2  Inner  fxt 2  (hidden)")}))
      << "fxt 2 exactly, not 12";
  f.map->filter_box()->setText(QStringLiteral("1"));
  EXPECT_EQ(f.list_texts().size(), 1);
  QTest::keyClick(f.map->filter_box(), Qt::Key_Escape);
  EXPECT_EQ(f.list_texts().size(), 3) << "Escape clears the filter";

  // Block 15, 15 lies in both Big and Inner, so both rows get a background. Big wins the block as
  // the earlier one and is set in bold.
  f.map->show_hover(block_point{15, 15});
  EXPECT_EQ(f.map->list_model()->pointer_rows(), (std::vector<int>{0, 1}));
  EXPECT_TRUE(f.map->list_model()->index(0).data(Qt::BackgroundRole).isValid());
  EXPECT_FALSE(f.map->list_model()->index(2).data(Qt::BackgroundRole).isValid());
  const auto bold = [&](int row) {
    // A row without a font of its own gives an empty variant, which casts to a default QFont and
    // so counts as not bold.
    return qvariant_cast<QFont>(f.map->list_model()->index(row).data(Qt::FontRole)).bold();
  };
  EXPECT_TRUE(bold(0)) << "the area with priority";
  EXPECT_FALSE(bold(1));
  f.map->show_hover(std::nullopt);
  EXPECT_FALSE(bold(0) || bold(1) || bold(2)) << "nothing under the pointer, nothing bold";

  QListView* list = f.map->area_list();
  // The click goes to the viewport, the widget whose coordinates visualRect uses. The filter was
  // cleared above, so index 2 is East bank again.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(f.map->list_model()->index(2)).center());
  EXPECT_EQ(f.window->table().selected(), 2);
  EXPECT_EQ(f.window->fields().text(field::name), "East bank");
  // Selected elsewhere, the list follows.
  f.window->document().select_row_and_load_fields(1);
  QApplication::processEvents();
  EXPECT_EQ(list->currentIndex().row(), 1);
}

// Page Up / Page Down / Home / End reorder the selected area, from the list
// and from the map, one step each; in a text field they are the field's.
TEST(map_window_workplace, reorder_keys_move_the_selected_area) {
  workplace f;
  f.window->document().select_row_and_load_fields(2);
  QApplication::processEvents();
  // The selection travels with the moved area, so the next keys keep acting on East bank: from 2
  // to 1, with Home to 0, with End back to 2.
  QTest::keyClick(f.map->canvas(), Qt::Key_PageUp);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Big", "East bank", "Inner"}));
  QTest::keyClick(f.map->area_list(), Qt::Key_Home);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"East bank", "Big", "Inner"}));
  QTest::keyClick(f.map->area_list(), Qt::Key_End);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Big", "Inner", "East bank"}));
  QTest::keyClick(f.map->canvas(), Qt::Key_PageUp);
  // Page Up and Page Down cancel out but leave two steps. The undo below takes back the Page Down
  // alone, so East bank stands at row 1.
  QTest::keyClick(f.map->canvas(), Qt::Key_PageDown);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Big", "Inner", "East bank"}));
  EXPECT_EQ(f.window->table().selected(), 2);
  f.window->document().undo();
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Big", "East bank", "Inner"})) << "one step each";
  f.map->panel()->edit(field::name)->setFocus();
  QTest::keyClick(f.map->panel()->edit(field::name), Qt::Key_Home);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Big", "East bank", "Inner"}));
}

// A row dragged in the list lands where it is dropped, as one step.
TEST(map_window_workplace, a_row_dropped_in_the_list_moves_there) {
  workplace f;
  area_list_model* m = f.map->list_model();
  // mimeData hands over a new object that a drag would normally own; with no drag here, the
  // unique_ptr deletes it.
  std::unique_ptr<QMimeData> dragged(m->mimeData({m->index(2)}));
  // The model moves the row itself. After a true answer to a move, the view would go on to remove
  // the source row as well.
  EXPECT_FALSE(m->dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, {})) << "the view removes nothing itself";
  QApplication::processEvents();
  EXPECT_EQ(f.names(), (std::vector<std::string>{"East bank", "Big", "Inner"}));
  EXPECT_EQ(f.window->table().selected(), 0);
  // East bank is at row 0 now, so the drag data is made afresh; the old data was made for row 2.
  dragged.reset(m->mimeData({m->index(0)}));
  // Qt passes -1, -1 without a parent for a drop on empty space, and the model takes it as the end
  // of the list.
  m->dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, {});  // below the last row
  QApplication::processEvents();
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Big", "Inner", "East bank"}));
  ASSERT_TRUE(f.window->document().undo());
  EXPECT_EQ(f.names(), (std::vector<std::string>{"East bank", "Big", "Inner"}));
}

TEST(map_window_workplace, right_click_lists_only_the_areas_under_the_pointer) {
  workplace f;
  // block_centre gives the block's point on the canvas at the current zoom. The menu comes back as
  // an object to read, so nothing here waits for a choice.
  const auto menu = f.map->areas_menu_at(f.map->canvas()->block_centre(15, 15));
  ASSERT_TRUE(menu);
  QStringList texts;
  for (QAction* a : menu->actions()) texts << a->text();
  EXPECT_EQ(texts,
            (QStringList{QStringLiteral("row 1  Big (has priority)"), QStringLiteral("row 2  Inner")}));
  // The action carries the row counted from 0, while its text says row 2.
  EXPECT_EQ(menu->actions()[1]->data().toInt(), 1);
  EXPECT_FALSE(f.map->areas_menu_at(f.map->canvas()->block_centre(120, 120))) << "no area, no menu";
}

// The menu bar shows the commands with their keys; they act on the document,
// and Ctrl+Z undoes a text field's typing while one has the focus.
TEST(map_window_workplace, menus_carry_the_file_and_edit_commands) {
  workplace f;
  for (const auto& [text, key] : std::initializer_list<std::pair<const char*, QKeySequence>>{
           {"Open\u2026", QKeySequence(Qt::CTRL | Qt::Key_O)},
           {"Save", QKeySequence(Qt::CTRL | Qt::Key_S)},
           {"Quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
           {"Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
           {"Delete area", QKeySequence(Qt::Key_Delete)},
           {"Main window", QKeySequence(Qt::CTRL | Qt::Key_M)},
           {"Keys and mouse", QKeySequence(Qt::Key_F1)}}) {
    SCOPED_TRACE(text);
    // The lookup wants the exact text, and the ellipsis in the first entry needs fromUtf8 to come
    // through.
    QAction* a = f.action(QString::fromUtf8(text));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->shortcut(), key);
  }
  // Compared as a list, so the order counts too: Ctrl+Shift+Z comes first, which makes it the
  // primary key.
  EXPECT_EQ(f.action(QStringLiteral("Redo"))->shortcuts(),
            (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                 QKeySequence(Qt::CTRL | Qt::Key_Y)}));

  f.window->document().select_row_and_load_fields(0);
  f.map->canvas()->setFocus();
  // Removes Big and leaves one step in the document. Of the two Ctrl+Z below, the first must go to
  // the filter's typing and the second to this step.
  QTest::keyClick(f.map->canvas(), Qt::Key_Delete);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Inner", "East bank"}));
  QLineEdit* filter = f.map->filter_box();
  filter->setFocus();
  QTest::keyClicks(filter, "ab");
  QTest::keyClick(filter, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(f.names().size(), 2u) << "the field's typing is undone, not the delete";
  // How much of the typing one undo takes is left to the field, so the text is just compared with
  // ab.
  EXPECT_NE(filter->text(), QStringLiteral("ab"));
  f.map->canvas()->setFocus();
  QTest::keyClick(f.map->canvas(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(f.names().size(), 3u);

  // Queued before Quit, because the question is asked while trigger() is still running. The move
  // makes the map unsaved, and cancel has to keep the window open.
  f.dialogs.unsaved_answers.push_back(window_dialogs::unsaved_answer::cancel);
  f.window->document().move_selected_to(2);
  f.action(QStringLiteral("Quit"))->trigger();
  EXPECT_EQ(f.dialogs.unsaved_questions.size(), 1u) << "the main window's question";
  EXPECT_TRUE(f.window->isVisible());
}

// Edit > Cover gaps: the new areas in both windows, the count in the status
// line, one Ctrl+Z takes them all back.
TEST(map_window_workplace, cover_gaps_from_the_edit_menu) {
  workplace f;
  QAction* cover = f.action(QStringLiteral("Cover gaps"));
  ASSERT_NE(cover, nullptr);
  QMenu* edit = nullptr;
  for (QAction* m : f.map->menu_bar()->actions())
    if (m->text().remove('&') == QStringLiteral("Edit")) edit = m->menu();
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->actions().contains(cover));

  cover->trigger();
  QApplication::processEvents();
  // How many areas fill the gaps is not fixed here; the checks below work with count - 3, the rows
  // added to the three of the file.
  const int count = f.window->table().count();
  ASSERT_GT(count, 3);
  EXPECT_EQ(f.map->status_bar()->currentMessage(), QStringLiteral("Added %1 gap areas").arg(count - 3));
  // New areas come after the old ones, so row 3 is the first of them and the file's areas keep
  // their priority.
  EXPECT_EQ(f.row(3).caption, "gap");
  EXPECT_EQ(f.row(3).sub_items.back(), "0");
  EXPECT_EQ(f.map->list_model()->rowCount(), count);
  EXPECT_EQ(f.window->document().selected_rows().size(), static_cast<std::size_t>(count - 3));
  EXPECT_EQ(f.window->table().selected(), 3) << "the main window shows the first of them";
  EXPECT_EQ(f.window->document().analysis().cover.uncovered, 0);
  EXPECT_TRUE(f.map->isWindowModified());

  // With nothing uncovered the command adds no row and no undo step, so the single Ctrl+Z below
  // still takes back the first run.
  cover->trigger();
  EXPECT_EQ(f.map->status_bar()->currentMessage(),
            QStringLiteral("every block is in an area; there are no gaps to cover"));
  EXPECT_EQ(f.window->table().count(), count);

  f.map->canvas()->setFocus();
  QTest::keyClick(f.map->canvas(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Big", "Inner", "East bank"}));
  EXPECT_FALSE(f.map->isWindowModified());
}

TEST(map_window_workplace, quitting_with_areas_but_no_file_asks_first) {
  // The plain fixture, because this case needs a window in which no file was opened.
  editor_fixture f;
  f.window->show_map_window();
  auto* map = dynamic_cast<map_window*>(f.window->map_view());
  EXPECT_EQ(map->windowTitle(), QStringLiteral("Navareo \u2014 map"));
  EXPECT_EQ(f.window->windowTitle(), QStringLiteral("Navareo"));
  EXPECT_TRUE(f.window->close()) << "nothing to lose";
  // close() hid the window, so it is shown again for the second half.
  f.window->show();
  // From here on there is an area that no file holds. The first close is refused, the second goes
  // through, and discard_questions shows that both asked.
  f.window->Glyxbtn_addClick();
  f.dialogs.discard_answer = false;
  EXPECT_FALSE(f.window->close());
  EXPECT_EQ(f.dialogs.discard_questions, 1);
  f.dialogs.discard_answer = true;
  EXPECT_TRUE(f.window->close());
  EXPECT_EQ(f.dialogs.discard_questions, 2);
}

// A table selection scrolls the map so the whole area is in view, without
// changing the zoom; Enter in the list zooms out when it does not fit.
TEST(map_window_workplace, selecting_elsewhere_pans_the_map_to_the_area) {
  workplace f;
  // At this fixed size and zoom 16 East bank does not fit as a whole, which is what makes Enter
  // zoom out further down.
  f.map->resize(600, 500);
  f.map->show();
  QApplication::processEvents();
  map_canvas* c = f.map->canvas();
  c->set_zoom(16);
  // The rectangle is in the viewport's own coordinates and stays the same while the map scrolls or
  // zooms; block_centre does not, so it is asked again after each step.
  const QRect vp = c->viewport()->rect();
  f.window->document().select_row(2);
  QApplication::processEvents();
  EXPECT_EQ(c->view().zoom, 16);
  EXPECT_TRUE(vp.contains(c->block_centre(150, 150))) << "the area's top-left block";
  f.window->document().select_row(0);
  QApplication::processEvents();
  EXPECT_TRUE(vp.contains(c->block_centre(0, 0)));
  QListView* list = f.map->area_list();
  list->setFocus();
  list->setCurrentIndex(f.map->list_model()->index(2));
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_LT(c->view().zoom, 16);
  EXPECT_TRUE(vp.contains(c->block_centre(150, 150)));
  // The last block of East bank: 150 + 50 - 1 = 199 both ways.
  EXPECT_TRUE(vp.contains(c->block_centre(199, 199))) << "the whole area after zooming out";
}

}  // namespace
}  // namespace navareo
