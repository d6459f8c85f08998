// about_preview: shows the About tab, the help tab or all pictures in a small
// window, to look at them without the editor around them.
//   about_preview about | help | pictures [end]
// With "end", the tab is scrolled to its bottom.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>
#include <QWidget>
#include <cstdio>

#include "app/about_tabs.h"
#include "app/pictures.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("about");
  QWidget window;
  window.setWindowTitle("Navareo " + what);
  window.setWindowIcon(navareo::program_icon());
  if (what == "about" || what == "help") {
    // The tab sheet's client area in the main window.
    window.setFixedSize(599, 291);
    if (what == "about")
      navareo::build_about_tab(&window);
    else
      navareo::build_help_tab(&window);
    if (argc > 2 && QString(argv[2]) == "end") {
      window.show();  // lays the page out so the scroll range is known
      auto* box = window.findChild<QScrollArea*>();
      box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    }
  } else if (what == "pictures") {
    auto* row = new QHBoxLayout(&window);
    for (const QImage& img :
         {navareo::folder_glyph(), navareo::disc_glyph(), navareo::up_glyph(), navareo::down_glyph(),
          navareo::cross_glyph(), navareo::skyline_picture(), navareo::banner_picture(),
          navareo::wrench_picture(), navareo::builtin_map_picture()}) {
      auto* l = new QLabel;
      l->setPixmap(QPixmap::fromImage(img));
      row->addWidget(l);
    }
  } else {
    std::fprintf(stderr, "usage: about_preview about|help|pictures\n");
    return 2;
  }
  window.move(0, 0);
  window.show();
  return app.exec();
}
