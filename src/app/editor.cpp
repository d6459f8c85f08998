/*
 * Builds the main window, binds its controls to a map_document and mirrors the document back into
 * them. Input runs from a control's callback through a short handler into the document;
 * announcements return through document_changed and the table model's callbacks. The syncing_ flag
 * breaks that loop: while a mirror function writes a control, the control's own signals are
 * ignored. Construction has a fixed order: the failure sink, the widgets, their failure routes,
 * and then the bindings, which need the widgets to exist. Work that has to wait for the end of a
 * Qt event or of a document call is queued.
 */
#include "app/editor.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QTabBar>
#include <QTableView>
#include <algorithm>
#include <cstdio>

#include "app/about_tabs.h"
#include "app/area_table_model.h"
#include "app/map_window_factory.h"
#include "app/picture_image.h"
#include "app/pictures.h"
#include "app/window_title.h"
#include "areas/area_rules.h"
#include "base/cp1250.h"
#include "base/file_io.h"
#include "base/ui_services.h"
#include "controls/field_look.h"
#include "controls/glyxbtn.h"
#include "controls/key_codes.h"
#include "controls/kpx_caretmemo.h"
#include "controls/kpx_edit.h"
#include "controls/window_activation.h"
#include "mapfile/save_cmp.h"
#include "mapview/drag.h"
#include "mapview/overlay_box.h"
#include "mapview/raw_qimage.h"
#include "mapview/traw_image.h"

