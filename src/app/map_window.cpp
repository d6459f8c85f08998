/*
 * Builds a second top-level window on a map document and keeps the two in step in both directions.
 * User input from the menus, the list, the panel and the canvas becomes commands on the document,
 * and the document's announcements come back through one subscription to document_changed. That
 * method repaints the canvas at once and queues a single later refresh of the status line, the
 * hover marks and the list's selection. The list and the document hold the same selection, and
 * syncing_ stops the one from echoing the other. The building steps depend on each other's
 * widgets, so their order in the constructor matters.
 */
#include "app/map_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "app/area_clipboard.h"
#include "app/area_list_model.h"
#include "app/area_panel.h"
#include "app/map_canvas.h"
#include "app/pictures.h"
#include "app/problems_view.h"
#include "app/window_title.h"
#include "controls/open_file_dialog.h"
#include "controls/window_activation.h"
#include "document/map_document.h"
#include "zonetext/zone_rows.h"

namespace navareo {

// The window has no Qt parent, so the returned pointer is its sole owner. The document is held by
// reference and must outlive it.
std::unique_ptr<QWidget> make_map_window(map_document& document, map_window_actions actions) {
  return std::make_unique<map_window>(document, std::move(actions));
}

namespace {

const QString title_suffix = QStringLiteral(" \u2014 map");

// What F1 shows.
const char* const keys_page =
    "<table cellspacing=4>"
    "<tr><td><b>Click</b></td><td>select the area with priority under the pointer</td></tr>"
    "<tr><td><b>Alt+click</b></td><td>the next area under the pointer</td></tr>"
    "<tr><td><b>Right-click</b></td><td>choose among the areas under the pointer</td></tr>"
    "<tr><td><b>Ctrl+click</b></td><td>add the area to the selection, or take it out</td></tr>"
    "<tr><td><b>Shift+drag</b></td><td>select the areas wholly inside the band</td></tr>"
    "<tr><td><b>Ctrl+A</b></td><td>select all areas</td></tr>"
    "<tr><td><b>Drag</b></td><td>move the selected areas; a single one's grips resize it</td></tr>"
    "<tr><td><b>Drag on no area, Ctrl+drag</b></td><td>draw a new area</td></tr>"
    "<tr><td><b>Escape</b></td><td>cancel a drag, then clear the selection; clear the filter in its "
    "box</td></tr>"
    "<tr><td><b>Arrows, Shift+arrows</b></td><td>move the selected areas by 1 or 8 blocks</td></tr>"
    "<tr><td><b>Alt+arrows</b></td><td>resize it</td></tr>"
    "<tr><td><b>Page Up, Page Down</b></td><td>the selected area one up or down in priority</td></tr>"
    "<tr><td><b>Home, End</b></td><td>to the first or the last place</td></tr>"
    "<tr><td><b>Delete</b></td><td>delete the selected areas</td></tr>"
    "<tr><td><b>Ctrl+C, Ctrl+X, Ctrl+V</b></td><td>copy, cut, paste areas (as the text of "
    "navareo-cli zones)</td></tr>"
    "<tr><td><b>Ctrl+D</b></td><td>duplicate the selected areas</td></tr>"
    "<tr><td><b>F2</b></td><td>edit its name in the panel (Tab: the next field, Enter: apply, "
    "Escape: take back, again: back to the map)</td></tr>"
    "<tr><td><b>Wheel, Ctrl+plus, Ctrl+minus, Ctrl+0</b></td><td>zoom; fit the map</td></tr>"
    "<tr><td><b>Space+drag, middle drag</b></td><td>scroll the map</td></tr>"
    "<tr><td><b>C</b></td><td>show the blocks in no area</td></tr>"
    "<tr><td><b>Ctrl+Shift+M</b></td><td>show or hide the list of problems; a click on one selects "
    "its areas</td></tr>"
    "<tr><td><b>Ctrl+F</b></td><td>filter the area list by name or fxt number</td></tr>"
    "<tr><td><b>Double-click, Enter in the list</b></td><td>show the area on the map</td></tr>"
    "<tr><td><b>Ctrl+O, Ctrl+S, Ctrl+Q</b></td><td>open, save, quit</td></tr>"
    "<tr><td><b>Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y</b></td><td>undo, redo</td></tr>"
    "<tr><td><b>Ctrl+M</b></td><td>the main window</td></tr>"
    "</table>";

}  // namespace

// Each step needs what came before: bind_area_list the list from build_side, build_docks the
// canvas and the side, build_menus the menu bar and the problems dock whose toggle action it
// shows. The callbacks set on the way capture this and read the members when they run, so they may
// name widgets that are made later.
map_window::map_window(map_document& document, map_window_actions actions)
    : QWidget(nullptr, Qt::Window), document_(document), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("map_window"));
  setWindowIcon(program_icon());
  resize(960, 720);

  canvas_ = new map_canvas(document, this);
  // update_status writes to zoom_label_, which build_docks makes, so the view must not report a
  // change before that.
  canvas_->on_view_changed = [this] { update_status(); };
  canvas_->on_hover = [this](std::optional<block_point> block) { show_hover(block); };
  canvas_->setObjectName(QStringLiteral("map_canvas"));
  // Right-clicks arrive at the viewport, not at the canvas around it, and their positions are then
  // in the viewport coordinates areas_menu_at expects.
  canvas_->viewport()->installEventFilter(this);

  QWidget* side = build_side();
  bind_area_list();
  QWidget* docks = build_docks(side);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  menu_bar_ = new QMenuBar(this);
  outer->setMenuBar(menu_bar_);
  outer->addWidget(docks, 1);
  outer->addWidget(status_);
  build_menus();

  // Subscribed once the widgets exist, because document_changed reaches into the canvas, the
  // labels and the list without checking them.
  subscription_ = document_.subscribe([this](const document_change& c) { document_changed(c); });

  // Nothing has been announced yet, so the first state is shown by hand. The canvas takes the
  // focus so that single-key commands work from the start rather than being typed into the filter.
  canvas_->setFocus();
  show_title();
  show_hover(std::nullopt);
  mirror_selection();
  update_status();
}

