/*
 * Checks the pages that build_about_tab and build_help_tab put into plain widgets: their texts,
 * geometry, fonts, colours, cursors and links. The fixture builds and shows both pages anew for
 * each of its tests, which then look up the children by object name through find. The history is
 * tested twice, as a plain function on short samples and as the label filled from NEWS.md. For the
 * link tests a url_recorder stands in for the desktop, so no browser or mail program starts.
 */
#include "app/about_tabs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <vector>

namespace {

// Both tabs at the size of the main window's tab sheets.
class about_tabs : public ::testing::Test {
 protected:
  void SetUp() override {
    about_.setFixedSize(599, 291);
    help_.setFixedSize(599, 291);
    navareo::build_about_tab(&about_);
    navareo::build_help_tab(&help_);
    about_.show();
    help_.show();
    // Delivers the events that showing the pages has queued, so that the tests read settled
    // geometries and scroll bar ranges.
    QApplication::processEvents();
  }

  // Looks in the about page first, then in the help page, at any depth. A child of another type
  // than T counts as missing. EXPECT records the failure but does not stop the test, so null is
  // returned, and a caller has to ASSERT before it uses the pointer.
  template <typename T = QWidget>
  T* find(const char* name) {
    T* w = about_.findChild<T*>(name);
    if (!w) w = help_.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  QWidget about_, help_;
};

// One blank after every line, "\n" between lines.
QString lines(std::initializer_list<const char*> ls) {
  QStringList out;
  for (const char* l : ls) out << QString(l) + ' ';
  return out.join('\n');
}

TEST_F(about_tabs, label_texts_are_verbatim) {
  struct row {
    const char* name;
    QString text;
  };
  // The comparison is exact, so the blanks before the line breaks and the spelling of the shown
  // texts count too. A changed label text has to be changed here as well.
  const std::vector<row> rows = {
      {"Label_about",
       "Navareo \n" + navareo::maker_notice() + " \nyou use this program on your own responsibility !!! "},
      {"Label_url", navareo::web_address()},
      {"Label_mail", navareo::mail_address()},
      {"help_", "help !"},
      {"probs_and_bugs", "problems and bugs ?"},
      {"text1",
       lines({"Navigational data is stored at end of map file.",
              "Each area consists of the name of area where it is, and how to say it.",
              "Each named area is a rectangle.",
              "Round and polygonal areas are not possible ...",
              "Overlapping of areas is allowed - first area has priority.",
              "Every block of the map should be in at least one area.",
              "",
              "fxt editing :",
              "",
              "each area has fxt number that is pointing to fxt file",
              "if your map uses style002 and area number is 10 then you need to edit this fxt line :",
              "",
              "[002area010]Woodside",
              "",
              "first number is style number (002) then there is text 'area' (leave it there)",
              "then there is area number (010)",
              "after that there is text that will be used by game to display area name",
              "",
              "edit this text to your area name ...",
              "",
              "you can add areas using small toolbar",
              "enter area data and click add button",
              "you can also add areas with drawing on map image",
              "",
              "you can edit area with clicking on it this will"})},
      {"text2",
       "put area data to toolbar then when you edit it press enter to change it \n \n"
       "visual editing on map image is currently not possible ... \n "},
      {"Q_and_A",
       "Q: i saved file and opened it again and some areas dissapeared ? \n"
       "A: wait few seconds (around 5) and reopen file again \n"
       "this is very strange and i don't know yet why it happens ... \n \n"
       "Q: i found a bug what should i do with it ? \n"
       "A: send it to my email adress specified in about tab. \n "},
  };
  for (const row& r : rows) {
    QLabel* l = find<QLabel>(r.name);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->text(), r.text) << r.name;
    // With Qt's default, AutoText, a label guesses from its text whether to draw it as rich text;
    // PlainText shows the characters as they are.
    EXPECT_EQ(l->textFormat(), Qt::PlainText) << r.name;
  }
  // The expected texts above come from these same functions, so an empty result would match an
  // empty label. These checks rule that out.
  EXPECT_FALSE(navareo::web_address().isEmpty());
  EXPECT_FALSE(navareo::mail_address().isEmpty());
  EXPECT_FALSE(navareo::maker_notice().isEmpty());
}

// "history : ", an empty line, then a block per release of NEWS.md: its
// heading, its entries' lines and an empty line; every line ends with one blank.
TEST(about_history, is_built_from_the_release_headings_and_entries) {
  struct news_case {
    const char* what;
    const char* news;
    QStringList lines;
  };
  // The first sample shows what is dropped: the title line, the "## " of a heading, the backquotes
  // and the indent of an entry's second line. That second line stays a line of its own. The result
  // ends with a blank, not a line break, or split would give one more, empty string.
  const news_case cases[] = {
      {"two releases",
       "# News\n\n## 0.2.0 (2027-01-04)\n- Added `undo`.\n- Fixed a long\n  entry.\n\n## 0.1.0 "
       "(unreleased)\n- "
       "Added the window.\n",
       {"history : ", " ", "0.2.0 (2027-01-04) ", "- Added undo. ", "- Fixed a long ", "entry. ", " ",
        "0.1.0 (unreleased) ", "- Added the window. ", " "}},
      {"nothing before the first heading counts", "# News\nsome words\n", {"history : ", " "}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(navareo::history_from_news(QString::fromUtf8(c.news)).split('\n'), c.lines) << c.what;
}

TEST_F(about_tabs, history_shows_the_projects_news_starting_with_this_version) {
  QLabel* history = find<QLabel>("Label4");
  ASSERT_NE(history, nullptr);
  // Read from the source tree, so the label must match the NEWS.md there and not some older copy.
  QFile news(QStringLiteral(NAVAREO_SOURCE_DIR "/NEWS.md"));
  ASSERT_TRUE(news.open(QIODevice::ReadOnly));
  EXPECT_EQ(history->text(), navareo::history_from_news(QString::fromUtf8(news.readAll())));
  const QStringList ls = history->text().split('\n');
  // The opening line, the empty line, a heading and at least one line below it; this also guards
  // the index 2 used next.
  ASSERT_GE(ls.size(), 4);
  EXPECT_TRUE(ls[2].startsWith(QStringLiteral(NAVAREO_VERSION " "))) << ls[2].toStdString();
}

// A child and where it should be, relative to its parent as QWidget::geometry gives it.
struct placed {
  const char* name;
  QRect geometry;
};

TEST_F(about_tabs, about_page_stacks_its_children_and_scrolls) {
  QLabel* history = find<QLabel>("Label4");
  ASSERT_NE(history, nullptr);
  // The history grows with NEWS.md and its height depends on the font, so it is measured, and what
  // lies below it is expected at an offset from h.
  const int h = history->height();
  // As high as its text, and more than a few lines.
  EXPECT_EQ(h, history->sizeHint().height());
  // The text has one line more than it has line breaks, so this bound leaves a line to spare.
  EXPECT_GE(h, history->text().count('\n') * history->fontMetrics().height());
  for (const placed& p : std::vector<placed>{{"Label_about", {0, 0, 579, 61}},
                                             {"Label_url", {0, 61, 579, 18}},
                                             {"Label_mail", {0, 79, 579, 18}},
                                             {"Label4", {0, 97, 579, h}},
                                             {"Image2", {0, 97 + h, 579, 71}},
                                             {"Image4", {63, 19, 64, 64}}}) {
    QWidget* w = find(p.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), p.geometry) << p.name;
  }
  auto* box = find<QScrollArea>("aboutbox");
  ASSERT_NE(box, nullptr);
  // Geometry does not tell which of two overlapping children is on top. Image4 starts at y 19,
  // inside the 61 pixels of Label_about, so childAt is asked at the picture's centre: 63 + 32 = 95
  // and 19 + 32 = 51.
  QWidget* page = box->widget();
  // The fixed heights are 61 + 18 + 18 + 71 = 168, to which the history adds h.
  EXPECT_EQ(page->height(), 168 + h);
  EXPECT_GT(page->height(), about_.height());
  EXPECT_EQ(box->geometry(), about_.rect());  // fills the tab
  EXPECT_TRUE(box->verticalScrollBar()->isVisible());
  EXPECT_FALSE(box->horizontalScrollBar()->isVisible());
  EXPECT_EQ(box->verticalScrollBar()->maximum(), page->height() - box->viewport()->height());
  // The skyline lies over the title, not under it.
  EXPECT_EQ(page->childAt(95, 51), find("Image4"));
}

// The labels follow each other without gaps inside a border of 8 pixels: 8 + 45 = 53, + 375 = 428,
// + 60 = 488, + 45 = 533, + 105 = 638, and 8 more make the panel's 646. A label that changes its
// height moves all those below it.
TEST_F(about_tabs, help_page_layout) {
  for (const placed& p : std::vector<placed>{{"Panel_text", {0, 0, 533, 646}},
                                             {"help_", {8, 8, 517, 45}},
                                             {"text1", {8, 53, 517, 375}},
                                             {"text2", {8, 428, 517, 60}},
                                             {"probs_and_bugs", {8, 488, 517, 45}},
                                             {"Q_and_A", {8, 533, 517, 105}},
                                             {"Image3", {365, 88, 68, 85}}}) {
    QWidget* w = find(p.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), p.geometry) << p.name;
  }
  auto* box = find<QScrollArea>("ScrollBox2");
  ASSERT_NE(box, nullptr);
  QWidget* panel = find("Panel_text");
  EXPECT_EQ(box->widget(), panel);
  EXPECT_EQ(box->geometry(), help_.rect());
  EXPECT_EQ(box->verticalScrollBar()->maximum(), 646 - box->viewport()->height());
  // The centre of Image3, which lies within the rectangle of text1: the picture has to be above
  // the label.
  EXPECT_EQ(panel->childAt(365 + 34, 88 + 42), find("Image3"));
  // The help text fits its labels: no line is cut off at the side or the bottom.
  for (const char* name : {"help_", "text1", "text2", "probs_and_bugs", "Q_and_A"}) {
    // The size hint is the room the text needs in the font in use, so this fails when a wider or
    // higher font no longer fits the fixed sizes.
    auto* l = find<QLabel>(name);
    EXPECT_LE(l->sizeHint().height(), l->height()) << name;
    EXPECT_LE(l->sizeHint().width(), l->width()) << name;
  }
}

// text2 goes on with the sentence that text1 ends: its first line follows
// text1's last one as closely as the lines within a label follow each other.
TEST_F(about_tabs, help_text_reads_on_from_one_label_into_the_next) {
  QWidget* panel = find("Panel_text");
  ASSERT_NE(panel, nullptr);
  // grab draws the whole panel, also the part scrolled out of view, so rows down to 487 can be
  // read.
  const QImage img = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Tells whether pixel row y has a dark pixel. The columns end at 359 because Image3 starts at
  // 365 and its pixels would count as text.
  auto inked = [&](int y) {
    for (int x = 8; x < 360; ++x)  // left of the wrench
      if (qGray(img.pixel(x, y)) < 128) return true;
    return false;
  };
  // -1 stands for no ink found, which the two ASSERT lines turn into a failure before the distance
  // is taken.
  int last_of_text1 = -1, first_of_text2 = -1;
  for (int y = 53; y < 428; ++y)
    if (inked(y)) last_of_text1 = y;
  // Goes upwards from the last row of text2, so that the value left at the end is the topmost
  // inked row.
  for (int y = 488 - 1; y >= 428; --y)
    if (inked(y)) first_of_text2 = y;
  ASSERT_GE(last_of_text1, 0);
  ASSERT_GE(first_of_text2, 0);
  // Last ink at row 420 and first at 428 gives 8 and passes; from a distance of 10 on the test
  // fails.
  EXPECT_LT(first_of_text2 - last_of_text1, 10)
      << "a blank band from " << last_of_text1 << " to " << first_of_text2;
}

TEST_F(about_tabs, fonts_colours_and_cursors) {
  struct look {
    const char* name;
    int pixel_size;
    bool bold, underline;
    QColor colour;
    Qt::CursorShape cursor;
  };
  for (const look& k : std::vector<look>{
           {"Label_about", 12, true, false, Qt::white, Qt::ArrowCursor},
           {"Label_url", 12, true, true, QColor(0, 255, 255), Qt::PointingHandCursor},
           {"Label_mail", 12, true, true, QColor(0, 255, 255), Qt::PointingHandCursor},
           {"Label4", 12, false, false, Qt::white, Qt::ArrowCursor},
           {"help_", 37, true, false, QColor(128, 0, 0), Qt::ArrowCursor},
           {"probs_and_bugs", 37, true, false, QColor(128, 0, 0), Qt::ArrowCursor},
           {"text1", 12, true, false, Qt::black, Qt::ArrowCursor},
       }) {
    QWidget* w = find(k.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->font().pixelSize(), k.pixel_size) << k.name;
    EXPECT_EQ(w->font().bold(), k.bold) << k.name;
    EXPECT_EQ(w->font().underline(), k.underline) << k.name;
    // WindowText is the role in which a label draws its text.
    EXPECT_EQ(w->palette().color(QPalette::WindowText), k.colour) << k.name;
    EXPECT_EQ(w->cursor().shape(), k.cursor) << k.name;
  }
  EXPECT_EQ(find("Image2")->cursor().shape(), Qt::PointingHandCursor);
  // The viewport is the part of a scroll area that lies behind the page, so its colour shows
  // wherever the page does not reach.
  EXPECT_EQ(find<QScrollArea>("aboutbox")->viewport()->palette().color(QPalette::Window), QColor(Qt::black));
  EXPECT_EQ(find<QScrollArea>("ScrollBox2")->viewport()->palette().color(QPalette::Window),
            QColor(Qt::white));
}

// Takes the place of the desktop's link handler while a test runs.
class url_recorder : public QObject {
  Q_OBJECT
 public:
  // openUrl now calls the slot open, found by its name, for these three schemes. That needs
  // Q_OBJECT, and so the moc file included at the end.
  url_recorder() {
    for (const char* scheme : {"https", "http", "mailto"})
      QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  // The handlers hold for the whole process, so they are taken off again for the tests that
  // follow.
  ~url_recorder() override {
    for (const char* scheme : {"https", "http", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
  }
  std::vector<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened.push_back(url); }
};

TEST_F(about_tabs, link_labels_open_their_targets) {
  url_recorder rec;
  QTest::mouseClick(find("Label_url"), Qt::LeftButton);
  QTest::mouseClick(find("Label_mail"), Qt::LeftButton);
  // ASSERT, since the next two lines index the vector.
  ASSERT_EQ(rec.opened.size(), 2u);
  EXPECT_EQ(rec.opened[0], QUrl(navareo::web_address()));
  EXPECT_EQ(rec.opened[1], QUrl("mailto:" + navareo::mail_address()));
}

TEST_F(about_tabs, other_clicks_open_nothing) {
  // One recorder watches all the clicks, so a link opened by any of them fails the test at the
  // end.
  url_recorder rec;
  QTest::mouseClick(find("Image2"), Qt::LeftButton);  // the banner: a hand, but no command
  QTest::mouseClick(find("Image4"), Qt::LeftButton);
  QTest::mouseClick(find("Label4"), Qt::LeftButton);
  QTest::mouseClick(find("Label_url"), Qt::RightButton);
  // Pressed on the link but let go outside it.
  QWidget* url = find("Label_url");
  // The label is 18 pixels high: y 5 lies on it, y 40 below it. The release still goes to the
  // label, as Qt sends it to the widget where the button was pressed.
  QTest::mousePress(url, Qt::LeftButton, {}, QPoint(10, 5));
  QTest::mouseRelease(url, Qt::LeftButton, {}, QPoint(10, 40));
  EXPECT_TRUE(rec.opened.empty());
}

}  // namespace

#include "about_tabs_test.moc"