namespace navareo {
namespace {

// The window's texts are UTF-8, except where a file name is part of them: a
// name comes from the file system as bytes, and one that is not UTF-8 (an
// older map named in an 8-bit code page) is shown through the program's
// 8-bit code page instead of losing its letters.
QString from_utf8(const std::string& s) {
  // Stateless makes a sequence cut off at the end count as an error, instead of being kept for a
  // next call.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
  if (!utf8.hasError()) return text;
  // One bad byte sends the whole text through the code page, not just that byte. A name holding a
  // lone 0xE8 takes this way.
  return QString::fromStdString(utf8_from_cp1250(s));
}

QString message_text(const std::string& text) { return from_utf8(message_with_newlines(text)); }

QFrame* lowered_panel(QWidget* parent, const char* name, QRect geometry) {
  auto* p = new QFrame(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  p->setLineWidth(1);
  p->setGeometry(geometry);
  return p;
}

// The maximum length limits what the user types or pastes, never a text a
// command sets: a longer text widens the limit until it has been shortened.
void fit_max_length(TKPX_edit* e, int limit) {
  // QLineEdit cuts its text to a smaller maximum, so the limit never goes below the present
  // length. With a limit of 3 and a text of 5 it stays 5, drops to 4 after one deletion, and rests
  // at 3.
  const int wanted = std::max(limit, static_cast<int>(e->text().size()));
  if (e->maxLength() != wanted) e->setMaxLength(wanted);
}

// Whether a key press that the table has while it holds the focus is one of
// its own keys. Tab and Shift+Tab move the focus on to the next control, and
// Ctrl, Alt and Meta pressed alone begin a chord such as one of the window's
// shortcuts (those chords themselves never reach the table: the shortcut
// takes them first).
bool is_table_key(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
      // These keys are neither recorded as held down nor handed to the document. Shift alone is
      // not among them and counts as a table key.
      return false;
    default:
      return true;
  }
}

// Screen readers see the window as a frame (a top-level window) named by its title.
QAccessibleInterface* window_accessible(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String(TEditor::staticMetaObject.className()))
    if (auto* window = qobject_cast<TEditor*>(object))
      return new QAccessibleWidget(window, QAccessible::Window);
  // Null lets Qt go on to its other factories for objects that are not this window.
  return nullptr;
}

// The one local file a drop names, as the bytes of its path. A file name
// need not be UTF-8, and a QString would replace what is not, so the path is
// taken from the URL's percent-encoded form and decoded to bytes.
std::optional<std::string> dropped_local_file(const QMimeData& data) {
  const auto urls = data.urls();
  // A drop of several files, or of something that is not a file, is refused as a whole.
  if (urls.size() != 1 || !urls.first().isLocalFile()) return std::nullopt;
  const QUrl& url = urls.first();
  if (!url.host().isEmpty() && url.host() != QStringLiteral("localhost"))
    return url.toLocalFile().toStdString();  // a share of another host: as Qt names it
  // A path ending in %E8.cmp gives back the single byte 0xE8 before the dot, which is not valid
  // UTF-8 but is the name the file system knows.
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

}  // namespace

// The null pointer tells the constructor both public ones share that the window must make and own
// its document.
TEditor::TEditor(std::unique_ptr<window_dialogs> dialogs, QWidget* parent)
    : TEditor(static_cast<map_document*>(nullptr), std::move(dialogs), parent) {}

TEditor::TEditor(map_document& document, std::unique_ptr<window_dialogs> dialogs, QWidget* parent)
    : TEditor(&document, std::move(dialogs), parent) {}

// document_ binds to *own_document_ when none is passed in, so own_document_ has to be declared,
// and thus initialised, before document_.
TEditor::TEditor(map_document* document, std::unique_ptr<window_dialogs> dialogs, QWidget* parent)
    : QWidget(parent),
      dialogs_(std::move(dialogs)),
      own_document_(document ? nullptr : std::make_unique<map_document>()),
      document_(document ? *document : *own_document_) {
  document_.set_ui(this);
  document_.set_picture_file_reader(
      [](const std::string& path) { return picture_of_image(load_picture(path)); });
  // Set before build, so that a failure reported while the widgets are made already has somewhere
  // to go.
  reporter().set_sink([this](const std::string& message) { show_failure(message); });
  build();
  // Every control and the map box report the failures of their callbacks here.
  for (auto* route : failure_routes()) route->set_failure_reporter(&reporter());
  // The bindings reach into nearly every control and into the table's selection model, so they can
  // only follow build.
  bind();
  FormCreate();
}

TEditor::~TEditor() {
  // The map window goes first: it works on a document this window may own, and its actions call
  // back into this window.
  map_window_.reset();
  // From here no announcement reaches widgets that are about to go. The document may be a shared
  // one that lives on, so the ui and the sink that point at this window are taken back as well.
  document_subscription_.reset();
  document_.set_ui(nullptr);
  reporter().set_sink(nullptr);
  // The widgets outlive the reporter by a moment (Qt deletes the children
  // after the members): what they meet while going goes to standard error.
  for (auto* route : failure_routes()) route->set_failure_reporter(nullptr);
}

std::vector<failure_route*> TEditor::failure_routes() {
  std::vector<failure_route*> routes;
  // findChildren searches the whole tree below the window, so controls nested in panels and sheets
  // are found too. The cast picks out the widgets that also derive from failure_route.
  for (QWidget* w : findChildren<QWidget*>())
    if (auto* route = dynamic_cast<failure_route*>(w)) routes.push_back(route);
  return routes;
}

// ---------------------------------------------------------------- layout

TGlyxbtn* TEditor::make_button(QWidget* parent, const char* name, const QString& caption, QRect geometry,
                               int font_pixels) {
  auto* b = new TGlyxbtn(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(geometry);
  b->setFont(arial_font(font_pixels));
  b->set_font_color(QPalette::ButtonText);  // black, or light under a dark theme
  b->set_Caption(caption);
  return b;
}

// Makes the controls as children of the window or of its panels, so Qt deletes them and the
// members are plain pointers that own nothing. The sheets are filled before the tab order is set,
// because that order names controls on them.
void TEditor::build() {
  // A static, so the factory is installed once per process however many windows are built.
  static const bool accessible = [] {
    QAccessible::installFactory(window_accessible);
    return true;
  }();
  (void)accessible;
  setObjectName(QStringLiteral("Editor"));
  setWindowTitle(QStringLiteral("Navareo"));
  setWindowIcon(program_icon());
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(623, 373);
  move(220, 112);
  setFont(arial_font(11));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
  setPalette(pal);
  setAutoFillBackground(true);
  setAcceptDrops(true);
  build_top_bar();
  auto* open_key = new QShortcut(QKeySequence::Open, this);
  connect(open_key, &QShortcut::activated, this, [this] { Glyxbtn_loadClick(); });
  auto* save_key = new QShortcut(QKeySequence::Save, this);
  connect(save_key, &QShortcut::activated, this, [this] { Glyxbtn_saveClick(); });
  // Quitting goes through close, so closeEvent can still refuse it.
  auto* quit_key = new QShortcut(QKeySequence::Quit, this);
  connect(quit_key, &QShortcut::activated, this, &QWidget::close);
  // Spelled out rather than QKeySequence::Undo and ::Redo, which differ from
  // desktop to desktop: both redo chords work everywhere.
  auto* undo_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
  connect(undo_key, &QShortcut::activated, this, &TEditor::undo);
  for (const QKeySequence& chord :
       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
    auto* redo_key = new QShortcut(chord, this);
    connect(redo_key, &QShortcut::activated, this, &TEditor::redo);
  }
  auto* map_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), this);
  connect(map_key, &QShortcut::activated, this, [this] { show_map_window(); });
}

