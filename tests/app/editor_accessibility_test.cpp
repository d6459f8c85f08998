// What a screen reader is told about the window: a frame named by its title,
// and a name for every button, entry field, the table and the map.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>

#include "app/editor_fixture.h"
#include "controls/glyxbtn.h"
#include "controls/kpx_edit.h"

namespace navareo {
namespace {

using testing::editor_fixture;

// Asks as a screen reader would, through the accessibility interface. Where an object has none,
// the returned text says so, which makes a failed comparison readable.
QString accessible_name(QObject* object) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
  return face ? face->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

TEST(editor_accessibility, the_window_is_a_frame_named_by_its_title) {
  editor_fixture f;
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(f.window.get());
  // Stops here on null, as both checks below use the interface.
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), QAccessible::Window);
  EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Navareo"));
}

TEST(editor_accessibility, every_control_has_a_name) {
  editor_fixture f;
  const auto buttons = f.window->findChildren<TGlyxbtn*>();
  // Without this check the loop would pass by finding no buttons at all.
  ASSERT_FALSE(buttons.isEmpty());
  for (TGlyxbtn* b : buttons) {
    EXPECT_FALSE(b->Caption().isEmpty()) << b->objectName().toStdString();
    // The spoken name is the caption, so a button without one would have nothing to be called by.
    EXPECT_EQ(accessible_name(b), b->Caption()) << b->objectName().toStdString();
  }
  for (TKPX_edit* e : f.window->findChildren<TKPX_edit*>())
    EXPECT_FALSE(accessible_name(e).isEmpty()) << e->objectName().toStdString();

  // Pairs an object name with the words to be spoken. The two can differ: no_w_ is announced as
  // "height" and list as "file info".
  const struct {
    const char* object;
    const char* name;
  } named[] = {
      {"name_", "name"},         {"left_", "left"},     {"top_", "top"},        {"w_", "width"},
      {"no_w_", "height"},       {"fxt_", "fxt entry"}, {"ListView1", "areas"}, {"PaintBox1", "map"},
      {"Image1", "map picture"}, {"list", "file info"},
  };
  for (const auto& n : named) {
    QWidget* w = f.window->findChild<QWidget*>(QString::fromLatin1(n.object));
    ASSERT_NE(w, nullptr) << n.object;
    EXPECT_EQ(accessible_name(w), QString::fromLatin1(n.name)) << n.object;
  }
}

}  // namespace
}  // namespace navareo
