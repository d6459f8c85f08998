// The map window's clipboard: copy, cut, paste and duplicate of areas
// through the system clipboard, with the keys of the Edit menu.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <string>
#include <vector>

#include "app/area_clipboard.h"
#include "app/area_panel.h"
#include "app/editor_fixture.h"
#include "app/map_canvas.h"
#include "app/map_window.h"
#include "map_builder.h"

namespace navareo {
namespace {

using testing::editor_fixture;
using testing::map_builder;

struct clipboard_window : editor_fixture {
  map_window* map = nullptr;

  clipboard_window() {
    map_builder m;
    m.records = {
        {0, 0, 100, 100, 1, "Big, old"}, {10, 10, 20, 20, 2, "Inner"}, {150, 150, 50, 50, 12, "\x8Akoda"}};
    window->open_map(dir.write("town.cmp", m.build()));
    window->show_map_window();
    map = dynamic_cast<map_window*>(window->map_view());
    map->activateWindow();
    map->canvas()->setFocus();
    QApplication::processEvents();
  }
  map_document& doc() const { return window->document(); }
  std::vector<std::string> names() const { return testing::names(*window); }
  void key(QWidget* to, QKeyCombination key) {
    QTest::keyClick(to, key.key(), key.keyboardModifiers());
    QApplication::processEvents();
  }
  void on_map(QKeyCombination k) { key(map->canvas(), k); }
  static QClipboard* clipboard() { return QGuiApplication::clipboard(); }
  static void put_text(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    clipboard()->setMimeData(data);
  }
};

// Ctrl+C puts the selected areas on the clipboard in table order as `zones`
// prints them, and as their JSON under the program's own type.
TEST(map_window_clipboard, copy_gives_the_zones_texts) {
  clipboard_window f;
  f.doc().select_rows({2, 0});
  f.on_map(Qt::CTRL | Qt::Key_C);
  const QMimeData* data = f.clipboard()->mimeData();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->text().toStdString(),
            "name,left,top,width,height,fxt\r\n\"Big, old\",0,0,100,100,1\r\nŠkoda,150,150,50,50,12\r\n");
  EXPECT_EQ(
      data->data(zones_mime_type).toStdString(),
      "[\n  {\"name\": \"Big, old\", \"left\": 0, \"top\": 0, \"width\": 100, \"height\": 100, \"fxt\": 1},\n"
      "  {\"name\": \"Škoda\", \"left\": 150, \"top\": 150, \"width\": 50, \"height\": 50, \"fxt\": "
      "12}\n]\n");
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Big, old", "Inner", "\x8Akoda"}));
  EXPECT_EQ(f.map->status_bar()->currentMessage(), QStringLiteral("2 areas copied"));
}

// Ctrl+V puts the areas in after the last selected one, selected, as one
// undo step; without a selection they go at the end.
TEST(map_window_clipboard, paste_inserts_after_the_selection_as_one_step) {
  clipboard_window f;
  f.doc().select_rows({2, 1});
  f.on_map(Qt::CTRL | Qt::Key_C);
  f.doc().select_rows({0});
  f.on_map(Qt::CTRL | Qt::Key_V);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Big, old", "Inner", "\x8Akoda", "Inner", "\x8Akoda"}));
  EXPECT_EQ(f.window->table().row(2)->sub_items, (std::vector<std::string>{"150", "150", "50", "50", "12"}));
  EXPECT_EQ(f.doc().selected_rows(), (std::vector<int>{1, 2}));
  EXPECT_EQ(f.window->fields().text(field::name), "Inner") << "the fields follow the first pasted area";
  ASSERT_TRUE(f.doc().undo());
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Big, old", "Inner", "\x8Akoda"}));
  EXPECT_EQ(f.doc().selected_rows(), (std::vector<int>{0}));
  ASSERT_TRUE(f.doc().redo());
  EXPECT_EQ(f.doc().selected_rows(), (std::vector<int>{1, 2}));
  ASSERT_TRUE(f.doc().undo());

  // After the last of several selected areas.
  f.doc().select_rows({0, 1});
  f.on_map(Qt::CTRL | Qt::Key_V);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Big, old", "Inner", "Inner", "\x8Akoda", "\x8Akoda"}));
  EXPECT_EQ(f.doc().selected_rows(), (std::vector<int>{2, 3}));
  ASSERT_TRUE(f.doc().undo());

  // Cells copied from a spreadsheet: tabs, no header line.
  f.doc().clear_selection();
  f.put_text(QStringLiteral("Harbour\t1\t2\t3\t4\t5\nDocks, west\t6\t7\t8\t9\t10\n"));
  f.on_map(Qt::CTRL | Qt::Key_V);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Big, old", "Inner", "\x8Akoda", "Harbour", "Docks, west"}));
  EXPECT_EQ(f.doc().selected_rows(), (std::vector<int>{3, 4}));
  EXPECT_EQ(f.map->status_bar()->currentMessage(), QStringLiteral("2 areas pasted"));
}

// One line that replace refuses refuses the whole paste, and the status
// line names it.
TEST(map_window_clipboard, a_refused_line_pastes_nothing_and_is_named) {
  clipboard_window f;
  f.put_text(QStringLiteral("name,left,top,width,height,fxt\r\nA,1,2,3,4,5\r\nB,1,2,3,4,256\r\n"));
  f.on_map(Qt::CTRL | Qt::Key_V);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Big, old", "Inner", "\x8Akoda"}));
  EXPECT_EQ(f.map->status_bar()->currentMessage(),
            QStringLiteral("Nothing was pasted: line 3: fxt 256 is outside 0 to 255"));
  EXPECT_FALSE(f.doc().has_unsaved_changes());
}

// Ctrl+X copies and deletes, one step; Ctrl+D puts in exact copies.
TEST(map_window_clipboard, cut_and_duplicate) {
  clipboard_window f;
  f.doc().select_rows({0, 2});
  f.on_map(Qt::CTRL | Qt::Key_X);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Inner"}));
  EXPECT_EQ(f.clipboard()->text().toStdString(),
            "name,left,top,width,height,fxt\r\n\"Big, old\",0,0,100,100,1\r\nŠkoda,150,150,50,50,12\r\n");
  ASSERT_TRUE(f.doc().undo());
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Big, old", "Inner", "\x8Akoda"}));
  EXPECT_EQ(f.doc().selected_rows(), (std::vector<int>{0, 2}));

  // A row text that is not written as the file would write it stays so.
  f.doc().select_row_and_load_fields(0);
  f.window->document().set_field_text(field::fxt, "007");
  f.doc().apply_fields(key_enter);
  f.doc().select_rows({0, 1});
  f.on_map(Qt::CTRL | Qt::Key_D);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Big, old", "Inner", "Big, old", "Inner", "\x8Akoda"}));
  EXPECT_EQ(*f.window->table().row(2), *f.window->table().row(0));
  EXPECT_EQ(f.window->table().row(2)->sub_items[4], "007");
  EXPECT_EQ(f.doc().selected_rows(), (std::vector<int>{2, 3}));
  ASSERT_TRUE(f.doc().undo());
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Big, old", "Inner", "\x8Akoda"}));
  EXPECT_EQ(f.doc().selected_rows(), (std::vector<int>{0, 1}));
}

// In a text field the keys act on its text, not on the areas.
TEST(map_window_clipboard, a_text_field_keeps_its_own_keys) {
  clipboard_window f;
  f.doc().select_row_and_load_fields(0);
  f.put_text(QStringLiteral("Inner"));
  QLineEdit* filter = f.map->filter_box();
  filter->setFocus();
  QApplication::processEvents();
  f.key(filter, Qt::CTRL | Qt::Key_V);
  f.key(filter, Qt::CTRL | Qt::Key_D);
  EXPECT_EQ(filter->text(), QStringLiteral("Inner"));
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Big, old", "Inner", "\x8Akoda"}));
  filter->selectAll();
  f.key(filter, Qt::CTRL | Qt::Key_X);
  EXPECT_EQ(filter->text(), QString());
  EXPECT_EQ(f.clipboard()->text(), QStringLiteral("Inner"));
  EXPECT_EQ(f.names(), (std::vector<std::string>{"Big, old", "Inner", "\x8Akoda"}));
}

}  // namespace
}  // namespace navareo