void TEditor::build_top_bar() {
  Glyxbtn_load = make_button(this, "Glyxbtn_load", QStringLiteral("Open"), {8, 8, 83, 27}, 11);
  Glyxbtn_load->set_Glyph(folder_glyph());
  Glyxbtn_save = make_button(this, "Glyxbtn_save", QStringLiteral("save"), {99, 8, 83, 27}, 11);
  Glyxbtn_save->set_Glyph(disc_glyph());

  Panel = lowered_panel(this, "Panel", {191, 8, 425, 27});
  Label1 = new QLabel(QString::fromLatin1(initial_zone_label), Panel);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(1, 1, 423, 25);
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setWordWrap(true);
  Label1->setFont(arial_font(11));

  Glyxbtn2 = make_button(this, "Glyxbtn2", QStringLiteral("test"), {447, 38, 48, 23}, 11);
  Glyxbtn2->setVisible(false);

  // The page control: a tab bar on top of four sheets of 599 x 291.
  PageControl = new QWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  PageControl->setGeometry(8, 45, 607, 320);
  auto* frame = new QFrame(PageControl);
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  frame->setGeometry(0, 23, 607, 297);
  PageControl_tabs = new QTabBar(PageControl);
  PageControl_tabs->setObjectName(QStringLiteral("PageControl_tabs"));
  PageControl_tabs->setDrawBase(false);
  PageControl_tabs->setExpanding(false);
  PageControl_tabs->setGeometry(2, 0, 603, 24);
  PageControl_pages = new QStackedWidget(PageControl);
  PageControl_pages->setGeometry(4, 25, 599, 291);
  const char* const sheet_names[] = {"navigation_data", "fileinfo", "About", "f1_tab"};
  const char* const captions[] = {"Navigation data", "file info", "About", "help !"};
  QWidget* sheets[4];
  // A sheet and its tab must get the same index, because the tab bar's currentChanged is wired
  // straight to the stack's setCurrentIndex. Index 0 has to stay the navigation sheet: opening a
  // map switches to it by number.
  for (int i = 0; i < 4; ++i) {
    sheets[i] = new QWidget;
    sheets[i]->setObjectName(QString::fromLatin1(sheet_names[i]));
    sheets[i]->setFixedSize(599, 291);
    PageControl_pages->addWidget(sheets[i]);
    PageControl_tabs->addTab(QString::fromLatin1(captions[i]));
  }
  navigation_data = sheets[0];
  fileinfo = sheets[1];
  About = sheets[2];
  f1_tab = sheets[3];
  connect(PageControl_tabs, &QTabBar::currentChanged, PageControl_pages, &QStackedWidget::setCurrentIndex);
  PageControl_tabs->setCurrentIndex(0);

  build_navigation_tab(navigation_data);

  list = new TKPX_caretmemo(fileinfo);
  list->setObjectName(QStringLiteral("list"));
  list->setAccessibleName(QStringLiteral("file info"));
  list->setGeometry(0, 0, 599, 291);
  list->setReadOnly(true);
  list->set_flat(false);
  list->set_Alignment(taCenter);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  build_about_tab(About);
  build_help_tab(f1_tab);

  // Keyboard order of the top bar: "Open", the page control, "save", "test";
  // then the controls of the sheet on show.
  setTabOrder(Glyxbtn_load, PageControl_tabs);
  setTabOrder(PageControl_tabs, Glyxbtn_save);
  setTabOrder(Glyxbtn_save, Glyxbtn2);
  // no_w_ heads the chain set up in build_navigation_tab, so this call joins the top bar to the
  // sheet's controls.
  setTabOrder(Glyxbtn2, no_w_);
}

void TEditor::build_entry_bar(QWidget* sheet) {
  // The entry bar: a raised panel, border width 3, children aligned left.
  editor = new QFrame(sheet);
  editor->setObjectName(QStringLiteral("editor"));
  editor->setFrameStyle(QFrame::Panel | QFrame::Raised);
  editor->setLineWidth(1);
  editor->setGeometry(0, 0, 599, 26);
  // One line of the table below describes one entry field; edit points at the member that receives
  // the new control.
  struct field_setup {
    TKPX_edit** edit;
    const char* name;
    int width;
    const char* hint;
    bool numbers;
    field f;
  };
  const field_setup setups[] = {
      {&name_, "name_", 70, column_name(field::name), false, field::name},
      {&left_, "left_", 30, column_name(field::left), true, field::left},
      {&top_, "top_", 30, column_name(field::top), true, field::top},
      {&w_, "w_", 49, column_name(field::width), true, field::width},
      {&no_w_, "no_w_", 50, column_name(field::height), true, field::height},
      {&fxt_, "fxt_", 45, "fxt entry", true, field::fxt},
  };
  // x runs from left to right. The six widths add up to 274, so the add button starts at 278,
  // Shape1 at 303 and Panel3 at 313. Panel3 takes the remaining 282 up to 595, which leaves the
  // same margin of 4 as on the left.
  int x = 4;
  for (const auto& s : setups) {
    auto* e = new TKPX_edit(editor);
    e->setObjectName(QString::fromLatin1(s.name));
    e->setGeometry(x, 4, s.width, 18);
    e->setFrame(false);
    e->set_Alignment(taCenter);
    e->set_flat(true);
    e->set_numbersonly(s.numbers);
    e->setMaxLength(typing_limit(s.f));
    e->setToolTip(QString::fromLatin1(s.hint));
    e->setAccessibleName(QString::fromLatin1(s.hint));
    e->setText(from_utf8(utf8_from_cp1250(fields().text(s.f))));
    *s.edit = e;
    x += s.width;
  }
  Glyxbtn_add = make_button(editor, "Glyxbtn_add", QStringLiteral("add"), {x, 4, 25, 18}, 11);
  x += 25;
  Shape1 = new QFrame(editor);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setGeometry(x, 4, 10, 18);
  Shape1->setAutoFillBackground(true);
  x += 10;
  Panel3 = new QLabel(QStringLiteral("map"), editor);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel3->setAlignment(Qt::AlignCenter);
  Panel3->setGeometry(x, 4, 595 - x, 18);
}

