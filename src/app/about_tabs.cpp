/*
 * Builds two scrollable pages, each a widget of fixed size whose labels are placed by coordinates.
 * Both builders take a scroll area from scroll_box, create the labels on a page without a parent,
 * stack them with stack_top, lay a picture over them and hand the page to the scroll area. The
 * About page grows with the history text, which is measured before stacking; the help page has
 * constant heights that must agree with the number of text lines. Link labels get their clicks
 * through an event filter.
 */
#include "app/about_tabs.h"

#include <QCursor>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>
#include <initializer_list>
#include <utility>

#include "app/pictures.h"
#include "controls/field_look.h"

namespace navareo {
namespace {

constexpr int about_width = 579;  // the About page's children, aligned to the top
constexpr int help_panel_width = 533;
// The heights given to stack_top in build_help_tab add up to 630, and a border of 8 above and
// below makes 646. A help line added or removed changes this value too.
constexpr int help_panel_height = 646;
constexpr int help_panel_border = 8;

const QColor aqua(0, 255, 255);
const QColor maroon(128, 0, 0);

// Each line of a label's text ends with one blank; lines are separated by "\n".
QString lines_text(std::initializer_list<const char*> lines) {
  // An empty line becomes a single blank, so "a" and "" give "a \n ". The bytes are read as UTF-8.
  QStringList out;
  for (const char* line : lines) out << QString::fromUtf8(line) + ' ';
  return out.join('\n');
}

QFont heading_font() {
  QFont f("Verdana");
  // A size in pixels keeps the heading within its label of 45 pixels whatever the screen's
  // resolution in points.
  f.setPixelSize(37);
  f.setBold(true);
  return f;
}

void set_text_colour(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  w->setPalette(p);
}

void set_ground(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  p.setColor(QPalette::Base, c);
  w->setPalette(p);
  // Without this a child widget leaves its background to its parent and the palette colour would
  // not be painted.
  w->setAutoFillBackground(true);
}

// Names the label and gives it plain text that starts at its very edge.
QLabel* with_plain_text(QLabel* l, const char* name, const QString& text) {
  l->setObjectName(name);
  // The default format guesses, and would render text that looks like HTML as rich text.
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  l->setContentsMargins(0, 0, 0, 0);
  l->setMargin(0);
  l->setIndent(0);
  return l;
}

QLabel* text_label(QWidget* parent, const char* name, const QString& text) {
  return with_plain_text(new QLabel(parent), name, text);
}

// A label of plain text lines that lie a fixed distance apart. The help
// labels are as high as their lines at 15 pixels each, the line spacing of
// the original fonts; Linux fonts space lines more tightly, and the text of
// one label would then stop short of the next one that continues it.
class pitched_label : public QLabel {
 public:
  pitched_label(QWidget* parent, int pitch) : QLabel(parent), pitch_(pitch) {}

  QSize sizeHint() const override {
    // One line more than there are line breaks: 24 breaks at a pitch of 15 give 375, the height
    // build_help_tab sets for text1.
    return {QLabel::sizeHint().width(), static_cast<int>(text().count('\n') + 1) * pitch_};
  }

 protected:
  // Replaces QLabel's own painting completely, so the label's alignment and word wrap have no
  // effect here. Font and colour still come from the widget, which is why set_text_colour works on
  // these labels too.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    int y = 0;
    for (const QString& line : text().split('\n')) {
      p.drawText(QRect(0, y, width(), pitch_), Qt::AlignLeft | Qt::AlignTop, line);
      y += pitch_;
    }
  }

 private:
  int pitch_;
};

constexpr int help_line_pitch = 15;

// The picture keeps its own size and is centred in whatever geometry the label gets later.
QLabel* picture_label(QWidget* parent, const char* name, const QImage& picture) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setPixmap(QPixmap::fromImage(picture));
  l->setAlignment(Qt::AlignCenter);
  return l;
}

// Places children one below the other, each the given width, from y = top;
// returns the bottom of the last one. The About and help pages are laid out
// once and never resized, so plain geometry is all they need.
int stack_top(std::initializer_list<std::pair<QWidget*, int>> children, int left, int top, int width) {
  // Each top is the sum of the heights before it. On the help page the labels start at 8, 53, 428,
  // 488 and 533, and the result is 638.
  for (auto [w, height] : children) {
    w->setGeometry(left, top, width, height);
    top += height;
  }
  return top;
}