// The dock closes as the window's children go: nothing of the window is
// there to show its counts by then.
map_window::~map_window() { problems_->on_counts_changed = nullptr; }

// Makes the panel, the filter, the list model and the list. status_ is still null here; the
// panel's refusal callback reads it later, when it is called.
QWidget* map_window::build_side() {
  auto* side = new QWidget(this);
  auto* side_layout = new QVBoxLayout(side);
  side_layout->setContentsMargins(4, 4, 4, 4);
  auto* properties = new QGroupBox(QStringLiteral("Selected area"), side);
  auto* properties_layout = new QVBoxLayout(properties);
  panel_ = new area_panel(document_, properties);
  panel_->on_refused = [this](const QString& why) { status_->showMessage(why, 8000); };
  // With the focus back on the map, keys such as Delete and C are commands again instead of text
  // for a field.
  panel_->on_done = [this] { canvas_->setFocus(Qt::OtherFocusReason); };
  properties_layout->addWidget(panel_);

  auto* areas_title = new QLabel(QStringLiteral("Areas"), side);
  filter_ = new QLineEdit(side);
  filter_->setObjectName(QStringLiteral("area_filter"));
  filter_->setPlaceholderText(QStringLiteral("Filter: name or fxt (Ctrl+F)"));
  filter_->setClearButtonEnabled(true);
  // Lets eventFilter catch Escape in the filter box.
  filter_->installEventFilter(this);
  list_model_ = new area_list_model(document_, this);
  // The gap "before" is counted with the dragged row still in place. Moving down, the row's own
  // removal shifts the gap up by one: from 2 before 5 ends at 4, while from 5 before 2 ends at 2.
  // From 3 before 4 gives 3, its old place. The row is selected first because the move command
  // works on the selection.
  list_model_->on_row_dropped = [this](int from, int before) {
    document_.reporter().run_guarded([&] {
      document_.select_row_and_load_fields(from);
      document_.move_selected_to(before > from ? before - 1 : before);
    });
  };
  area_list_ = new QListView(side);
  area_list_->setObjectName(QStringLiteral("area_list"));
  area_list_->setModel(list_model_);
  // The view then measures one item instead of all of them, which keeps long lists quick to lay
  // out.
  area_list_->setUniformItemSizes(true);
  // Ctrl+click and Shift+click choose several areas, as on the map.
  area_list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Rows can be dragged within this list only; a finished drop comes out through on_row_dropped.
  area_list_->setDragDropMode(QAbstractItemView::InternalMove);
  area_list_->setDefaultDropAction(Qt::MoveAction);
  area_list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area_list_->setTextElideMode(Qt::ElideRight);
  // Double-click and Enter are left for showing the area on the map; names are edited in the
  // panel.
  area_list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A change of look leaves the rows where they are, so a repaint is enough and no new layout is
  // needed.
  list_model_->on_look_changed = [this] { area_list_->viewport()->update(); };
  auto* hint = new QLabel(
      QStringLiteral("first area has priority\nright-click: choose an area\nF1: keys and mouse"), side);
  // Disabled just to grey the text.
  hint->setEnabled(false);
  side_layout->addWidget(properties);
  side_layout->addWidget(areas_title);
  side_layout->addWidget(filter_);
  side_layout->addWidget(area_list_, 1);
  side_layout->addWidget(hint);
  side->setMinimumWidth(160);
  return side;
}

