// TEditor: the main window. It builds every control in its place, binds their
// events to the handlers and implements the few services the editing logic
// asks of the window. It is a view of the map document, which holds the file,
// the table, the fields, the history and the colours; the handlers here hand
// each event to the document's commands. The large map window is a second
// view of the same document, made through make_map_window: neither window
// knows the other.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/window_dialogs.h"
#include "areas/area_editor.h"
#include "areas/area_table.h"
#include "areas/entry_fields.h"
#include "base/failure_reporter.h"
#include "base/ui_services.h"
#include "document/map_document.h"
#include "format/editor_state.h"
#include "mapview/drag.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTabBar;
class QTableView;

namespace navareo {

class TGlyxbtn;
class TKPX_edit;
class TKPX_caretmemo;
class Traw_Image;
class overlay_box;
class area_table_model;

class TEditor : public QWidget, private ui_services {
  Q_OBJECT

 public:
  // A window over a document of its own.
  explicit TEditor(std::unique_ptr<window_dialogs> dialogs = make_real_dialogs(), QWidget* parent = nullptr);
  // A window over document, which must outlive it.
  explicit TEditor(map_document& document, std::unique_ptr<window_dialogs> dialogs = make_real_dialogs(),
                   QWidget* parent = nullptr);
  ~TEditor() override;

  // Opens a map file as "Open" does, without the dialog (the command line,
  // a dropped file). path is the file system's bytes, not necessarily UTF-8.
  // A file that fails to load is reported in the error box (and on standard
  // error when it came from the command line) and changes neither the table
  // nor the file that "save" writes to; false then.
  bool open_map(const std::string& path, bool from_command_line = false);
  // True when the table differs from what was last loaded or saved.
  bool has_unsaved_changes() const;
  // Asks about unsaved changes; false when the user cancelled or the save failed.
  bool settle_unsaved_changes();

  // Ctrl+Z, and Ctrl+Shift+Z or Ctrl+Y: on the text of the entry field or the
  // in-place name editor that has the focus, else on the document's history.
  void undo();
  void redo();

  // Handlers, named after their control and event.
  void FormCreate();
  void FormClose();
  void Glyxbtn_loadClick();
  void Glyxbtn_saveClick();
  void Glyxbtn2Click();
  void Glyxbtn_addClick();
  void upClick();
  void downClick();
  void Glyxbtn1Click();
  void no_w_Keydown(int key);
  void no_w_Change(field f);
  void ListView1Change();
  void ListView1Click();
  void ListView1KeyDown(int key);
  void ListView1KeyUp();
  void PaintBox1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void PaintBox1MouseMove(Qt::KeyboardModifiers shift, int x, int y);
  void PaintBox1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void Panel1Click();
  void Panel_selcolorClick();
  void Glyxbtn_bitmapClick();
  void Glyxbtn3Click();

  // The large map window, created on first use; Ctrl+M.
  void show_map_window();
  QWidget* map_view() const { return map_window_.get(); }

  // The standard error box: every failure that no handler ends comes here.
  void show_failure(const std::string& message);

  // The document this window shows, and read-only views of its parts, for
  // tests and the command line.
  map_document& document() { return document_; }
  const editor_state& state() const { return document_.state(); }
  const area_table& table() const { return document_.table(); }
  const entry_fields& fields() const { return document_.fields(); }
  failure_reporter& reporter() { return document_.reporter(); }
  // The outline colours, as the document holds them.
  QColor area_colour() const;
  QColor selection_colour() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // ui_services
  void repaint_overlay() override;
  void focus_table() override;
  void show_message(const std::string& text) override;
  void process_events() override;
  void set_zone_label(const std::string& text) override;
  void clear_report() override;
  void append_report_line(const std::string& line) override;
  bool confirm_overwrite_changed(const std::string& path) override;
  unsaved_answer ask_save_changes(const std::string& file) override;
  bool ask_discard_rows() override;

  // document, or a document of its own when nullptr.
  TEditor(map_document* document, std::unique_ptr<window_dialogs> dialogs, QWidget* parent);
  void build();
  void build_top_bar();
  void build_navigation_tab(QWidget* sheet);
  void build_entry_bar(QWidget* sheet);
  void build_table_column(QWidget* sheet);
  void build_map_column(QWidget* panel);
  void bind();
  // The widgets inside that report their callbacks' failures to reporter_.
  std::vector<failure_route*> failure_routes();
  void mirror_selection();
  // The table's model was reset for many scattered rows (see area_table_model).
  void rows_reset(const table_change& change);
  QLineEdit* text_field_with_focus() const;
  // The table itself holds the keyboard focus (not its in-place name editor).
  bool table_has_focus() const;
  void mirror_field(field f);
  void document_changed(const document_change& change);
  void choose_swatch_colour(QLabel* swatch);
  void show_colours();
  void show_picture();
  TGlyxbtn* make_button(QWidget* parent, const char* name, const QString& caption, QRect geometry,
                        int font_pixels);
  TKPX_edit* field_edit(field f);

  std::unique_ptr<window_dialogs> dialogs_;
  std::unique_ptr<map_document> own_document_;
  map_document& document_;
  drag_state drag_;
  subscription document_subscription_;
  bool syncing_ = false;
  int top_row_before_reset_ = -1;  // the first row in view when a reset began
  QElapsedTimer event_round_clock_;
  // Keys whose press ran the table's key-down step and that are still down.
  std::set<int> table_keys_down_;

 public:
  // The controls, under their component names.
  TGlyxbtn* Glyxbtn_load = nullptr;
  TGlyxbtn* Glyxbtn_save = nullptr;
  QFrame* Panel = nullptr;
  QLabel* Label1 = nullptr;
  TGlyxbtn* Glyxbtn2 = nullptr;
  QWidget* PageControl = nullptr;
  QTabBar* PageControl_tabs = nullptr;
  QStackedWidget* PageControl_pages = nullptr;
  QWidget* navigation_data = nullptr;
  QWidget* fileinfo = nullptr;
  QWidget* About = nullptr;
  QWidget* f1_tab = nullptr;
  QFrame* editor = nullptr;
  TKPX_edit* name_ = nullptr;
  TKPX_edit* left_ = nullptr;
  TKPX_edit* top_ = nullptr;
  TKPX_edit* w_ = nullptr;
  TKPX_edit* no_w_ = nullptr;
  TKPX_edit* fxt_ = nullptr;
  TGlyxbtn* Glyxbtn_add = nullptr;
  QFrame* Shape1 = nullptr;
  QLabel* Panel3 = nullptr;
  QWidget* Panel_editor = nullptr;
  QWidget* Panel_toolbar = nullptr;
  TGlyxbtn* up = nullptr;
  TGlyxbtn* down = nullptr;
  TGlyxbtn* Glyxbtn1 = nullptr;
  QTableView* ListView1 = nullptr;
  QWidget* Panel1 = nullptr;
  Traw_Image* Image1 = nullptr;
  overlay_box* PaintBox1 = nullptr;
  QLabel* Panel_color = nullptr;
  QLabel* Panel_selcolor = nullptr;
  TGlyxbtn* Glyxbtn_bitmap = nullptr;
  TGlyxbtn* Glyxbtn3 = nullptr;
  QLabel* Label_x = nullptr;
  QLabel* Label_y = nullptr;
  TKPX_caretmemo* list = nullptr;

 private:
  area_table_model* model_ = nullptr;
  std::unique_ptr<QWidget> map_window_;
};

}  // namespace navareo
