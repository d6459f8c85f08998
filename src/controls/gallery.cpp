// Shows every look of the three controls in one window, for checking the
// drawing by eye (and by screenshot).
#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "controls/glyxbtn.h"
#include "controls/kpx_caretmemo.h"
#include "controls/kpx_edit.h"

namespace {

// A 16 x 16 folder on a magenta background, which the button turns into its
// face colour.
QImage folder_glyph() {
  // RGB32 has no alpha channel, so the background has to be marked by a colour.
  QImage img(16, 16, QImage::Format_RGB32);
  img.fill(QColor(255, 0, 255));
  QPainter p(&img);
  p.fillRect(1, 3, 6, 2, QColor(200, 160, 0));
  p.fillRect(1, 5, 14, 9, QColor(240, 200, 40));
  p.setPen(QColor(120, 90, 0));
  // A one-pixel pen draws one pixel beyond the given width and height, so 13 x 8 outlines exactly
  // the 14 x 9 body filled above.
  p.drawRect(1, 5, 13, 8);
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("controls"));
  // Installed on the window, the layout makes it the parent of each widget added below, so those
  // made with new are deleted with it.
  auto* grid = new QGridLayout(&window);
  grid->setSpacing(8);
  const QImage glyph = folder_glyph();

  struct look {
    const char* name;
    bool flat;
    bool down;
  };
  const look looks[] = {
      {"raised", false, false}, {"sunken", false, true}, {"flat up", true, false}, {"flat down", true, true}};
  int row = 0;
  for (const look& l : looks) {
    grid->addWidget(new QLabel(QString::fromLatin1(l.name)), row, 0);
    // Column 1 gets the button without a picture and column 2 the same look with one.
    for (int with_glyph = 0; with_glyph < 2; ++with_glyph) {
      auto* b = new navareo::TGlyxbtn;
      b->setFixedSize(83, 23);
      b->set_Caption(QStringLiteral("Open"));
      b->set_flat(l.flat);
      b->set_down(l.down);
      if (with_glyph) b->set_Glyph(glyph);
      grid->addWidget(b, row, 1 + with_glyph);
    }
    ++row;
  }

  // The loop has used rows 0 to 3, so this button and the checkbox one share row 4.
  auto* disabled = new navareo::TGlyxbtn;
  disabled->setFixedSize(83, 23);
  disabled->set_Caption(QStringLiteral("disabled"));
  disabled->set_Glyph(glyph);
  disabled->set_Enabled(false);
  grid->addWidget(new QLabel(QStringLiteral("disabled")), row, 0);
  grid->addWidget(disabled, row, 1);

  // The one control here with a second caption, rounded edges and a colour of its own, so these
  // settings are seen together.
  auto* check = new navareo::TGlyxbtn;
  check->setFixedSize(83, 23);
  check->set_checkbox(true);
  check->set_Caption(QStringLiteral("off"));
  check->set_Caption_down(QStringLiteral("on"));
  check->set_down(true);
  check->set_roundededges(true);
  check->set_Color(QColor(200, 220, 255));
  grid->addWidget(check, row, 2);
  ++row;

  auto* focused = new navareo::TGlyxbtn;
  focused->setFixedSize(83, 23);
  focused->set_Caption(QStringLiteral("focused"));
  // Only one control holds the focus; this flat one shows its inset-2
  // rectangle when tabbed to.
  auto* focused_flat = new navareo::TGlyxbtn;
  focused_flat->setFixedSize(59, 21);
  focused_flat->set_Caption(QStringLiteral("delete"));
  focused_flat->set_flat(true);
  grid->addWidget(new QLabel(QStringLiteral("focus")), row, 0);
  grid->addWidget(focused, row, 1);
  grid->addWidget(focused_flat, row, 2);
  ++row;

  auto* edit = new navareo::TKPX_edit;
  // Turns off Qt's own line edit frame, so that it is not drawn as well as the flat look's edge.
  edit->setFrame(false);
  edit->set_flat(true);
  edit->set_Alignment(navareo::taCenter);
  edit->set_numbersonly(true);
  // Digits only, to suit the numbersonly setting above; the other field holds letters and leaves
  // that setting alone.
  edit->setText(QStringLiteral("123"));
  edit->setFixedSize(50, 18);
  auto* name = new navareo::TKPX_edit;
  name->setFrame(false);
  name->set_flat(true);
  name->set_Alignment(navareo::taCenter);
  name->setText(QStringLiteral("new area"));
  name->setFixedSize(70, 18);
  grid->addWidget(new QLabel(QStringLiteral("edits")), row, 0);
  grid->addWidget(name, row, 1);
  grid->addWidget(edit, row, 2);
  ++row;

  auto* memo = new navareo::TKPX_caretmemo;
  memo->setReadOnly(true);
  memo->set_Alignment(navareo::taCenter);
  // Both bars are forced on because six short lines might not need them, and their drawing is to
  // be seen too.
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The last line tells plain text from rich text: read as markup, it would lose its tags and turn
  // bold.
  for (const char* line : {" ", " ", " ", "sample.cmp", "style file : 1", "<b>not bold</b>"}) {
    memo->add_line(QString::fromLatin1(line));
  }
  memo->setFixedHeight(130);
  // Spans all three columns, so the width follows the grid while the height stays at 130.
  grid->addWidget(memo, row, 0, 1, 3);

  window.show();
  // Focus once the window is up, so that the focus rectangle can be seen.
  QTimer::singleShot(200, focused, [&window, focused] {
    window.activateWindow();
    focused->setFocus(Qt::TabFocusReason);
  });
  return app.exec();
}