void TEditor::build_table_column(QWidget* sheet) {
  // The table column: its toolbar and the list view.
  Panel_editor = new QWidget(sheet);
  Panel_editor->setObjectName(QStringLiteral("Panel_editor"));
  Panel_editor->setGeometry(0, 26, 286, 265);
  Panel_toolbar = new QWidget(Panel_editor);
  Panel_toolbar->setObjectName(QStringLiteral("Panel_toolbar"));
  Panel_toolbar->setGeometry(0, 0, 286, 21);
  up = make_button(Panel_toolbar, "up", QStringLiteral("up"), {0, 0, 59, 21}, 11);
  up->set_flat(true);
  up->set_Glyph(up_glyph());
  down = make_button(Panel_toolbar, "down", QStringLiteral("down"), {59, 0, 59, 21}, 11);
  down->set_flat(true);
  down->set_Glyph(down_glyph());
  Glyxbtn1 = make_button(Panel_toolbar, "Glyxbtn1", QStringLiteral("delete"), {118, 0, 59, 21}, 11);
  Glyxbtn1->set_flat(true);
  Glyxbtn1->set_Glyph(cross_glyph());

  ListView1 = new QTableView(Panel_editor);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setAccessibleName(QStringLiteral("areas"));
  ListView1->setGeometry(0, 21, 286, 244);
  ListView1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  model_ = new area_table_model(table(), this);
  // setModel also creates the selection model that bind connects to. Setting another model later
  // would leave those connections on the old one.
  ListView1->setModel(model_);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setShowGrid(true);
  // A double click is not a trigger: editing starts with a click on a row already selected or with
  // the platform's edit key, and the model's flags allow it in column 0 only.
  ListView1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  ListView1->verticalHeader()->hide();
  ListView1->verticalHeader()->setDefaultSectionSize(17);
  ListView1->horizontalHeader()->setSectionsClickable(false);
  ListView1->horizontalHeader()->setFixedHeight(19);
  ListView1->horizontalHeader()->setHighlightSections(false);
  ListView1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  const int widths[] = {88, 30, 30, 50, 50, 30};
  for (int c = 0; c < 6; ++c) ListView1->setColumnWidth(c, widths[c]);
  ListView1->setWordWrap(false);
  // Tab then leaves the table instead of walking through its cells, which is what is_table_key
  // counts on.
  ListView1->setTabKeyNavigation(false);
}