// A label's click: the left button released over it. Installed on the two
// link labels, which have no click signal of their own.
class click_filter : public QObject {
 public:
  click_filter(QObject* parent, std::function<void()> on_click)
      : QObject(parent), on_click_(std::move(on_click)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* w = qobject_cast<QWidget*>(watched);
      const auto* me = static_cast<QMouseEvent*>(event);
      // Qt keeps sending mouse events to the widget where the button went down, so a release after
      // dragging away arrives here with a position outside the label. The rectangle test drops it,
      // which lets the user cancel a click.
      if (w && me->button() == Qt::LeftButton && w->rect().contains(me->position().toPoint())) {
        on_click_();
        // The release ends here and reaches neither the label nor its parent.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> on_click_;
};

void on_click(QWidget* w, std::function<void()> handler) {
  // The label is the filter's parent, so the filter and its handler live exactly as long as the
  // label.
  w->installEventFilter(new click_filter(w, std::move(handler)));
}

// Reuses the sheet's layout if it has one, otherwise creates one without margins so that the
// scroll area fills the sheet. The sheet owns both.
QScrollArea* scroll_box(QWidget* tab_sheet, const char* name) {
  auto* layout = tab_sheet->layout();
  if (!layout) {
    layout = new QVBoxLayout(tab_sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  auto* box = new QScrollArea(tab_sheet);
  box->setObjectName(name);
  // The page keeps the size its builder gave it, and the bars appear when the view is smaller.
  // Each builder must therefore resize its page itself.
  box->setWidgetResizable(false);
  box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The scroll bars follow the thumb while it is dragged.
  box->verticalScrollBar()->setTracking(true);
  box->horizontalScrollBar()->setTracking(true);
  layout->addWidget(box);
  return box;
}

}  // namespace

// The three settings must expand to string literals, as QStringLiteral builds its data at compile
// time.
QString web_address() { return QStringLiteral(NAVAREO_WEB_ADDRESS); }
QString mail_address() { return QStringLiteral(NAVAREO_MAIL_ADDRESS); }
QString maker_notice() { return QStringLiteral(NAVAREO_NOTICE); }

QString about_title_text() {
  // lines_text takes UTF-8 pointers, so the converted bytes are held in a variable that outlives
  // the call.
  const QByteArray notice = maker_notice().toUtf8();
  return lines_text({"Navareo", notice.constData(), "you use this program on your own responsibility !!!"});
}

// Walks the lines with one piece of state, whether a release heading has been seen; text before
// the first heading is dropped. For example "intro\n## 0.1.0\n\n- new `x`" gives the lines
// "history : ", " ", "0.1.0 ", "- new x " and " ". Empty lines of the source are skipped, and the
// blank ones between blocks are added here.
QString history_from_news(const QString& news) {
  QStringList out{"history : ", " "};
  bool in_block = false;
  for (QString line : news.split('\n')) {
    while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    // The blank is part of the test, so a "### " line is no release heading and is kept as entry
    // text, hashes included.
    if (line.startsWith(QLatin1String("## "))) {
      if (in_block) out << " ";
      out << line.mid(3).trimmed() + ' ';
      in_block = true;
    } else if (in_block && !line.trimmed().isEmpty()) {
      // An entry and the lines that continue it, as the file breaks them.
      out << line.trimmed().remove('`') + ' ';
    }
  }
  // Closes the last block, which has no following heading to do it. Without any heading just the
  // two opening lines remain.
  if (in_block) out << " ";
  return out.join('\n');
}

QString history_text() {
  register_pictures();
  QFile file(":/navareo/NEWS.md");
  QString news;
  // If the resource cannot be opened, news stays empty and the label shows the opening lines
  // alone.
  if (file.open(QIODevice::ReadOnly)) news = QString::fromUtf8(file.readAll());
  return history_from_news(news);
}

// fromUserInput also accepts an address without a scheme and completes it.
void Label_urlClick() { QDesktopServices::openUrl(QUrl::fromUserInput(web_address())); }

void Label_mailClick() { QDesktopServices::openUrl(QUrl("mailto:" + mail_address())); }

void build_about_tab(QWidget* tab_sheet) {
  QScrollArea* aboutbox = scroll_box(tab_sheet, "aboutbox");
  aboutbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  aboutbox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  set_ground(aboutbox->viewport(), Qt::black);

  auto* page = new QWidget;
  page->setObjectName("aboutbox_page");
  set_ground(page, Qt::black);

  QLabel* title = text_label(page, "Label_about", about_title_text());
  title->setFont(arial_font(12, true));
  title->setAlignment(Qt::AlignCenter);
  set_text_colour(title, Qt::white);

  // The label later gets the full page width, so a click beside the underlined text counts as
  // well.
  auto link = [page](const char* name, const QString& text, void (*handler)()) {
    QLabel* l = text_label(page, name, text);
    QFont f = arial_font(12, true);
    f.setUnderline(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    set_text_colour(l, aqua);
    l->setCursor(Qt::PointingHandCursor);
    on_click(l, handler);
    return l;
  };
  QLabel* url = link("Label_url", web_address(), &Label_urlClick);
  QLabel* mail = link("Label_mail", mail_address(), &Label_mailClick);

  QLabel* history = text_label(page, "Label4", history_text());
  history->setFont(arial_font(12, false));
  history->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  set_text_colour(history, Qt::white);
  // Measured with the label's own font and text, so both must be set before this. Neither the
  // label nor the measurement wraps lines; the height of 100000 is just ample room.
  const int history_height =
      QFontMetrics(history->font())
          .boundingRect(QRect(0, 0, about_width, 100000), Qt::AlignHCenter | Qt::AlignTop, history->text())
          .height();

  // The banner shows a hand but does nothing when clicked.
  QLabel* banner = picture_label(page, "Image2", banner_picture());
  banner->setCursor(Qt::PointingHandCursor);

  // The first three rows take 97 pixels, so the history starts at y = 97 and the page is 168
  // pixels higher than the history.
  const int bottom = stack_top({{title, 61}, {url, 18}, {mail, 18}, {history, history_height}, {banner, 71}},
                               0, 0, about_width);
  page->resize(about_width, bottom);

  QLabel* skyline = picture_label(page, "Image4", skyline_picture());
  // Lies over the stack instead of in it, covering y from 19 to 83 at the left of the title and
  // link rows. A click on the picture does not reach the link below it.
  skyline->setGeometry(63, 19, 64, 64);
  skyline->raise();

  // The scroll area takes ownership of the page, which had no parent until now.
  aboutbox->setWidget(page);
}

void build_help_tab(QWidget* tab_sheet) {
  QScrollArea* box = scroll_box(tab_sheet, "ScrollBox2");
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  box->setFont(arial_font(12, true));
  set_ground(box->viewport(), Qt::white);

  auto* panel = new QFrame;
  panel->setObjectName("Panel_text");
  panel->setFrameShape(QFrame::NoFrame);
  // The body labels set no font of their own and inherit this one; headings override it.
  panel->setFont(arial_font(12, true));
  set_ground(panel, Qt::white);
  panel->resize(help_panel_width, help_panel_height);

  auto heading = [panel](const char* name, const char* text) {
    QLabel* l = text_label(panel, name, text);
    l->setFont(heading_font());
    l->setAlignment(Qt::AlignCenter);
    set_text_colour(l, maroon);
    return l;
  };
  auto body = [panel](const char* name, const QString& text) {
    QLabel* l = with_plain_text(new pitched_label(panel, help_line_pitch), name, text);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    set_text_colour(l, Qt::black);
    return l;
  };

  QLabel* help = heading("help_", "help !");
  QLabel* text1 =
      body("text1", lines_text({
                        "Navigational data is stored at end of map file.",
                        "Each area consists of the name of area where it is, and how to say it.",
                        "Each named area is a rectangle.",
                        "Round and polygonal areas are not possible ...",
                        "Overlapping of areas is allowed - first area has priority.",
                        "Every block of the map should be in at least one area.",
                        "",
                        "fxt editing :",
                        "",
                        "each area has fxt number that is pointing to fxt file",
                        "if your map uses style002 and area number is 10 then you need to edit this "
                        "fxt line :",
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
                        "you can edit area with clicking on it this will",
                    }));
  // Continues the last sentence of text1, so the two labels must touch without a gap.
  QLabel* text2 = body("text2", lines_text({
                                    "put area data to toolbar then when you edit it press enter to change it",
                                    "",
                                    "visual editing on map image is currently not possible ...",
                                    "",
                                }));
  QLabel* probs = heading("probs_and_bugs", "problems and bugs ?");
  QLabel* q_and_a = body("Q_and_A", lines_text({
                                        "Q: i saved file and opened it again and some areas dissapeared ?",
                                        "A: wait few seconds (around 5) and reopen file again",
                                        "this is very strange and i don't know yet why it happens ...",
                                        "",
                                        "Q: i found a bug what should i do with it ?",
                                        "A: send it to my email adress specified in about tab.",
                                        "",
                                    }));

  // The body heights are line counts times help_line_pitch: 25 lines make 375, 4 make 60 and 7
  // make 105. Change a height together with its text, and help_panel_height with the sum.
  stack_top({{help, 45}, {text1, 375}, {text2, 60}, {probs, 45}, {q_and_a, 105}}, help_panel_border,
            help_panel_border, help_panel_width - 2 * help_panel_border);

  QLabel* wrench = picture_label(panel, "Image3", wrench_picture());
  // Covers x from 365 to 433 and y from 88 to 173, over the right part of text1, whose lines run
  // on beneath it.
  wrench->setGeometry(365, 88, 68, 85);
  wrench->raise();

  box->setWidget(panel);
}

}  // namespace navareo
