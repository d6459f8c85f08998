// map_document: the map being edited, one for the editor, observed by every
// window that shows it. It owns the file (its path, header image, what was
// loaded and the identity the save's change check compares), the area table
// with its selection and focus row, the entry-field texts, the editing
// commands with their undo history, the outline colours, the map picture,
// the analysis cache of the rows and the unsaved/saving state.
//
// The main window and the map window hold a reference to it and call its
// commands; neither knows the other. Every change is announced through one
// typed event (document_change) to the subscribers of subscribe(), at once,
// before the changing call returns: the table's and the entry fields' own
// changes are passed on, and the document adds its own (the file, the save
// state, the colours, the picture) and the requests of one view to the others.
//
// Plain C++: the rules about opening, saving and unsaved changes are tested
// here without a display. What the document needs from a window (messages,
// the report lines of a load, the question before overwriting a file changed
// on disk) it asks through the ui_services that the main window sets; until
// one is set, nothing is shown and nothing is overwritten.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "areas/area_editor.h"
#include "areas/area_table.h"
#include "areas/change_event.h"
#include "areas/entry_fields.h"
#include "base/failure_reporter.h"
#include "base/file_io.h"
#include "base/ui_services.h"
#include "document/document_change.h"
#include "document/map_analysis.h"
#include "format/editor_state.h"
#include "mapview/drag.h"
#include "mapview/zoom_view.h"

namespace navareo {

// The map picture under the outlines: one pixel a block, row by row, each
// 0xAARRGGBB with its colour already multiplied by its alpha.
struct map_picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  // Counts the pictures the document was given, so a view can tell a new one.
  std::uint64_t generation = 0;
};

// Reads a picture file (a bitmap, or another kind the platform reads, by the
// name's extension) as a map picture; throws std::runtime_error with the
// user's message when it cannot. The program gives the document one made on
// its image library; without one, no picture file is read.
using picture_file_reader = std::function<map_picture(const std::string& path)>;

class map_document {
 public:
  map_document();
  // The same with ui set.
  explicit map_document(ui_services& ui);
  map_document(const map_document&) = delete;
  map_document& operator=(const map_document&) = delete;

  // Where the document's messages and questions go; nullptr: nowhere. A
  // window sets itself while it lives.
  void set_ui(ui_services* ui) { relay_.target = ui; }

  // Every change, as it happens; see the top of this file.
  [[nodiscard]] subscription subscribe(document_listener listener);

  // ------------------------------------------------------------ file
  // Start-up: the scratch folder of the save. Its failure goes to the reporter.
  void prepare_scratch_files(const std::string& dir = scratch_dir_path());
  // Close: the scratch files go.
  void delete_scratch_files();

  struct open_outcome {
    bool opened = false;
    // Why the file could not be loaded; nothing when it was opened or the
    // open was refused because a save is running.
    std::optional<std::string> failure;
  };
  // Loads the map file at path (twice, as the window always has) into a copy
  // of the file's state and a table of its own; the document takes them only
  // from a load that completed. So a file that fails to load leaves the open
  // map, its rows and the file that a save writes to as they were. While a
  // save runs, nothing is opened. A failure after the load (a step of the
  // table-changed handler) propagates.
  open_outcome open(const std::string& path);

  // "Open", the command of either window: while a save runs, nothing; the
  // unsaved changes are settled first (settle_unsaved_changes); then
  // choose_file is asked for the file (the window's own dialog; nothing:
  // cancelled, nothing changes) and it is opened as open_map does.
  open_outcome open_chosen(const std::function<std::optional<std::string>()>& choose_file);
  // The file at path opened as "Open" does once it has its name: a file that
  // fails to load is reported to the reporter ("Cannot load map file ...")
  // after on_failure has run with the reason, and the open map stays; a map
  // that opened has its picture read from the file (read_map_picture), whose
  // failure goes to the reporter too.
  open_outcome open_map(const std::string& path,
                        const std::function<void(const std::string& reason)>& on_failure = {});

  // Writes the rows into the map file as they are when it starts, even if
  // the events it lets the window process change them. A failure goes to the
  // reporter while the save still counts as running. False when nothing was
  // saved: a save was already running, it failed, or the user chose not to
  // overwrite a file that changed on disk since it was opened. When a close
  // waited for the save (request_close), close_after_save is announced once
  // the save has ended.
  bool save();
  bool saving() const { return saving_; }