// Runs after build_side has called setModel: that call gives the list its selection model, and
// another setModel would replace it and leave the connection below on the old one.
void map_window::bind_area_list() {
  // The filter changes which list row an area has, so the highlight is worked out again from the
  // document's selection.
  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
    list_model_->set_filter(text);
    mirror_selection();
  });
  // Turns a choice the user made in the list into a document command. Changes that
  // mirror_selection makes itself arrive here too and are dropped through syncing_; without that
  // test a list narrowed by the filter would overwrite the document's selection with the visible
  // part of it.
  connect(area_list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (syncing_) return;
    // The list's selection is the document's: the rows it shows selected.
    std::vector<int> rows;
    for (const QModelIndex& index : area_list_->selectionModel()->selectedIndexes()) {
      // List rows are positions in the filtered list; the document wants table rows. A negative
      // answer has no table row and is left out.
      const int row = list_model_->table_row(index.row());
      if (row >= 0) rows.push_back(row);
    }
    // The selection model promises no order, and the comparison below needs the same order as the
    // document's rows. When they are equal no command is sent.
    std::sort(rows.begin(), rows.end());
    if (rows == document_.selected_rows()) return;
    document_.reporter().run_guarded([&] { document_.select_rows(std::move(rows)); });
  });
  connect(area_list_, &QListView::activated, this, [this](const QModelIndex& index) {
    const int row = list_model_->table_row(index.row());
    if (row >= 0) document_.reporter().run_guarded([&] { document_.show_rows({row}, true); });
  });
  // A model reset empties the list's selection without a selectionChanged signal, so the
  // document's selection is untouched and can be shown again. The view connected to the model
  // earlier, in setModel, so its own reset has already run.
  connect(list_model_, &QAbstractItemModel::modelReset, this, [this] { mirror_selection(); });
}

// Makes the status line with its labels first, then the splitter with the map and the side, then
// the dock. The splitter and the inner main window become the Qt parents of what they are given,
// so they delete it.
QWidget* map_window::build_docks(QWidget* side) {
  status_ = new QStatusBar(this);
  status_->setSizeGripEnabled(true);
  block_label_ = new QLabel(status_);
  zoom_label_ = new QLabel(status_);
  coverage_label_ = new QLabel(status_);
  // Widgets added this way disappear while showMessage has a message up; permanent ones stay. So a
  // message covers the block and the zoom but not the coverage and the problem counts.
  status_->addWidget(block_label_, 1);
  status_->addWidget(zoom_label_);
  status_->addPermanentWidget(coverage_label_);

  auto* middle = new QSplitter(Qt::Horizontal, this);
  middle->setObjectName(QStringLiteral("map_splitter"));
  middle->setChildrenCollapsible(false);
  middle->addWidget(canvas_);
  middle->addWidget(side);
  // Extra width goes to the map and the side keeps its own. At the window's starting width of 960
  // the split is 700 and 260.
  middle->setStretchFactor(0, 1);
  middle->setStretchFactor(1, 0);
  middle->setSizes({width() - 260, 260});
  // The map and its side in a main window of their own, so that the list of
  // problems is a dock that can go to any edge, float or close.
  auto* docks = new QMainWindow(this);
  docks->setWindowFlags(Qt::Widget);  // a main window is a window of its own unless told
  docks->setObjectName(QStringLiteral("map_docks"));
  docks->setCentralWidget(middle);
  problems_ = new problems_view(document_, docks);
  docks->addDockWidget(Qt::BottomDockWidgetArea, problems_);
  docks->resizeDocks({problems_}, {120}, Qt::Vertical);
  problems_label_ = new QLabel(status_);
  problems_label_->setObjectName(QStringLiteral("problems_counts"));
  status_->addPermanentWidget(problems_label_);
  // An empty text hides the label, so it takes no room in the status line. The call below gives
  // the label its first text, as no change of counts has been reported to it yet.
  problems_->on_counts_changed = [this] {
    const QString counts = problems_->counts_text();
    problems_label_->setText(counts);
    problems_label_->setVisible(!counts.isEmpty());
  };
  problems_->on_counts_changed();
  return docks;
}

