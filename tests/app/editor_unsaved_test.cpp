/*
 * Checks when the editor asks about unsaved changes before closing or loading, and that a map file
 * dropped on the window is opened. The fixture's dialogs stand in for the user: a test queues the
 * answers beforehand, then reads back which questions were asked and whether the file dialog came
 * up.
 */
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "app/editor_fixture.h"
#include "map_builder.h"

namespace navareo {
namespace {

using answer = window_dialogs::unsaved_answer;
using testing::editor_fixture;
using testing::map_builder;
using testing::read_bytes;

map_builder one_area() {
  map_builder m;
  m.records = {{1, 2, 3, 4, 5, "One"}};
  return m;
}

// Drags the URL onto the window and drops it there, as a file manager does;
// true when the window took the drag.
bool drop_on(TEditor& window, const QUrl& url) {
  // Both events only point to this data, so it has to outlive them. The drop is sent even if the
  // enter was refused; the result reports the enter alone.
  QMimeData data;
  data.setUrls({url});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(&window, &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(&window, &drop);
  QApplication::processEvents();
  return enter.isAccepted();
}

TEST(editor_unsaved, closing_asks_only_when_the_table_changed) {
  struct close_case {
    bool edit;
    // Without a value no answer is queued and no question is expected; otherwise exactly one
    // question must come, carrying the map's path.
    std::optional<answer> reply;
    bool closes;
    bool saved;
  };
  const close_case cases[] = {
      {false, std::nullopt, true, false},
      {true, answer::cancel, false, false},
      {true, answer::discard, true, false},
      {true, answer::save, true, true},
  };
  for (const auto& c : cases) {
    editor_fixture f;
    const auto bytes = one_area().build();
    const auto path = f.dir.write("m.cmp", bytes);
    f.window->open_map(path);
    if (c.edit) f.window->Glyxbtn_addClick();
    if (c.reply) f.dialogs.unsaved_answers.push_back(*c.reply);
    EXPECT_EQ(f.window->close(), c.closes);
    EXPECT_EQ(f.dialogs.unsaved_questions,
              c.reply ? std::vector<std::string>{path} : std::vector<std::string>{});
    // The added area changes what a save writes, so differing bytes show that the file was saved;
    // cancel and discard must leave them alone.
    EXPECT_EQ(read_bytes(path) != bytes, c.saved);
  }
}

TEST(editor_unsaved, open_asks_first_and_cancel_keeps_everything) {
  editor_fixture f;
  const auto path = f.dir.write("m.cmp", one_area().build());
  f.window->open_map(path);
  f.window->Glyxbtn_addClick();
  f.dialogs.unsaved_answers.push_back(answer::cancel);
  f.window->Glyxbtn_loadClick();
  EXPECT_TRUE(f.dialogs.filters.empty());  // the file dialog never opened
  EXPECT_EQ(f.window->table().count(), 2);
  // A save settles the table: no question afterwards.
  f.window->Glyxbtn_saveClick();
  EXPECT_FALSE(f.window->has_unsaved_changes());
  f.window->Glyxbtn_loadClick();
  // Still the one question from the cancelled load, while the file dialog, not opened then, has
  // now come up once.
  EXPECT_EQ(f.dialogs.unsaved_questions.size(), 1u);
  EXPECT_EQ(f.dialogs.filters.size(), 1u);
}

TEST(editor_unsaved, dropping_a_map_file_opens_it) {
  editor_fixture f;
  const auto path = f.dir.write("dropped.cmp", one_area().build());
  EXPECT_TRUE(drop_on(*f.window, QUrl::fromLocalFile(QString::fromStdString(path))));
  EXPECT_EQ(f.window->state().current_file, path);
  ASSERT_EQ(f.window->table().count(), 1);
  EXPECT_EQ(f.window->table().row(0)->caption, "One");
}

// A dropped file's name reaches the load as the file system's bytes, also
// when it is not UTF-8, as file managers percent-encode such names.
TEST(editor_unsaved, a_dropped_file_opens_by_the_exact_bytes_of_its_name) {
  // The first name is valid UTF-8 with a space and a '#', which would start a URL's fragment if
  // left unencoded. The second holds bytes that no UTF-8 text contains, so the URL is built from
  // the raw bytes and not through a QString.
  for (const std::string name : {"dropped \xc3\xa9 #1.cmp", "dropped-\xff\xfe.cmp"}) {
    editor_fixture f;
    const auto path = f.dir.write(name, one_area().build());
    EXPECT_TRUE(drop_on(
        *f.window, QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"))));
    EXPECT_EQ(f.window->state().current_file, path);
    EXPECT_EQ(f.window->table().count(), 1);
  }
}

}  // namespace
}  // namespace navareo