  // True when the rows differ from what was last opened or saved. Without a
  // map file there is nowhere to save to, so never then.
  bool has_unsaved_changes() const;
  // True when there are rows but no map file to keep them in (areas drawn on
  // the picture shown before any file was opened, or after a failed open):
  // closing throws them away, so a window asks first.
  bool has_rows_without_file() const { return state_.current_file.empty() && table_.count() > 0; }
  // Before what would lose the rows (an open, a close): asks whether to throw
  // away rows that no file keeps, or whether to save unsaved changes. False
  // when the user cancelled, said no, or the save failed.
  bool settle_unsaved_changes();
  // What becomes of a close of the program's window.
  enum class close_answer {
    close,     // nothing is lost: the window may close
    cancel,    // the user chose to stay
    deferred,  // a save is running; close_after_save is announced when it ends
  };
  close_answer request_close();

  // ------------------------------------------------------------ editing
  // The entry fields are the main window's editing buffer, and its own
  // commands treat them as the window always has: add and Enter read them,
  // a click or a key released in the table loads them, delete and the moves
  // leave them as they were. Every other command (the map window's, its
  // panel's, the list's, undo and redo) ends with the entry fields loaded
  // from the selected row, so that they never hold an area as it was before
  // an edit made elsewhere, and Enter never writes an older value back. With
  // no row selected they keep their texts.

  // The main window's commands.
  void set_field_text(field f, std::string text);  // typed into an entry field
  // The table control's own selection and focus row (a click, an arrow key);
  // the fields follow only when the window says so (load_fields).
  void select_row(int row);
  void set_focus_row(int row);
  void load_fields();            // the entry fields take the texts of the selected row
  void add_area();               // a row from the entry fields, at the end
  void apply_fields(int key);    // Enter: the entry fields into the selected row
  void delete_selected();        // the selected row goes; the next is selected
  void table_key_down(int key);  // Delete key and re-selection, before the table's own handling
  void table_key_up();           // the fields follow the selection
  void move_up();                // the selected row one up
  void move_down();              // and one down
  void rename_row(int row, std::string caption);  // a name edited in place in the table
  void clamp_field(field f);                      // a numeric field kept within 0 .. 255
  void table_changed();                           // the count, the label and the overlay follow
  // A drag over the main window's map box: the entry fields take the new
  // area's texts (the add that follows is the window's).
  void set_new_area_fields(const new_area_texts& texts);
  void join_test_files() const;  // the hidden "test" command

  // The other views' commands; the entry fields follow each (see above).
  // Selects row (and makes it the focus row), as a click on an area does.
  // -1 clears the selection.
  void select_row_and_load_fields(int row);
  // The selected rows, ascending (table order); empty: none. The table's own
  // selected() is always the first of them (or -1), which is all the main
  // window shows: its commands keep a single selected row.
  const std::vector<int>& selected_rows() const { return table_.selected_rows(); }
  // Replaces the selection by rows (any order, duplicates and rows outside the
  // table dropped); the first becomes the focus row. Empty: nothing selected.
  void select_rows(std::vector<int> rows);
  void toggle_row(int row);  // in the selection or out of it
  void select_all();
  void clear_selection();
  // How an edit of an area's numbers came about. Arrow-key nudges (and
  // Alt+arrow resizes) of one area in quick succession are one undo step;
  // any other edit is a step of its own.
  enum class value_edit { other, nudge, key_resize };
  // Writes an area's left, top, width and height into row as one step. A row
  // that already holds these numbers as plain decimals is left alone.
  void set_row_values(int row, const rect_values& values, value_edit how = value_edit::other);
  // The same for several rows at once, as one step (a group moved); a run of
  // nudges of one group is one step as a run of one area's is.
  void set_rows_values(const std::vector<std::pair<int, rect_values>>& values,
                       value_edit how = value_edit::other);
  // Replaces several whole rows as one step. Throws std::out_of_range for a
  // row outside the table, before anything changed.
  void replace_rows(std::vector<std::pair<int, area_row>> rows, value_edit how = value_edit::other);
  // A value typed into the field f of every selected area, as one step: a
  // name (UTF-8) must fit the map's code page and name_size bytes; a number
  // is kept within 0 .. 255 as the entry fields keep theirs, and written as
  // a plain decimal; with several areas selected a blank text keeps each
  // one's own value. Returns why a text was refused (UTF-8), or nothing.
  std::optional<std::string> set_selected_areas_field(field f, const std::string& utf8_text);
  // A new area drawn on the map: the entry fields take its texts, it is added
  // at the end and selected, as one step.
  void add_drawn_area(const new_area_texts& texts);
  // The clock that tells key edits apart in time; steady_clock unless a test sets one.
  using clock = std::function<edit_history::time_point()>;
  void set_clock(clock c) { clock_ = std::move(c); }
  // Every selected row goes, as one step; the one after a single one is
  // selected, nothing after several.
  void delete_selected_rows();
  // The selected row to index (clamped to the rows), as one step; it stays
  // selected. Nothing without a selection or when it is there already.
  void move_selected_to(int index);
  // Covers the blocks in no area: areas named "gap" over exactly those
  // blocks, as few rectangles as can be found, with the lowest fxt number no
  // row uses, added at the end of the table and selected, as one step.
  // Nothing changes when every block is in an area, when every fxt number is
  // in use, or when a row does not read (its blocks are unknown). The message
  // says what was done or why nothing was, in UTF-8, for the window's status line.
  struct cover_outcome {
    std::size_t added = 0;
    std::string message;
  };
  cover_outcome cover_gaps();
  // Rows put in after the last selected row (at the end when none is
  // selected) and selected, as one step. Nothing for no rows.
  void insert_rows(std::vector<area_row> rows);
  // Copies of the selected rows, their texts as they are, put in and selected
  // as insert_rows does.
  void duplicate_selected();
  // The last step (the next, for redo) is undone with the selection it had.
  // False when there was nothing.
  bool undo();
  bool redo();