void TEditor::build_navigation_tab(QWidget* sheet) {
  build_entry_bar(sheet);
  build_table_column(sheet);
  Panel1 = new QWidget(sheet);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(286, 26, 313, 265);
  build_map_column(Panel1);

  // Keyboard order: the entry bar, the map column, the table's toolbar and the table.
  QWidget* order[] = {no_w_,          w_,       top_, left_, name_,    fxt_,     Glyxbtn_add,
                      Glyxbtn_bitmap, Glyxbtn3, up,   down,  Glyxbtn1, ListView1};
  // Each call links one control to the next, so the 13 controls take 12 calls. The entry fields
  // are chained in an order of their own, not from left to right: a control added to the bar must
  // be added to this list too.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

void TEditor::build_map_column(QWidget* panel) {
  Image1 = new Traw_Image(panel);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setAccessibleName(QStringLiteral("map picture"));
  Image1->move(53, 5);
  Image1->set_auto_size(true);
  Image1->set_Format(map_picture_settings.Format);
  Image1->set_raw_width(map_picture_settings.raw_width);
  Image1->set_raw_height(map_picture_settings.raw_height);
  Image1->set_raw_header_size(map_picture_settings.raw_header_size);
  // A document that already has a picture, such as one shared with another window, keeps it; only
  // an empty one gets the built-in picture.
  if (document_.picture().pixels.empty()) document_.set_picture(picture_of_image(builtin_map_picture()));
  // Called directly because the window subscribes to the document later, in bind, and would miss a
  // picture_changed announced now.
  show_picture();

  // Placed exactly over Image1 and made after it, so it is stacked above the picture and receives
  // the mouse.
  PaintBox1 = new overlay_box(table(), state(), panel);
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  PaintBox1->setAccessibleName(QStringLiteral("map"));
  PaintBox1->setGeometry(53, 5, 256, 256);
  // The box asks for colours and areas through these functions when it needs them, so a change in
  // the document needs a redraw but no copying into the box.
  PaintBox1->area_colour = [this] { return area_colour(); };
  PaintBox1->selection_colour = [this] { return selection_colour(); };
  PaintBox1->known_areas = [this] { return &document().analysis().areas; };
  PaintBox1->all_outlines = [this]() -> const outline_union* {
    const map_analysis& a = document().analysis();
    // The joined outlines are handed over only while the analysis counts nothing as unread;
    // otherwise the box gets null and has to do without them.
    return a.unread == 0 ? &a.outlines : nullptr;
  };
  PaintBox1->setToolTip(QStringLiteral("Ctrl+M opens the large map window"));

  auto swatch = [&](const char* name, const QString& caption, QRect geometry, QColor colour) {
    auto* s = new QLabel(caption, panel);
    s->setObjectName(QString::fromLatin1(name));
    s->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    s->setAlignment(Qt::AlignCenter);
    s->setGeometry(geometry);
    s->setCursor(Qt::PointingHandCursor);
    // Without this the label would not paint its palette's Window colour, and the swatch would
    // show nothing.
    s->setAutoFillBackground(true);
    QPalette p = s->palette();
    p.setColor(QPalette::Window, colour);
    s->setPalette(p);
    // A QLabel has no click signal, so the window watches the label's mouse events in eventFilter.
    s->installEventFilter(this);
    return s;
  };
  Panel_color = swatch("Panel_color", QStringLiteral("color"), {5, 5, 46, 17}, area_colour());
  Panel_selcolor = swatch("Panel_selcolor", QStringLiteral("sel color"), {5, 25, 46, 17}, selection_colour());
  Glyxbtn_bitmap = make_button(panel, "Glyxbtn_bitmap", QStringLiteral("bitmap"), {5, 48, 46, 17}, 9);
  Glyxbtn3 = make_button(panel, "Glyxbtn3", QStringLiteral("read map"), {5, 66, 46, 18}, 9);
  Label_x = new QLabel(QString::fromLatin1(initial_label_x_text), panel);
  Label_x->setObjectName(QStringLiteral("Label_x"));
  Label_x->setGeometry(6, 87, 46, 14);
  Label_y = new QLabel(QString::fromLatin1(initial_label_y_text), panel);
  Label_y->setObjectName(QStringLiteral("Label_y"));
  Label_y->setGeometry(6, 105, 46, 14);
}

// ---------------------------------------------------------------- bindings

void TEditor::bind() {
  // Ties a button to a member function. The handler is captured by value, since the callback
  // outlives this call.
  auto click = [this](TGlyxbtn* b, void (TEditor::*handler)()) {
    b->OnClick = [this, handler](TGlyxbtn&) { (this->*handler)(); };
  };
  click(Glyxbtn_load, &TEditor::Glyxbtn_loadClick);
  click(Glyxbtn_save, &TEditor::Glyxbtn_saveClick);
  click(Glyxbtn2, &TEditor::Glyxbtn2Click);
  click(Glyxbtn_add, &TEditor::Glyxbtn_addClick);
  click(up, &TEditor::upClick);
  click(down, &TEditor::downClick);
  click(Glyxbtn1, &TEditor::Glyxbtn1Click);
  click(Glyxbtn_bitmap, &TEditor::Glyxbtn_bitmapClick);
  click(Glyxbtn3, &TEditor::Glyxbtn3Click);

  for (field f : all_fields) {
    TKPX_edit* e = field_edit(f);
    // The key is passed on as a copy, so the handler cannot change what the control does with it.
    e->OnKeydown = [this](TKPX_edit&, int& key, Qt::KeyboardModifiers) { no_w_Keydown(key); };
    connect(e, &QLineEdit::textChanged, this, [this, f](const QString& text) {
      // Text written by mirror_field came from the document and must not be sent back to it.
      if (syncing_) return;
      reporter().run_guarded(
          [&] { document_.set_field_text(f, cp1250_from_utf8_lossy(text.toStdString())); });
      // The document may hold something other than what was typed, for instance when a character
      // does not exist in Windows-1250. The field then shows what was kept.
      mirror_field(f);
      // Needed here as well, because mirror_field returns early when the texts agree, and a text
      // that was too long may just have been shortened.
      fit_max_length(field_edit(f), typing_limit(f));
    });
  }
  document_subscription_ = document_.subscribe([this](const document_change& c) { document_changed(c); });
  // The document may have had a file open before this window subscribed, so the title is set once
  // by hand.
  show_document_title(*this, document_, QString());

  model_->on_selection_changed = [this] { mirror_selection(); };
  model_->on_caption_edited = [this](int row, std::string caption) {
    reporter().run_guarded([&] { document_.rename_row(row, std::move(caption)); });
  };
  // The flag says suspended while Qt asks for enabled, hence the negation.
  model_->on_redraw_suspended = [this](bool suspended) { ListView1->setUpdatesEnabled(!suspended); };
  model_->on_rows_reset = [this](const table_change& c) { rows_reset(c); };
  connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (syncing_) return;
    const auto rows = ListView1->selectionModel()->selectedRows();
    // Minus one stands for no selected row, here and in set_focus_row below.
    reporter().run_guarded([&] { document_.select_row(rows.isEmpty() ? -1 : rows.first().row()); });
  });
  // The current row is followed apart from the selection, since either can change without the
  // other.
  connect(ListView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (syncing_) return;
            reporter().run_guarded([&] { document_.set_focus_row(current.isValid() ? current.row() : -1); });
          });
  ListView1->installEventFilter(this);
  // A table view gets its keys itself but its mouse events through the viewport, so both need the
  // filter.
  ListView1->viewport()->installEventFilter(this);

  // The box routes a failure of these to the window's reporter itself.
  PaintBox1->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
    PaintBox1MouseDown(b, s, x, y);
  };
  PaintBox1->OnMouseMove = [this](Qt::KeyboardModifiers s, int x, int y) { PaintBox1MouseMove(s, x, y); };
  PaintBox1->OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
    PaintBox1MouseUp(b, s, x, y);
  };
}

