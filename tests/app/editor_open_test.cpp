#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTabBar>
#include <QTimer>

#include "app/editor_fixture.h"
#include "controls/kpx_caretmemo.h"
#include "map_builder.h"
#include "mapfile/load_cmp.h"

namespace navareo {
namespace {

using testing::editor_fixture;
using testing::map_builder;
using testing::read_bytes;
using testing::shown_message;

std::vector<std::string> report_lines(TEditor& w) {
  std::vector<std::string> lines;
  for (const auto& l : w.list->toPlainText().split(QLatin1Char('\n'))) lines.push_back(l.toStdString());
  return lines;
}

map_builder two_areas() {
  map_builder m;
  m.records = {{10, 20, 30, 5, 7, "Park"},
               {0, 0, 255, 255, 1,
                "\x8A"
                "koda"}};
  return m;
}

TEST(editor_open, open_loads_twice_and_shows_report_label_and_rows) {
  editor_fixture f;
  TEditor& w = *f.window;
  w.PageControl_tabs->setCurrentIndex(2);
  const auto path = f.dir.write("city.cmp", two_areas().build());
  f.dialogs.files.push_back(path);
  w.Glyxbtn_loadClick();
  EXPECT_EQ(f.dialogs.filters, std::vector<QString>{"*.cmp"});
  EXPECT_EQ(w.PageControl_tabs->currentIndex(), 0);
  EXPECT_EQ(w.table().count(), 2);
  EXPECT_EQ(w.ListView1->model()->data(w.ListView1->model()->index(1, 0)).toString(), "Škoda");
  EXPECT_EQ(w.Label1->text().toStdString(), "file : \"" + path + "\" zones : 2");
  const auto lines = report_lines(w);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[3], "city.cmp");
  EXPECT_EQ(lines.back(), "trash after end : 0 bytes");
  EXPECT_EQ(lines.size(), 13u);  // the second load's report replaced the first
  EXPECT_TRUE(f.dialogs.messages.empty());
  EXPECT_EQ(w.state().current_file, path);
}

TEST(editor_open, version_330_shows_the_warning_once_per_load) {
  editor_fixture f;
  map_builder m = two_areas();
  m.header.version = 330;
  f.dialogs.files.push_back(f.dir.write("old.cmp", m.build()));
  f.window->Glyxbtn_loadClick();
  const shown_message warning{
      "Warning ! map format vrsion is not 331 !!!\n\npress ok to continue loading ...", false};
  EXPECT_EQ(f.dialogs.messages, (std::vector<shown_message>{warning, warning}));
  EXPECT_EQ(f.window->table().count(), 2);
}

TEST(editor_open, failed_load_is_silent_and_leaves_the_table_empty) {
  editor_fixture f;
  TEditor& w = *f.window;
  f.dialogs.files.push_back(f.dir.write("good.cmp", two_areas().build()));
  w.Glyxbtn_loadClick();
  auto bytes = two_areas().build();
  bytes.resize(bytes.size() - 10);
  f.dialogs.files.push_back(f.dir.write("short.cmp", bytes));
  w.Glyxbtn_loadClick();
  EXPECT_EQ(w.table().count(), 0);
  EXPECT_TRUE(f.dialogs.messages.empty());
  EXPECT_EQ(report_lines(w).back(), "trash after end : -10 bytes");
  EXPECT_TRUE(w.Label1->text().endsWith(" zones : 2"));  // the label keeps the last good load

  // Cancelling the dialog changes nothing, not even the table.
  w.Glyxbtn_addClick();
  w.Glyxbtn_loadClick();
  EXPECT_EQ(w.table().count(), 1);
}

TEST(editor_open, missing_file_keeps_the_previous_file_for_the_picture) {
  editor_fixture f;
  TEditor& w = *f.window;
  const auto good = f.dir.write("good.cmp", two_areas().build());
  w.open_map(good);
  w.open_map(f.dir.file("gone.cmp"));
  EXPECT_EQ(w.state().current_file, good);
  EXPECT_EQ(w.table().count(), 0);
  EXPECT_TRUE(f.dialogs.messages.empty());
}

TEST(editor_open, standard_error_box_has_title_icon_and_full_stop) {
  testing::temp_dir dir;
  ::setenv("XDG_CACHE_HOME", dir.file("cache").c_str(), 1);
  TEditor w;  // the real dialogs
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QTimer::singleShot(0, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->accept();
      }
    }
  });
  w.reporter().report("Cannot open file /maps/x.cmp");
  EXPECT_EQ(title, "Navareo");
  EXPECT_EQ(text, "Cannot open file /maps/x.cmp.");
  EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST(editor_open, save_writes_the_table_and_confirms) {
  editor_fixture f;
  TEditor& w = *f.window;
  map_builder m = two_areas();
  m.trailer = testing::signature("sig");
  const auto path = f.dir.write("city.cmp", m.build());
  w.open_map(path);
  w.Glyxbtn_addClick();
  w.Glyxbtn_saveClick();
  EXPECT_EQ(f.dialogs.messages, (std::vector<shown_message>{{"navigation data saved !", false}}));
  m.records.push_back({0, 0, 0, 0, 0, "new area"});
  m.trailer.clear();
  EXPECT_EQ(read_bytes(path), m.build());
}

TEST(editor_open, save_before_any_file_shows_the_error_box) {
  editor_fixture f;
  f.window->Glyxbtn_saveClick();
  ASSERT_EQ(f.errors().size(), 1u);
  EXPECT_TRUE(f.errors()[0].starts_with("Cannot open file")) << f.errors()[0];
}

TEST(editor_open, scratch_files_are_prepared_and_removed_at_close) {
  editor_fixture f;
  EXPECT_EQ(testing::folder_entries(f.scratch()), std::vector<std::string>{"navdata-done.txt"});
  f.window->close();
  EXPECT_TRUE(testing::folder_entries(f.scratch()).empty());
}

}  // namespace
}  // namespace navareo