  // ------------------------------------------------------------ look
  rgb area_colour() const { return area_colour_; }
  rgb selection_colour() const { return selection_colour_; }
  void set_area_colour(rgb c);
  void set_selection_colour(rgb c);
  const map_picture& picture() const { return picture_; }
  // The picture shown before any map is read (the program's built-in one).
  void set_picture(map_picture picture);
  // "read map": the picture becomes the open map file's base table, one
  // 32-bit pixel a block after the header, through the scratch copy
  // <scratch folder>/temp.raw. Nothing happens when there is no such file
  // (none opened yet); any other failure throws and keeps the picture.
  void read_map_picture();
  // "bitmap": the picture from a picture file; a failure throws and keeps
  // the picture.
  void load_picture_file(const std::string& path);
  void set_picture_file_reader(picture_file_reader reader) { picture_reader_ = std::move(reader); }
  // Where read_map_picture keeps its scratch copy, when not in the scratch folder.
  void set_raw_scratch_path(std::string path) { raw_scratch_path_ = std::move(path); }
  // The rows' analysis, brought up to date when they have changed since.
  const map_analysis& analysis();

  // ------------------------------------------------------------ requests
  // A view (the list, the Problems view) asks the map views to show the
  // rows that read, framed together; nothing when none of them reads.
  void show_rows(const std::vector<int>& rows, bool zoom_out);
  // And the first block in no area, with the blocks in no area marked.
  void show_first_uncovered_block();

  // ------------------------------------------------------------ parts
  // Read-only: every change is one of the commands above.
  const editor_state& state() const { return state_; }
  const area_table& table() const { return table_; }
  const entry_fields& fields() const { return fields_; }
  const edit_history& history() const { return commands_.history(); }
  // Where the failures of the commands go (the standard error box, or silence).
  failure_reporter& reporter() { return reporter_; }

 private:
  // Held by each command of a view other than the main window: when the
  // outermost one ends, the entry fields are loaded from the selected row.
  class fields_follow {
   public:
    explicit fields_follow(map_document& d);
    ~fields_follow();
    fields_follow(const fields_follow&) = delete;
    fields_follow& operator=(const fields_follow&) = delete;

   private:
    map_document& d_;
  };
  void pass_on(const table_change& change);
  void check_unsaved();

  // Hands every call on to the window set by set_ui, if any.
  struct ui_relay : ui_services {
    ui_services* target = nullptr;
    null_ui_services nothing;
    ui_services& to() { return target ? *target : nothing; }
    void repaint_overlay() override { to().repaint_overlay(); }
    void focus_table() override { to().focus_table(); }
    void show_message(const std::string& text) override { to().show_message(text); }
    void process_events() override { to().process_events(); }
    void set_zone_label(const std::string& text) override { to().set_zone_label(text); }
    void clear_report() override { to().clear_report(); }
    void append_report_line(const std::string& line) override { to().append_report_line(line); }
    bool confirm_overwrite_changed(const std::string& path) override {
      return to().confirm_overwrite_changed(path);
    }
    unsaved_answer ask_save_changes(const std::string& file) override { return to().ask_save_changes(file); }
    bool ask_discard_rows() override { return to().ask_discard_rows(); }
  };

  ui_relay relay_;
  ui_services& ui_ = relay_;
  editor_state state_;
  area_table table_;
  entry_fields fields_;
  failure_reporter reporter_;
  area_editor commands_;
  notifier<document_change> notifier_;
  table_subscription table_feed_;
  table_subscription fields_feed_;

  int fields_follow_depth_ = 0;
  bool saving_ = false;
  bool close_after_save_ = false;
  bool unsaved_ = false;
  rgb area_colour_{0, 255, 0};
  rgb selection_colour_{255, 0, 0};
  map_picture picture_;
  picture_file_reader picture_reader_;
  std::string raw_scratch_path_;
  std::optional<map_analysis> analysis_;
  clock clock_ = [] { return std::chrono::steady_clock::now(); };
};

}  // namespace navareo