// Of the table's changes only the entry fields are handled here; rows and selection reach the view
// through model_, which subscribes to the table itself.
void TEditor::document_changed(const document_change& change) {
  if (const table_change* c = table_change_of(change)) {
    if (c->what == table_change::kind::field_changed) mirror_field(changed_field(*c));
  } else if (std::holds_alternative<colours_changed>(change)) {
    show_colours();
  } else if (std::holds_alternative<picture_changed>(change)) {
    show_picture();
  } else if (std::holds_alternative<file_opened>(change)) {
    // Also when the map window opened it.
    PageControl_tabs->setCurrentIndex(0);
    show_document_title(*this, document_, QString());
  } else if (std::holds_alternative<unsaved_changed>(change) || std::holds_alternative<saved>(change)) {
    show_document_title(*this, document_, QString());
  } else if (std::holds_alternative<close_after_save>(change)) {
    // Queued, so that the window does not close inside the document call that is still announcing
    // the change. closeEvent then asks the document again.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  }
}

TKPX_edit* TEditor::field_edit(field f) {
  switch (f) {
    case field::name:
      return name_;
    case field::left:
      return left_;
    case field::top:
      return top_;
    case field::width:
      return w_;
    case field::height:
      return no_w_;
    case field::fxt:
      return fxt_;
  }
  return name_;
}

void TEditor::mirror_field(field f) {
  TKPX_edit* e = field_edit(f);
  const QString text = from_utf8(utf8_from_cp1250(fields().text(f)));
  // Setting an equal text would move the caret and drop the field's undo history while the user
  // types.
  if (e->text() == text) return;
  const QScopedValueRollback<bool> syncing(syncing_, true);
  // The limit is raised before the text goes in, because setText would cut it. A text of 5 under a
  // limit of 3 lifts the limit to 5; a later text of 2 lets fit_max_length bring it back to 3.
  if (text.size() > e->maxLength()) e->setMaxLength(static_cast<int>(text.size()));
  e->setText(text);
  fit_max_length(e, typing_limit(f));
}

void TEditor::mirror_selection() {
  // The rollback restores the former value, not false, so when rows_reset calls this function the
  // flag stays set until rows_reset itself ends.
  const QScopedValueRollback<bool> syncing(syncing_, true);
  auto* sel = ListView1->selectionModel();
  const int row = table().selected();
  if (row < 0)
    sel->clearSelection();
  else {
    // This moves the selection only and leaves the view's current row where it is.
    sel->select(model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // A row selected elsewhere (on the map) comes into view; one already in view stays put.
    ListView1->scrollTo(model_->index(row, 0));
  }
}

// Runs twice for each reset: before it, to note which row is at the top of the view, and after it,
// to put scrolling, current row and selection back.
void TEditor::rows_reset(const table_change& c) {
  using k = table_change::kind;
  if (c.what == k::rows_removing || c.what == k::rows_inserting) {
    // rowAt gives -1 when the view has no row at its top edge, and the second run then leaves the
    // scrolling alone.
    top_row_before_reset_ = ListView1->rowAt(0);
    return;
  }
  // The rows that were in view stay in view, the current row is the table's
  // focus row and the selected row is shown again.
  const QScopedValueRollback<bool> syncing(syncing_, true);
  const int count = table().count();
  if (top_row_before_reset_ >= 0 && count > 0 && c.rows) {
    const int top = c.what == k::rows_removed ? row_after_removal(*c.rows, top_row_before_reset_)
                                              : row_after_insertion(*c.rows, top_row_before_reset_);
    // The old index is translated to the new numbering first. The minimum covers a position past
    // the end: with 5 rows left, a top of 5 becomes row 4.
    ListView1->scrollTo(model_->index(std::min(top, count - 1), 0), QAbstractItemView::PositionAtTop);
  }
  // Forgotten after use, so that a position from one reset is not applied to another.
  top_row_before_reset_ = -1;
  // NoUpdate keeps the move of the current row from changing the selection, which mirror_selection
  // sets just after.
  if (table().focus() >= 0)
    ListView1->selectionModel()->setCurrentIndex(model_->index(table().focus(), 0),
                                                 QItemSelectionModel::NoUpdate);
  mirror_selection();
}

bool TEditor::table_has_focus() const {
  // The window's focus child, so that the answer holds while the window is
  // not the active one too.
  return window()->focusWidget() == ListView1;
}

// Sees events before the watched widget does. The table's events are passed on after the window's
// own work, so the table still handles them; only a click on a swatch is consumed.
bool TEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListView1 && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (table_has_focus() && is_table_key(*key)) {
      // Remembers which keys are held, so that FocusOut can tell whether a release is still owed.
      table_keys_down_.insert(key->key());
      const int code = windows_key_code(*key);
      // The table has not handled the key yet, so the document still sees the selection from
      // before the press.
      reporter().run_guarded([&] { ListView1KeyDown(code); });
    }
  } else if (watched == ListView1 && event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    // A held key produces repeated releases marked as auto-repeat. Skipping them loads the fields
    // once, at the real release, and not for every row passed on the way.
    if (table_has_focus() && !key->isAutoRepeat()) {
      table_keys_down_.erase(key->key());
      // The table moves its selection on key press; the fields follow on release.
      reporter().run_guarded([&] { ListView1KeyUp(); });
    }
  } else if (watched == ListView1 && event->type() == QEvent::FocusOut) {
    // A key whose press moved the selection may be released after the focus
    // has gone (Shift+Tab, a shortcut's dialog); its release goes elsewhere,
    // and the fields follow the selection now instead.
    if (!table_keys_down_.empty()) {
      // Emptied first: one update stands in for all the keys held, and losing the focus again does
      // not repeat it.
      table_keys_down_.clear();
      reporter().run_guarded([&] { ListView1KeyUp(); });
    }
  } else if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonRelease) {
    // After the table's own handling of the press, which selects the row.
    QMetaObject::invokeMethod(
        this, [this] { reporter().run_guarded([&] { ListView1Click(); }); }, Qt::QueuedConnection);
  } else if ((watched == Panel_color || watched == Panel_selcolor) &&
             event->type() == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == Panel_color)
      reporter().run_guarded([&] { Panel1Click(); });
    else
      reporter().run_guarded([&] { Panel_selcolorClick(); });
    // The click has been dealt with, so the label itself does not get the event.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- services

