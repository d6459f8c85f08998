/*
 * Follows map files through opening, editing, saving and closing, with the results read from the
 * window as well as from the bytes on disk. Maps are built in memory, written to the fixture's
 * temporary folder and opened through the button or by path, with dialog answers queued before the
 * action that asks for them. Expected files come from the same builder with the edit applied to
 * its records, so a save is compared byte for byte. Two tests use the real message boxes instead
 * of scripted ones and answer them from a timer.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <functional>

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

// Empty lines are kept, and an empty report still gives one empty line, so taking the last line is
// valid even then.
std::vector<std::string> report_lines(TEditor& w) {
  std::vector<std::string> lines;
  for (const auto& l : w.list->toPlainText().split(QLatin1Char('\n'))) lines.push_back(l.toStdString());
  return lines;
}

// The second name starts with the single byte 0x8A, which the list is expected to show as Š, so
// the sample also covers text outside ASCII. Its 255 by 255 size is the largest a one-byte field
// can hold.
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
  // Starts on another tab, so that finding tab 0 afterwards shows that Open switched to it.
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
  // One click gives the warning twice, because opening loads the map two times.
  EXPECT_EQ(f.dialogs.messages, (std::vector<shown_message>{warning, warning}));
  EXPECT_EQ(f.window->table().count(), 2);
}

// A failed Open says why and changes neither the open map, nor its table, nor
// the file that "save" writes to; the report keeps the lines it got to.
TEST(editor_open, a_failed_open_says_why_and_keeps_the_open_map) {
  // A failing path, a part of the error text it must give, and the last line the report is left
  // with.
  struct failure_case {
    const char* what;
    std::function<std::string(testing::temp_dir&)> make;  // the path to open
    const char* reason;
    const char* last_report_line;  // "" : the good map's report stays
  };
  const failure_case cases[] = {
      {"missing", [](testing::temp_dir& d) { return d.file("gone.cmp"); }, "No such file or directory", ""},
      {"a folder",
       [](testing::temp_dir& d) {
         ::mkdir(d.file("folder.cmp").c_str(), 0700);
         return d.file("folder.cmp");
       },
       "Is a directory", ""},
      {"a socket",
       [](testing::temp_dir& d) {
         const std::string path = d.file("socket.cmp");
         // Binding creates an entry in the folder that stays after the socket is closed. The path
         // therefore exists, but opening it as a file fails.
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         // The copy is bounded by sun_path and always terminated; the path has to fit there for
         // the socket to appear under the name that is returned.
         std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
         ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
         ::close(s);
         return path;
       },
       "No such device or address", ""},
      {"shorter than a header",
       [](testing::temp_dir& d) {
         return d.write("tiny.cmp", {1, 2, 3});
       },
       "shorter than the 28 bytes", "tiny.cmp"},
      {"navigation data past the end",
       [](testing::temp_dir& d) {
         auto bytes = two_areas().build();
         // Cutting 10 bytes off the end leaves the header's size as it was, so the data would end
         // 10 bytes past the file and the report counts -10.
         bytes.resize(bytes.size() - 10);
         return d.write("short.cmp", bytes);
       },
       "does not fit in the file", "trash after end : -10 bytes"},
      {"negative navigation size",
       [](testing::temp_dir& d) {
         map_builder m = two_areas();
         // Keeps the size given on the next line instead of the real one. Counting from a data end
         // 35 bytes before the start, the 70 bytes of the two areas leave 70 + 35 = 105 after it.
         m.set_nav_size = false;
         m.header.nav_size = -35;
         return d.write("negative.cmp", m.build());
       },
       "negative size (-35)", "trash after end : 105 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    editor_fixture f;
    TEditor& w = *f.window;
    const auto good = f.dir.write("good.cmp", two_areas().build());
    w.open_map(good);
    w.Glyxbtn_addClick();  // an edit not yet saved
    const std::string bad = c.make(f.dir);
    // The missing path, the folder and the socket have no content to compare, so the check for an
    // untouched file is limited to regular ones.
    const bool bad_is_file = std::filesystem::is_regular_file(bad);
    const auto bad_before = bad_is_file ? read_bytes(bad) : std::vector<std::uint8_t>{};
    f.dialogs.files.push_back(bad);
    // The added row makes Open ask about unsaved changes. Without this answer the script would
    // cancel, and the bad file would not be reached.
    f.dialogs.unsaved_answers.push_back(window_dialogs::unsaved_answer::discard);
    w.Glyxbtn_loadClick();

    ASSERT_EQ(f.errors().size(), 1u);
    EXPECT_NE(f.errors()[0].find("Cannot load map file " + bad), std::string::npos) << f.errors()[0];
    EXPECT_NE(f.errors()[0].find(c.reason), std::string::npos) << f.errors()[0];
    EXPECT_EQ(report_lines(w).back(), *c.last_report_line ? c.last_report_line : "trash after end : 0 bytes");
    EXPECT_EQ(w.state().current_file, good);
    // Two areas from the file and the added one: choosing to discard must not cost the edit when
    // the open then fails.
    EXPECT_EQ(w.table().count(), 3);
    EXPECT_EQ(w.Label1->text().toStdString(), "file : \"" + good + "\" zones : 3");
    EXPECT_TRUE(w.has_unsaved_changes());

    // "save" writes the open map, edit included, and never the failed file.
    w.Glyxbtn_saveClick();
    map_builder saved = two_areas();
    saved.records.push_back({0, 0, 0, 0, 0, "new area"});
    EXPECT_EQ(read_bytes(good), saved.build());
    if (bad_is_file) {
      EXPECT_EQ(read_bytes(bad), bad_before);
    }
  }
}

// With no earlier map to fall back on, the failed path must not become the current file; otherwise
// the save that follows would write into the damaged map.
TEST(editor_open, a_failed_first_open_leaves_nothing_to_save_into) {
  editor_fixture f;
  TEditor& w = *f.window;
  auto bytes = two_areas().build();
  bytes.resize(bytes.size() - 10);
  const auto bad = f.dir.write("short.cmp", bytes);
  EXPECT_FALSE(w.open_map(bad));
  EXPECT_EQ(f.errors().size(), 1u);
  EXPECT_EQ(w.state().current_file, "");
  EXPECT_EQ(w.Label1->text(), "file : \"none\" zones : 0");
  w.Glyxbtn_saveClick();
  EXPECT_EQ(f.errors().size(), 2u);  // nowhere to save to
  EXPECT_EQ(read_bytes(bad), bytes);

  // Cancelling the dialog changes nothing, not even the table.
  w.Glyxbtn_addClick();
  w.Glyxbtn_loadClick();
  EXPECT_EQ(w.table().count(), 1);
}

TEST(editor_open, a_file_name_that_is_not_utf8_opens_and_shows_through_the_code_page) {
  editor_fixture f;
  TEditor& w = *f.window;
  // The byte E9 followed by a plain letter is not valid UTF-8. The path must keep it unchanged for
  // opening, while label and report show it as é.
  const auto path = f.dir.write("n\xe9v.cmp", two_areas().build());
  ASSERT_TRUE(w.open_map(path));
  EXPECT_EQ(w.state().current_file, path);
  EXPECT_EQ(w.table().count(), 2);
  EXPECT_TRUE(w.Label1->text().endsWith(QStringLiteral("/n\u00e9v.cmp\" zones : 2")))
      << w.Label1->text().toStdString();
  EXPECT_EQ(report_lines(w)[3], "n\u00e9v.cmp");
}

// Qt's model tester watches the list view's model while maps are opened
// over a table (its rows cleared and replaced), a failed open leaves it, and
// rows are added, moved and deleted.
TEST(editor_open, the_list_view_model_stays_consistent_through_opens_and_edits) {
  editor_fixture f;
  TEditor& w = *f.window;
  // In Fatal mode the first inconsistency ends the program, so the calls below need no checks of
  // their own. The tester is declared after the fixture and is therefore destroyed before the
  // model it watches.
  QAbstractItemModelTester tester(w.ListView1->model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  map_builder empty;
  const auto good = f.dir.write("good.cmp", two_areas().build());
  const auto none = f.dir.write("none.cmp", empty.build());
  w.Glyxbtn_addClick();
  w.open_map(good);
  w.open_map(f.dir.file("gone.cmp"));
  w.Glyxbtn_addClick();
  // Row 2 is the one just added after the two from the file. It moves up to 1 and back down to 2,
  // so both directions are real moves.
  w.document().select_row(2);
  w.upClick();
  w.downClick();
  w.Glyxbtn1Click();
  w.open_map(good);
  w.open_map(none);
  EXPECT_EQ(w.ListView1->model()->rowCount(), 0);
  w.open_map(good);
  EXPECT_EQ(w.ListView1->model()->rowCount(), 2);
}

TEST(editor_open, standard_error_box_has_title_icon_and_full_stop) {
  testing::temp_dir dir;
  ::setenv("XDG_CACHE_HOME", dir.file("cache").c_str(), 1);
  TEditor w;  // the real dialogs
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Has to be queued before the report, which does not return until the box is closed. The timer
  // fires inside the box's own event loop, notes what it shows and accepts it.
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
  // The full stop is added by the reporter; the text passed in has none.
  EXPECT_EQ(text, "Cannot open file /maps/x.cmp.");
  EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST(editor_open, save_writes_the_table_and_confirms) {
  editor_fixture f;
  TEditor& w = *f.window;
  map_builder m = two_areas();
  // The map starts with extra bytes after its navigation data. The expected file has none: a save
  // is to write the new row and drop that trailer.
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

// With no current file the save ends in an error box rather than asking for a name.
TEST(editor_open, save_before_any_file_shows_the_error_box) {
  editor_fixture f;
  f.window->Glyxbtn_saveClick();
  ASSERT_EQ(f.errors().size(), 1u);
  EXPECT_TRUE(f.errors()[0].starts_with("Cannot open file")) << f.errors()[0];
}

TEST(editor_open, scratch_files_are_prepared_and_removed_at_close) {
  editor_fixture f;
  EXPECT_EQ(testing::folder_entries(f.scratch()), std::vector<std::string>{"navdata-done.txt"});
  // The window object still exists after close(), so the removal belongs to closing and does not
  // wait for the destructor.
  f.window->close();
  EXPECT_TRUE(testing::folder_entries(f.scratch()).empty());
}

TEST(editor_open, open_save_and_close_wait_for_a_running_save) {
  editor_fixture f;
  TEditor& w = *f.window;
  map_builder m = two_areas();
  const auto path = f.dir.write("city.cmp", m.build());
  const auto other = f.dir.write("other.cmp", map_builder().build());
  w.open_map(path);
  w.Glyxbtn_addClick();
  // Queued so that an Open getting through would have a file to load and would show up in the
  // checks below.
  f.dialogs.files.push_back(other);
  // Without this flag the test would also pass if the save never handled events and the calls in
  // the timer never ran.
  bool ran = false;
  // Runs inside the save, when it lets the window handle its events.
  QTimer::singleShot(0, &w, [&] {
    ran = true;
    w.Glyxbtn_loadClick();
    w.open_map(other);
    w.Glyxbtn_saveClick();
    w.close();
  });
  w.Glyxbtn_saveClick();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(f.dialogs.filters.empty());  // no open dialog while saving
  // A single confirmation shows that the save asked for from within the first one did not run.
  EXPECT_EQ(f.dialogs.messages, (std::vector<shown_message>{{"navigation data saved !", false}}));
  EXPECT_EQ(w.state().current_file, path);
  m.records.push_back({0, 0, 0, 0, 0, "new area"});
  EXPECT_EQ(read_bytes(path), m.build());
  EXPECT_EQ(read_bytes(other), map_builder().build());
  // The close asked for during the save happens once it is over.
  EXPECT_TRUE(w.isVisible());
  // The postponed close is carried out from the event loop, so the window is still visible until
  // events are processed.
  QApplication::processEvents();
  EXPECT_FALSE(w.isVisible());
}

TEST(editor_open, a_map_changed_on_disk_is_saved_only_after_the_question) {
  for (const bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "overwrite" : "cancel");
    editor_fixture f;
    TEditor& w = *f.window;
    const auto path = f.dir.write("city.cmp", two_areas().build());
    w.open_map(path);
    w.Glyxbtn_addClick();
    // Stands for another program's change: the file is rewritten with one area fewer after the
    // window has read it.
    map_builder theirs = two_areas();
    theirs.records.pop_back();
    testing::write_bytes(path, theirs.build());
    f.dialogs.overwrite_answers.push_back(overwrite);
    w.Glyxbtn_saveClick();
    EXPECT_EQ(f.dialogs.overwrite_questions, std::vector<std::string>{path});
    EXPECT_TRUE(f.errors().empty());
    // Cancelling keeps the edit marked as unsaved, so it can still be saved later; overwriting
    // clears the mark.
    EXPECT_EQ(w.has_unsaved_changes(), !overwrite);
    map_builder ours = two_areas();
    ours.records.push_back({0, 0, 0, 0, 0, "new area"});
    // After a cancel the other version must be intact on disk. After an overwrite the file holds
    // the window's rows and nothing of the change made meanwhile.
    EXPECT_EQ(read_bytes(path), overwrite ? ours.build() : theirs.build());
  }
}

TEST(editor_open, the_changed_on_disk_question_cancels_on_escape) {
  const auto dialogs = make_real_dialogs();
  for (const bool press_overwrite : {false, true}) {
    QString text;
    QStringList buttons;
    // The question blocks until it is answered, so the answer is queued first and runs inside the
    // box's event loop.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      text = box->text();
      // Button texts may carry an & that marks the shortcut letter; it is removed before
      // comparing.
      for (auto* b : box->buttons()) buttons << b->text().remove(QLatin1Char('&'));
      if (press_overwrite) {
        // The button is found by its role, so the click does not depend on the wording, which is
        // checked separately below.
        for (auto* b : box->buttons())
          if (box->buttonRole(b) == QMessageBox::AcceptRole) b->click();
      } else {
        // Escape has to count as Cancel, so closing the box in haste does not overwrite the file.
        QTest::keyClick(box, Qt::Key_Escape);
      }
    });
    EXPECT_EQ(dialogs->ask_overwrite_changed(nullptr, QStringLiteral("/maps/x.cmp")), press_overwrite);
    EXPECT_EQ(text, QStringLiteral("/maps/x.cmp changed on disk since it was opened"));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Overwrite its zones"), QStringLiteral("Cancel")}));
  }
}

}  // namespace
}  // namespace navareo