// Makes a command with its keys and returns the action, which the menu owns. An empty key list
// gives a command that is reached through the menu alone, as Cover gaps is.
QAction* map_window::add_action(QMenu* menu, const QString& text, const QList<QKeySequence>& keys,
                                std::function<void()> fn) {
  QAction* a = menu->addAction(text);
  a->setShortcuts(keys);
  // The keys work while this window is the active one, wherever in it the focus lies, and do not
  // reach into other windows.
  a->setShortcutContext(Qt::WindowShortcut);
  // Shortcuts that work while the menu bar is hidden or empty too.
  addAction(a);
  connect(a, &QAction::triggered, this, std::move(fn));
  return a;
}

// Several commands have plain keys without Ctrl. A text field with the focus may take such a key
// as text, but a menu click reaches the command regardless, so handlers that change areas ask
// text_field_has_focus first.
void map_window::build_menus() {
  const auto add = [this](QMenu* menu, const QString& text, const QList<QKeySequence>& keys,
                          std::function<void()> fn) { return add_action(menu, text, keys, std::move(fn)); };

  QMenu* file = menu_bar_->addMenu(QStringLiteral("&File"));
  add(file, QStringLiteral("&Open\u2026"), {QKeySequence(Qt::CTRL | Qt::Key_O)}, [this] { open_map(); });
  add(file, QStringLiteral("&Save"), {QKeySequence(Qt::CTRL | Qt::Key_S)}, [this] { document_.save(); });
  file->addSeparator();
  add(file, QStringLiteral("&Quit"), {QKeySequence(Qt::CTRL | Qt::Key_Q)}, [this] {
    // Calling an empty std::function throws, so a window made without this action ignores the
    // command.
    if (actions_.quit) actions_.quit();
  });

  QMenu* edit = menu_bar_->addMenu(QStringLiteral("&Edit"));
  // The window's own text fields keep their own undo: a field with the focus
  // takes these keys first, and a menu click while one has it goes there too.
  add(edit, QStringLiteral("&Undo"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}, [this] {
    if (auto* e = qobject_cast<QLineEdit*>(focusWidget()); e && text_field_has_focus())
      e->undo();
    else
      document_.reporter().run_guarded([&] { document_.undo(); });
  });
  add(edit, QStringLiteral("&Redo"),
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}, [this] {
        if (auto* e = qobject_cast<QLineEdit*>(focusWidget()); e && text_field_has_focus())
          e->redo();
        else
          document_.reporter().run_guarded([&] { document_.redo(); });
      });
  edit->addSeparator();
  add(edit, QStringLiteral("Cu&t"), {QKeySequence(QKeySequence::Cut)}, [this] { cut_areas(); });
  add(edit, QStringLiteral("&Copy"), {QKeySequence(QKeySequence::Copy)}, [this] { copy_areas(); });
  add(edit, QStringLiteral("&Paste"), {QKeySequence(QKeySequence::Paste)}, [this] { paste_areas(); });
  add(edit, QStringLiteral("D&uplicate"), {QKeySequence(Qt::CTRL | Qt::Key_D)},
      [this] { duplicate_areas(); });
  edit->addSeparator();
  add(edit, QStringLiteral("&Delete area"), {QKeySequence(Qt::Key_Delete)}, [this] {
    // Reached by a menu click while a field has the focus; deleting areas then would surprise
    // someone who is editing text.
    if (text_field_has_focus()) return;
    document_.reporter().run_guarded([&] { document_.delete_selected_rows(); });
  });
  add(edit, QStringLiteral("Select &all"), {QKeySequence(Qt::CTRL | Qt::Key_A)}, [this] {
    // A text field with the focus selects its own text.
    if (auto* e = qobject_cast<QLineEdit*>(focusWidget()); e && text_field_has_focus())
      e->selectAll();
    else
      document_.reporter().run_guarded([&] { document_.select_all(); });
  });
  add(edit, QStringLiteral("Raise &priority"), {QKeySequence(Qt::Key_PageUp)}, [this] { raise_selected(); });
  add(edit, QStringLiteral("&Lower priority"), {QKeySequence(Qt::Key_PageDown)},
      [this] { lower_selected(); });
  add(edit, QStringLiteral("First &place"), {QKeySequence(Qt::Key_Home)}, [this] { selected_to_top(); });
  add(edit, QStringLiteral("Last p&lace"), {QKeySequence(Qt::Key_End)}, [this] { selected_to_bottom(); });
  add(edit, QStringLiteral("Re&name area"), {QKeySequence(Qt::Key_F2)}, [this] {
    // With no selected area there is no name to edit.
    if (document_.table().selected() < 0) return;
    panel_field* name = panel_->edit(field::name);
    name->setFocus(Qt::ShortcutFocusReason);
    name->selectAll();
  });
  edit->addSeparator();
  add(edit, QStringLiteral("&Find area"), {QKeySequence(Qt::CTRL | Qt::Key_F)}, [this] {
    filter_->setFocus(Qt::ShortcutFocusReason);
    filter_->selectAll();
  });

  edit->addSeparator();
  add(edit, QStringLiteral("Cover &gaps"), {}, [this] { cover_gaps(); });

  build_view_menus();
}