void TEditor::repaint_overlay() { PaintBox1->redraw(); }

void TEditor::show_map_window() {
  // Made on first use and kept, so later calls bring the same window forward.
  if (!map_window_) {
    map_window_actions actions;
    actions.show_main_window = [this] { bring_forward(*this); };
    // Goes through close, so quitting from the map window passes the same questions in closeEvent.
    actions.quit = [this] { close(); };
    map_window_ = make_map_window(document_, std::move(actions));
  }
  map_window_->show();
  bring_forward(*map_window_);
}

void TEditor::focus_table() { ListView1->setFocus(Qt::OtherFocusReason); }

void TEditor::show_message(const std::string& text) { dialogs_->message(this, message_text(text), false); }

void TEditor::process_events() {
  // A long save asks for an event round twice per row; one round every few
  // milliseconds keeps the window just as responsive at a fraction of the cost.
  if (event_round_clock_.isValid() && event_round_clock_.elapsed() < 5) return;
  // User input is delivered here, in the middle of a save. That is why open_map asks saving()
  // first and closeEvent lets the document decide.
  QCoreApplication::processEvents();
  // Started after the round, so the 5 ms count from its end: a call 3 ms later returns at once,
  // one 6 ms later runs a round. Before the first call the clock is invalid, so the first round is
  // never skipped.
  event_round_clock_.start();
}

void TEditor::set_zone_label(const std::string& text) { Label1->setText(from_utf8(text)); }

void TEditor::clear_report() { list->clear_lines(); }

void TEditor::append_report_line(const std::string& line) { list->add_line(from_utf8(line)); }

bool TEditor::confirm_overwrite_changed(const std::string& path) {
  return dialogs_->ask_overwrite_changed(this, QString::fromStdString(path));
}

ui_services::unsaved_answer TEditor::ask_save_changes(const std::string& file) {
  return dialogs_->ask_save_changes(this, from_utf8(file));
}

bool TEditor::ask_discard_rows() { return dialogs_->ask_discard_rows(this); }

void TEditor::show_failure(const std::string& message) {
  dialogs_->message(this, message_text(error_box_text(message)), true);
}

QColor TEditor::area_colour() const {
  const rgb c = document_.area_colour();
  return QColor(c.r, c.g, c.b);
}
QColor TEditor::selection_colour() const {
  const rgb c = document_.selection_colour();
  return QColor(c.r, c.g, c.b);
}

// ---------------------------------------------------------------- handlers

void TEditor::FormCreate() { document_.prepare_scratch_files(); }

void TEditor::FormClose() { document_.delete_scratch_files(); }

bool TEditor::has_unsaved_changes() const { return document_.has_unsaved_changes(); }

bool TEditor::settle_unsaved_changes() { return document_.settle_unsaved_changes(); }

void TEditor::closeEvent(QCloseEvent* event) {
  // A close during a save waits for its end (see document_changed).
  if (document_.request_close() != map_document::close_answer::close) {
    // The window stays open. If a running save is the reason, close_after_save brings a second
    // close once it has ended.
    event->ignore();
    return;
  }
  if (map_window_) map_window_->close();
  // The scratch files go only here, when the close is certain; a refused close must leave them in
  // place.
  FormClose();
  event->accept();
}

void TEditor::dragEnterEvent(QDragEnterEvent* event) {
  // The same test as in dropEvent, so the cursor promises a drop only where one would be taken.
  if (dropped_local_file(*event->mimeData())) event->acceptProposedAction();
}

void TEditor::dropEvent(QDropEvent* event) {
  const auto dropped = dropped_local_file(*event->mimeData());
  if (!dropped) return;
  event->acceptProposedAction();
  // The queued call runs after dropEvent has returned and the event is gone, so it carries its own
  // copy of the path.
  const std::string path = *dropped;
  // Let the drag end before any dialog opens.
  QMetaObject::invokeMethod(
      this,
      [this, path] {
        // A false answer means the open map must stay, and the dropped file is ignored.
        if (settle_unsaved_changes()) open_map(path);
      },
      Qt::QueuedConnection);
}

bool TEditor::open_map(const std::string& path, bool from_command_line) {
  if (document_.saving()) return false;  // the running save owns the file until it ends
  // The switch comes before the attempt, so the navigation sheet is shown even when the map cannot
  // be opened.
  PageControl_tabs->setCurrentIndex(0);
  return document_
      .open_map(path,
                [&](const std::string& reason) {
                  // The reason is printed to standard error only for a map named on the command
                  // line. The result tells the caller in either case whether a map was opened.
                  if (from_command_line)
                    std::fprintf(stderr, "navareo: cannot load map file %s: %s\n", path.c_str(),
                                 reason.c_str());
                })
      .opened;
}

void TEditor::Glyxbtn_loadClick() {
  document_.open_chosen([this] {
    auto path = dialogs_->open_file(this, QStringLiteral("*.cmp"));
    // A cancelled dialog gives no path and leaves the current sheet on show.
    if (path) PageControl_tabs->setCurrentIndex(0);
    return path;
  });
}

void TEditor::Glyxbtn_saveClick() { document_.save(); }

void TEditor::Glyxbtn2Click() {
  reporter().run_guarded([&] { document_.join_test_files(); });
}

QLineEdit* TEditor::text_field_with_focus() const {
  // An entry field or the table's in-place name editor.
  return qobject_cast<QLineEdit*>(window()->focusWidget());
}

// With the caret in a text field, undo takes back typing there and leaves the document's history
// alone, even when the field has nothing to undo. In an entry field the restored text goes on to
// the document through textChanged.
void TEditor::undo() {
  if (QLineEdit* e = text_field_with_focus())
    e->undo();
  else
    reporter().run_guarded([&] { document_.undo(); });
}

void TEditor::redo() {
  if (QLineEdit* e = text_field_with_focus())
    e->redo();
  else
    reporter().run_guarded([&] { document_.redo(); });
}

void TEditor::Glyxbtn_addClick() { document_.add_area(); }
void TEditor::upClick() { document_.move_up(); }
void TEditor::downClick() { document_.move_down(); }
void TEditor::Glyxbtn1Click() { document_.delete_selected(); }
// Receives the key presses of all six entry fields, not of no_w_ alone: bind attaches it to each.
void TEditor::no_w_Keydown(int key) { document_.apply_fields(key); }
void TEditor::no_w_Change(field f) { document_.clamp_field(f); }
void TEditor::ListView1Change() { document_.table_changed(); }
void TEditor::ListView1Click() { document_.load_fields(); }
void TEditor::ListView1KeyDown(int key) { document_.table_key_down(key); }
void TEditor::ListView1KeyUp() { document_.table_key_up(); }

// The three mouse handlers share drag_ and rely on the order press, move, release. The button is
// not looked at, so the left one is not the only one that can draw an area.
void TEditor::PaintBox1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
  drag_press(drag_, x, y);
}

void TEditor::PaintBox1MouseMove(Qt::KeyboardModifiers, int x, int y) {
  const auto view = drag_move(drag_, x, y);
  // The labels follow the pointer on each move, whether or not a rubber band is being drawn.
  Label_x->setText(from_utf8(view.label_x));
  Label_y->setText(from_utf8(view.label_y));
  if (!view.rubber_band) return;
  // A failing rubber band is not worth a message.
  const failure_reporter::silence quiet(reporter());
  failure_reporter::run_quietly([&] {
    PaintBox1->set_rubber_band(view.rubber_band);
    PaintBox1->redraw();
  });
}

void TEditor::PaintBox1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
  const auto texts = drag_release(drag_, x, y);
  // Without texts there is no area to add, and neither the fields nor the band are touched.
  if (!texts) return;
  PaintBox1->set_rubber_band(std::nullopt);
  // The drag ends its own failures silently.
  const failure_reporter::silence quiet(reporter());
  failure_reporter::run_quietly([&] {
    // The fields must be filled before the click, because the button's handler adds the area from
    // what the document holds. The band is already cleared, so the redraw shows the areas without
    // it.
    document_.set_new_area_fields(*texts);
    Glyxbtn_add->Click();
    PaintBox1->redraw();
  });
}

// Serves both swatches; which colour is asked for and set depends only on the label passed in.
void TEditor::choose_swatch_colour(QLabel* swatch) {
  const bool area = swatch == Panel_color;
  if (auto c = dialogs_->choose_colour(this, area ? area_colour() : selection_colour())) {
    // QColor gives its components as 0 to 255, so the casts to one byte lose nothing. The swatch
    // is not painted here: show_colours does that when the document announces colours_changed.
    const rgb chosen{static_cast<std::uint8_t>(c->red()), static_cast<std::uint8_t>(c->green()),
                     static_cast<std::uint8_t>(c->blue())};
    if (area)
      document_.set_area_colour(chosen);
    else
      document_.set_selection_colour(chosen);
  }
  // Also after a cancel: the outlines are drawn again over the current view.
  repaint_overlay();
}

// The swatches show the document's colours.
void TEditor::show_colours() {
  for (const auto& [swatch, colour] :
       {std::pair{Panel_color, area_colour()}, {Panel_selcolor, selection_colour()}}) {
    // Works on a copy of the label's palette and sets it back, so the other colours of the label
    // stay as they were.
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, colour);
    swatch->setPalette(p);
  }
}

void TEditor::Panel1Click() { choose_swatch_colour(Panel_color); }
void TEditor::Panel_selcolorClick() { choose_swatch_colour(Panel_selcolor); }

// The map box shows the document's picture.
void TEditor::show_picture() { Image1->set_picture(image_of_picture(document_.picture())); }

void TEditor::Glyxbtn_bitmapClick() {
  const auto path = dialogs_->open_file(this, QStringLiteral("*.bmp"));
  if (!path) return;
  // The picture box is not touched here; it follows when picture_changed arrives in
  // document_changed. A picture that fails to load therefore leaves the box as it is.
  reporter().run_guarded([&] { document_.load_picture_file(*path); });
}

void TEditor::Glyxbtn3Click() { document_.read_map_picture(); }

}  // namespace navareo