void map_window::build_view_menus() {
  const auto add = [this](QMenu* menu, const QString& text, const QList<QKeySequence>& keys,
                          std::function<void()> fn) { return add_action(menu, text, keys, std::move(fn)); };
  QMenu* view = menu_bar_->addMenu(QStringLiteral("&View"));
  // Ctrl+= is there too because many keyboards have plus on the shifted equals key. zoom_step gets
  // the current zoom and a direction, 1 for in and -1 for out.
  add(view, QStringLiteral("Zoom &in"),
      {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
      [this] { canvas_->set_zoom(zoom_step(canvas_->view().zoom, 1)); });
  add(view, QStringLiteral("Zoom &out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
      [this] { canvas_->set_zoom(zoom_step(canvas_->view().zoom, -1)); });
  add(view, QStringLiteral("&Fit the map"), {QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { canvas_->fit(); });
  add(view, QStringLiteral("&Coverage"), {QKeySequence(Qt::Key_C)},
      [this] { canvas_->set_coverage_shown(!canvas_->coverage_shown()); });
  view->addSeparator();
  // The dock supplies this action, and its check mark follows whether the dock is shown. It
  // therefore bypasses add_action, which would make a new one, and gets the same shortcut context
  // and window registration here.
  QAction* problems = problems_->toggleViewAction();
  problems->setText(QStringLiteral("&Problems"));
  problems->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
  problems->setShortcutContext(Qt::WindowShortcut);
  view->addAction(problems);
  addAction(problems);

  QMenu* window = menu_bar_->addMenu(QStringLiteral("&Window"));
  add(window, QStringLiteral("&Main window"), {QKeySequence(Qt::CTRL | Qt::Key_M)}, [this] {
    if (actions_.show_main_window) actions_.show_main_window();
  });

  QMenu* help = menu_bar_->addMenu(QStringLiteral("&Help"));
  add(help, QStringLiteral("&Keys and mouse"), {QKeySequence(Qt::Key_F1)}, [this] { show_keys(); });
}

// The document receives a way to ask for a file rather than a path, so the asking is part of its
// own open command. A choose_map_file action goes before the dialog; an empty optional stands for
// no file.
void map_window::open_map() {
  document_.open_chosen([this]() -> std::optional<std::string> {
    if (actions_.choose_map_file) return actions_.choose_map_file();
    return ask_open_file(this, QStringLiteral("*.cmp(*.cmp)"));
  });
}

// The outcome is declared outside the lambda so that its message can be read after the guarded
// call. An empty message leaves the status line as it is.
void map_window::cover_gaps() {
  map_document::cover_outcome outcome;
  document_.reporter().run_guarded([&] { outcome = document_.cover_gaps(); });
  if (!outcome.message.empty()) status_->showMessage(QString::fromStdString(outcome.message), 8000);
}

// focusWidget() is the focus child the window remembers, not the widget that has the keyboard at
// this moment, so the answer still holds while a menu is open.
bool map_window::text_field_has_focus() const {
  QWidget* f = focusWidget();
  return f && qobject_cast<QLineEdit*>(f) && isAncestorOf(f);
}

// A smaller row number means higher priority: row 3 goes to place 2. A one-line field has no use
// for Page Up, so the shortcut can fire while one has the focus; hence the test.
void map_window::raise_selected() {
  if (text_field_has_focus()) return;
  document_.reporter().run_guarded([&] { document_.move_selected_to(document_.table().selected() - 1); });
}
void map_window::lower_selected() {
  if (text_field_has_focus()) return;
  const int row = document_.table().selected();
  // With no selection selected() is negative, and -1 + 1 would be 0, a real place, so the command
  // ends here.
  if (row < 0) return;
  document_.reporter().run_guarded([&] { document_.move_selected_to(row + 1); });
}
void map_window::selected_to_top() {
  if (text_field_has_focus()) return;
  document_.reporter().run_guarded([&] { document_.move_selected_to(0); });
}
void map_window::selected_to_bottom() {
  if (text_field_has_focus()) return;
  // Places count from 0: in a table of five areas the last one is 4.
  document_.reporter().run_guarded([&] { document_.move_selected_to(document_.table().count() - 1); });
}

namespace {

QString areas_text(std::size_t n) {
  return n == 1 ? QStringLiteral("1 area") : QStringLiteral("%1 areas").arg(n);
}

}  // namespace

// The result tells cut_areas whether it may delete. Nothing here changes the document, so the
// reference to its selected rows stays good to the end.
bool map_window::copy_selected_areas() {
  const std::vector<int>& rows = document_.selected_rows();
  if (rows.empty()) {
    status_->showMessage(QStringLiteral("No area is selected"), 8000);
    return false;
  }
  try {
    // The clipboard takes ownership of the data, hence release(). If building the data throws,
    // setMimeData is not reached and the clipboard keeps what it had.
    QGuiApplication::clipboard()->setMimeData(zones_mime_data(document_.table(), rows).release());
  } catch (const std::exception& e) {
    status_->showMessage(QStringLiteral("Nothing was copied: %1").arg(QString::fromStdString(e.what())),
                         8000);
    return false;
  }
  status_->showMessage(QStringLiteral("%1 copied").arg(areas_text(rows.size())), 4000);
  return true;
}

void map_window::copy_areas() {
  if (auto* e = qobject_cast<QLineEdit*>(focusWidget()); e && text_field_has_focus()) {
    e->copy();
    return;
  }
  copy_selected_areas();
}

void map_window::cut_areas() {
  if (auto* e = qobject_cast<QLineEdit*>(focusWidget()); e && text_field_has_focus()) {
    e->cut();
    return;
  }
  // Counted before the deletion, which changes the selection.
  const std::size_t n = document_.selected_rows().size();
  // Deleting comes after a successful copy, so areas that could not be put on the clipboard stay
  // in the map.
  if (!copy_selected_areas()) return;
  document_.reporter().run_guarded([&] { document_.delete_selected_rows(); });
  status_->showMessage(QStringLiteral("%1 cut").arg(areas_text(n)), 4000);
}

// The clipboard is read into rows completely before the document is touched, so faulty text leaves
// the map as it was. Faulty text and a clipboard without areas get different messages.
void map_window::paste_areas() {
  if (auto* e = qobject_cast<QLineEdit*>(focusWidget()); e && text_field_has_focus()) {
    e->paste();
    return;
  }
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  std::vector<area_row> rows;
  try {
    // Without clipboard data the rows stay empty and the message below says so.
    if (data) rows = rows_of_mime_data(*data, static_cast<std::size_t>(document_.table().count()));
  } catch (const zones_error& e) {
    status_->showMessage(
        QStringLiteral("Nothing was pasted: %1").arg(QString::fromStdString(zones_fault_text(e))), 10000);
    return;
  }
  if (rows.empty()) {
    status_->showMessage(QStringLiteral("The clipboard holds no areas"), 8000);
    return;
  }
  // Taken now, because the rows are moved away in the next step.
  const std::size_t n = rows.size();
  document_.reporter().run_guarded([&] { document_.insert_rows(std::move(rows)); });
  status_->showMessage(QStringLiteral("%1 pasted").arg(areas_text(n)), 4000);
}

// A text field has no duplicating of its own, so with the focus in one this does nothing.
void map_window::duplicate_areas() {
  if (text_field_has_focus()) return;
  document_.reporter().run_guarded([&] { document_.duplicate_selected(); });
}

void map_window::show_keys() {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Navareo \u2014 map keys"),
                  QString::fromUtf8(keys_page), QMessageBox::Ok, this);
  box.setTextFormat(Qt::RichText);
  box.exec();
}

void map_window::show_title() { show_document_title(*this, document_, title_suffix); }

// Watches two widgets: right-clicks on the map's viewport and Escape in the filter box. Returning
// true ends the event here; whatever else comes goes on to the base class.
bool map_window::eventFilter(QObject* watched, QEvent* event) {
  if (watched == canvas_->viewport() && event->type() == QEvent::ContextMenu) {
    auto* e = static_cast<QContextMenuEvent*>(event);
    const auto menu = areas_menu_at(e->pos());
    // No menu means no area at that point or a map still loading. The event is consumed either
    // way, so the canvas does not see it.
    if (menu) {
      // exec waits for the choice and gives null when the menu is dismissed. The chosen action
      // belongs to the menu, which lives until the end of this block.
      if (QAction* chosen = menu->exec(e->globalPos())) {
        const int row = chosen->data().toInt();
        document_.reporter().run_guarded([&] { document_.select_row_and_load_fields(row); });
      }
    }
    return true;
  }
  if (watched == filter_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Clearing sends textChanged, which widens the list again and restores its highlight; the
    // focus stays in the box.
    filter_->clear();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

std::unique_ptr<QMenu> map_window::areas_menu_at(QPoint viewport_point) {
  // While a map loads the analysis is not consulted, and the caller gets no menu.
  if (document_.state().loading) return nullptr;
  const block_point block = block_at(canvas_->view(), viewport_point.x(), viewport_point.y());
  const auto under = document_.analysis().rows_under(block.x, block.y);
  if (under.empty()) return nullptr;
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName(QStringLiteral("areas_menu"));
  bool first = true;
  for (int row : under) {
    const area_row* r = document_.table().row(row);
    // A row the table does not have is skipped, and the priority mark goes to the first entry
    // really added.
    if (!r) continue;
    QString text = row_label(row) + QStringLiteral("  ") + area_name(*r);
    if (first) text += QStringLiteral(" (has priority)");
    // An "&" in a name is shown, not taken for a mnemonic.
    text.replace(QStringLiteral("&"), QStringLiteral("&&"));
    QAction* a = menu->addAction(text);
    a->setData(row);
    first = false;
  }
  return menu;
}

// Sorts announcements by what they affect here. An opened file renews the title and goes on to the
// full refresh; a save or a change of the unsaved state ends with the title; new colours or a new
// picture go on to the repaint. Table changes are sorted by their kind.
void map_window::document_changed(const document_change& change) {
  const table_change* c = table_change_of(change);
  if (!c) {
    if (std::holds_alternative<file_opened>(change)) {
      show_title();
    } else if (std::holds_alternative<saved>(change) || std::holds_alternative<unsaved_changed>(change)) {
      show_title();
      return;
    } else if (!std::holds_alternative<colours_changed>(change) &&
               !std::holds_alternative<picture_changed>(change)) {
      return;  // a request, or nothing shown here
    }
  }
  using k = table_change::kind;
  // Changes that are not about the table borrow redraw_resumed, which falls to the default branch
  // and so to the refresh.
  switch (c ? c->what : k::redraw_resumed) {
    // A flag is enough here: the queued step scrolls once, to the selection as it stands at the
    // end of the command.
    case k::selection_changed:
      // Selected elsewhere (the table, the list, a menu): the map follows,
      // unless the pointer is pressing on it right now.
      if (!(canvas_->underMouse() && QApplication::mouseButtons() != Qt::NoButton) &&
          !canvas_->selecting_here())
        pan_pending_ = true;
      break;
    case k::field_changed:
    case k::row_changing:
    case k::inserting:
    case k::removing:
    case k::rows_inserting:
    case k::rows_removing:
    case k::redraw_suspended:
      return;  // nothing shown here changed, or not yet
    default:
      break;
  }
  // Done for each change, while the rest is gathered: a command announcing 50 changes invalidates
  // the canvas 50 times but queues one refresh.
  canvas_->invalidate();
  // A command may announce many changes; the status line, the list and the
  // map's scrolling follow once it is done.
  if (status_pending_) return;
  status_pending_ = true;
  // Queued, so it runs from the event loop after the command has returned. With this as its
  // context, the call is dropped if the window is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the work, so a change announced during the refresh queues another one
        // instead of being lost.
        status_pending_ = false;
        update_status();
        // The pointer may have stayed still while the areas under it changed, so its block is
        // looked up again.
        show_hover(canvas_->hover_block());
        mirror_selection();
        if (std::exchange(pan_pending_, false)) {
          // The areas are indexed by table row. Nothing selected, a row past the end, or a row
          // whose entry is empty leaves the map where it is.
          const int row = document_.table().selected();
          const auto& areas = document_.analysis().areas;
          if (row >= 0 && static_cast<std::size_t>(row) < areas.size() &&
              areas[static_cast<std::size_t>(row)])
            canvas_->show_area(*areas[static_cast<std::size_t>(row)], false);
        }
      },
      Qt::QueuedConnection);
}

// Brings the list's highlight to the document's selection, never the other way. Selected areas the
// filter hides stay selected in the document and are just not shown. Unfiltered rows 2, 3, 4 and 7
// become two runs, 2 to 4 and 7 alone.
void map_window::mirror_selection() {
  // The selected rows the filter lets through, as runs of neighbouring list rows.
  QItemSelection shown;
  // A run_first of -1 means that no run is open. The test for it below matters for list row 0,
  // which equals run_last + 1 at the start and would otherwise extend a run that does not exist.
  int run_first = -1, run_last = -1;
  for (int row : document_.selected_rows()) {
    const int at = list_model_->list_row(row);
    if (at < 0) continue;
    if (at == run_last + 1 && run_first >= 0) {
      run_last = at;
      continue;
    }
    if (run_first >= 0) shown.select(list_model_->index(run_first, 0), list_model_->index(run_last, 0));
    run_first = run_last = at;
  }
  // The loop closes a run when the next one starts, so the last one is closed here.
  if (run_first >= 0) shown.select(list_model_->index(run_first, 0), list_model_->index(run_last, 0));
  // Invalid when the filter hides this row; the current row then falls back to the top of the
  // first run, and the list is not scrolled.
  const QModelIndex first = list_model_->index(list_model_->list_row(document_.table().selected()), 0);
  // The old value is put back at the end rather than false, so a nested call would not lift the
  // guard of the outer one.
  const bool old = std::exchange(syncing_, true);
  QItemSelectionModel* model = area_list_->selectionModel();
  // Nothing to do when the list shows it already: selecting and scrolling lay
  // the whole list out again, which a map of many areas feels on every edit.
  if (model->selection() == shown && (shown.isEmpty() || model->isSelected(model->currentIndex()))) {
    syncing_ = old;
    return;
  }
  if (shown.isEmpty()) {
    // This also drops the current row. The guard keeps the document from taking the empty list for
    // a choice of nothing.
    model->clear();
  } else {
    model->select(shown, QItemSelectionModel::ClearAndSelect);
    // The current row stays where the user put it when it is one of them (a
    // Shift+click goes on from there); else it is the first selected row.
    const QModelIndex current = model->currentIndex();
    if (!current.isValid() || !model->isSelected(current)) {
      const QModelIndex to = first.isValid() ? first : QModelIndex(shown.first().topLeft());
      // NoUpdate moves the current row without disturbing the selection just made.
      model->setCurrentIndex(to, QItemSelectionModel::NoUpdate);
    }
    if (first.isValid()) area_list_->scrollTo(first);
  }
  syncing_ = old;
}

// The zoom is known at any time, but the coverage needs the analysis, so during loading its label
// keeps the previous text.
void map_window::update_status() {
  zoom_label_->setText(QStringLiteral("zoom %1\u00d7").arg(canvas_->view().zoom));
  if (document_.state().loading) return;
  const std::int64_t uncovered = document_.analysis().cover.uncovered;
  // The share of the grid's blocks that lie in some area, computed in floating point as integer
  // division would drop the fraction. With an eighth of the blocks uncovered it shows 87.5.
  const double covered =
      100.0 * static_cast<double>(grid_size * grid_size - uncovered) / (grid_size * grid_size);
  coverage_label_->setText(
      QStringLiteral("coverage %1 % (%2 blocks in no area)").arg(covered, 0, 'f', 1).arg(uncovered));
}

// No block means the pointer is off the map, and the list's marks go. During loading the block's
// position is still shown, but the marks are left alone because they come from the analysis.
void map_window::show_hover(std::optional<block_point> block) {
  if (!block) {
    block_label_->setText(QStringLiteral("block -"));
    list_model_->set_pointer_rows({});
    return;
  }
  block_label_->setText(QStringLiteral("block %1, %2").arg(block->x).arg(block->y));
  if (document_.state().loading) return;
  list_model_->set_pointer_rows(document_.analysis().rows_under(block->x, block->y));
}

// Reads the rows show_hover last gave the list model instead of asking for the pointer anew.
// Unlike the entries of areas_menu_at, these texts also tell of hidden areas and keep a single
// "&", as they are not menu text.
QStringList map_window::pointer_row_texts() const {
  QStringList out;
  bool first = true;
  for (int row : list_model_->pointer_rows()) {
    const area_row* r = document_.table().row(row);
    if (!r) continue;
    QString text = row_label(row) + QStringLiteral("  ") + area_name(*r);
    if (first) text += QStringLiteral(" (has priority)");
    if (document_.analysis().is_hidden(row)) text += QStringLiteral(" (hidden)");
    out << text;
    first = false;
  }
  return out;
}

}  // namespace navareo
