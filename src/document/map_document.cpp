/*
 * Turns the commands of the windows into changes of one map and tells the subscribers about them.
 * A command changes the table through the editing commands or directly, mostly within an undo
 * step; the table's and the entry fields' own changes then run through pass_on, which updates or
 * drops the cached analysis before announcing them. Commands of the other views hold a
 * fields_follow, so the entry fields are loaded once the outermost command ends. Opening works on
 * copies that replace the document's state only after a complete load. While saving_ is set,
 * opening and a second save are refused and a close is put off.
 */
#include "document/map_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>

#include "areas/area_rules.h"
#include "areas/gap_cover.h"
#include "areas/row_numbers.h"
#include "base/cp1250.h"
#include "base/flag_scope.h"
#include "base/save_journal.h"
#include "base/scratch_dir.h"
#include "mapfile/load_cmp.h"
#include "mapfile/save_cmp.h"
#include "mapview/raw_image.h"

namespace navareo {
namespace {

// Why the file at path cannot be opened for reading, in the system's words.
std::string unreadable_reason(const std::string& path) {
  // Asks for the plainest causes first. A folder is named before the open below is tried, because
  // opening a folder read-only succeeds and would hide the cause.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  // Opened only for its errno. O_NONBLOCK keeps the call from waiting for a writer when the path
  // is a named pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  // The file opens now, so errno has nothing to tell about why the load failed.
  return "it could not be read";
}

}  // namespace

// The commands already hold the relay through ui_, so setting its target is enough to reach them.
map_document::map_document(ui_services& ui) : map_document() { set_ui(&ui); }

// The parts handed to commands_ are declared before it in the class and so exist when it is built.
// The listeners below capture this, so the document has to stay at one address; the deleted copy
// operations keep it there.
map_document::map_document() : commands_(state_, table_, fields_, ui_, reporter_) {
  // After the commands' own listeners, so that a view hears of a change when
  // the table-changed handler and the clamp have done their part.
  table_feed_ = table_.subscribe([this](const table_change& c) { pass_on(c); });
  fields_feed_ = fields_.subscribe([this](const table_change& c) { pass_on(c); });
  commands_.history().on_state_change = [this] { check_unsaved(); };
}

subscription map_document::subscribe(document_listener listener) {
  return notifier_.subscribe(std::move(listener));
}

// The analysis is dealt with before the announcement, because a listener may call analysis() while
// it is being told and must not get the rectangles from before the change.
void map_document::pass_on(const table_change& c) {
  using k = table_change::kind;
  // One row changed (a nudge, an undo of one) costs that row; changes that
  // move rows, or rows turning readable or not, take a whole analysis.
  if ((c.what == k::row_changed || c.what == k::captions_set) && analysis_ && c.count == 1) {
    // False means that the row turned readable or unreadable, which shifts area indexes; the next
    // analysis() call then starts over.
    if (!update_row(*analysis_, table_, c.first)) analysis_.reset();
  } else if (c.what == k::inserted || c.what == k::removed || c.what == k::rows_inserted ||
             c.what == k::rows_removed || c.what == k::row_changed || c.what == k::captions_set) {
    // Dropping instead of recomputing lets a run of many changes cost a single analyse_rows, at
    // the next request.
    analysis_.reset();
  }
  notifier_.announce(c);
}

// Announces only when the answer flips. unsaved_ is set before the announcement, so a listener
// that causes another check compares with the new value.
void map_document::check_unsaved() {
  const bool now = has_unsaved_changes();
  if (now == unsaved_) return;
  unsaved_ = now;
  notifier_.announce(unsaved_changed{now});
}

// ---------------------------------------------------------------- file

void map_document::prepare_scratch_files(const std::string& dir) {
  // The qualified name reaches the free function; unqualified, the lookup would stop at this
  // member of the same name.
  navareo::prepare_scratch_files(state_, reporter_, dir);
}

void map_document::delete_scratch_files() { navareo::delete_scratch_files(state_); }

map_document::open_outcome map_document::open(const std::string& path) {
  if (saving_) return {};  // the running save owns the file until it ends
  // A save of this file that was cut off is undone before anything is read,
  // so the map is never loaded half old and half new.
  if (const auto notice = undo_interrupted_save(path, state_.scratch_dir)) ui_.show_message(*notice);
  editor_state loaded;
  area_table rows;
  std::optional<std::string> failure;
  // The last attempt decides: a success clears an earlier failure, and a failure after a success
  // still refuses the file. Each attempt starts from a new copy of state_.
  for (int attempt = 0; attempt < 2; ++attempt) {
    loaded = state_;
    // Emptied so that the handler below can tell how far the load came: if it is still empty when
    // an exception arrives, the system is asked for the reason instead of using the exception's
    // text.
    loaded.current_file.clear();
    try {
      load_cmp(path, loaded, rows, ui_);
      failure.reset();
    } catch (const map_file_error& e) {
      failure = e.reason();
    } catch (const std::exception& e) {
      failure = loaded.current_file.empty() ? unreadable_reason(path) : std::string(e.what());
    }
  }
  // state_ and table_ have not been written up to here, so leaving now keeps the open map.
  if (failure) return {false, failure};
  state_ = std::move(loaded);
  {
    // The opened map's rows start the history afresh; they are not an edit.
    edit_history::fresh_start fresh(commands_.history());
    table_.clear();
    table_.append_rows(rows.take_rows());
    commands_.ListView1Change();
  }
  // Announced after the history's fresh start has ended, with the state and the rows both in
  // place, so a listener reads the finished map. The check follows because unsaved_ may still hold
  // the answer for the previous one.
  notifier_.announce(file_opened{state_.current_file});
  check_unsaved();
  return {true, std::nullopt};
}

map_document::open_outcome map_document::open_chosen(
    const std::function<std::optional<std::string>()>& choose_file) {
  // The question about unsaved changes comes before the file dialog, so a user who cancels it
  // never sees the dialog.
  if (saving_ || !settle_unsaved_changes()) return {};
  const auto path = choose_file();
  if (!path) return {};
  return open_map(*path);
}

map_document::open_outcome map_document::open_map(const std::string& path,
                                                  const std::function<void(const std::string&)>& on_failure) {
  if (saving_) return {};  // the running save owns the file until it ends
  open_outcome outcome;
  // outcome lives outside the guarded part: when only the picture fails to load, the caller still
  // gets opened as true.
  reporter_.run_guarded([&] {
    outcome = open(path);
    if (outcome.failure) {
      // on_failure is empty by default, and calling an empty std::function would throw.
      if (on_failure) on_failure(*outcome.failure);
      // The file info report keeps the lines the load got to.
      reporter_.report("Cannot load map file " + path + "\r" + *outcome.failure);
      return;
    }
    if (outcome.opened) read_map_picture();
  });
  return outcome;
}

bool map_document::save() {
  if (saving_) return false;
  bool done = false;
  {
    // The inner block ends saving_ before anything is announced. A window that answers
    // close_after_save with request_close would otherwise be put off again, with no save left to
    // wait for.
    const flag_scope busy(saving_, true);
    reporter_.run_guarded([&] {
      // Taken before the writing starts, because the save lets the window process events. An edit
      // made meanwhile moves the history past this state and so still counts as unsaved
      // afterwards.
      const auto snapshot = commands_.history().state();
      if (!save_navigation_data(state_, table_, ui_)) return;
      commands_.history().set_saved_state(snapshot);
      done = true;
    });
  }
  if (done) notifier_.announce(saved{state_.current_file});
  // Runs after a failed save too, so that a waiting close gets its answer. The flag is cleared
  // before the announcement, so a later save does not repeat it.
  if (std::exchange(close_after_save_, false)) notifier_.announce(close_after_save{});
  return done;
}

bool map_document::settle_unsaved_changes() {
  // Has to come first: without a file has_unsaved_changes is false, and the next line would let
  // the rows go without a question.
  if (has_rows_without_file()) return ui_.ask_discard_rows();
  if (!has_unsaved_changes()) return true;
  switch (ui_.ask_save_changes(state_.current_file)) {
    case ui_services::unsaved_answer::cancel:
      return false;
    case ui_services::unsaved_answer::discard:
      return true;
    case ui_services::unsaved_answer::save:
      break;
  }
  save();
  // Asked afresh instead of using the result of save(): an edit made while the save ran leaves
  // changes that the caller would still lose.
  return !has_unsaved_changes();
}

map_document::close_answer map_document::request_close() {
  if (saving_) {
    close_after_save_ = true;
    return close_answer::deferred;
  }
  return settle_unsaved_changes() ? close_answer::close : close_answer::cancel;
}

bool map_document::has_unsaved_changes() const {
  return !state_.current_file.empty() && !commands_.history().at_saved_state();
}

// ---------------------------------------------------------------- editing

map_document::fields_follow::fields_follow(map_document& d) : d_(d) { ++d_.fields_follow_depth_; }

// Also runs on an early return or an exception. When a listener starts a second such command
// during the first, the depth is 2: the inner end brings it to 1 and loads nothing, the outer end
// brings it to 0 and loads the fields.
map_document::fields_follow::~fields_follow() {
  // The load ends its own failures quietly, so nothing leaves this.
  if (--d_.fields_follow_depth_ == 0) d_.load_fields();
}

void map_document::set_field_text(field f, std::string text) { fields_.set_text(f, std::move(text)); }
void map_document::select_row(int row) { table_.select(row); }
void map_document::set_focus_row(int row) { table_.set_focus(row); }
void map_document::load_fields() { commands_.ListView1Click(); }
void map_document::add_area() { commands_.Glyxbtn_addClick(); }
void map_document::apply_fields(int key) { commands_.no_w_Keydown(key); }
void map_document::delete_selected() { commands_.Glyxbtn1Click(); }
void map_document::table_key_down(int key) { commands_.ListView1KeyDown(key); }
void map_document::table_key_up() { commands_.ListView1KeyUp(); }
void map_document::move_up() { commands_.upClick(); }
void map_document::move_down() { commands_.downClick(); }
void map_document::rename_row(int row, std::string caption) {
  commands_.ListView1Edited(row, std::move(caption));
}
void map_document::clamp_field(field f) { commands_.no_w_Change(f); }
void map_document::table_changed() { commands_.ListView1Change(); }
void map_document::set_new_area_fields(const new_area_texts& texts) {
  navareo::set_new_area_fields(fields_, texts);
}
void map_document::join_test_files() const { navareo::join_test_files(state_); }

void map_document::select_row_and_load_fields(int row) {
  const fields_follow follow(*this);
  table_.select(row);
  // The focus row is read back from the table rather than taken from row, so it agrees with
  // whatever selection the table accepted.
  table_.set_focus(table_.selected());
}

void map_document::select_rows(std::vector<int> rows) {
  const fields_follow follow(*this);
  table_.select_rows(std::move(rows));
  table_.set_focus(table_.selected());
}

void map_document::toggle_row(int row) {
  if (!table_.row(row)) return;
  std::vector<int> rows = table_.selected_rows();
  // Relies on the selected rows being ascending; the one search gives both the match and the place
  // to insert. From 2, 5, 9, toggling 5 leaves 2, 9, and toggling 7 gives 2, 5, 7, 9.
  const auto at = std::lower_bound(rows.begin(), rows.end(), row);
  if (at != rows.end() && *at == row)
    rows.erase(at);
  else
    rows.insert(at, row);
  select_rows(std::move(rows));
}

void map_document::select_all() {
  std::vector<int> rows(static_cast<std::size_t>(table_.count()));
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
  select_rows(std::move(rows));
}

void map_document::clear_selection() { select_rows({}); }

namespace {

// The row with its left, top, width and height set to values as decimals;
// nothing when it holds them already.
std::optional<area_row> with_values(const area_row& r, const rect_values& values) {
  const std::vector<std::string> texts = decimal_texts(values);
  // Compares texts, not numbers: a stored "07" differs from "7" and is rewritten as the plain
  // decimal. Sub-items after the compared ones are neither looked at nor changed.
  if (r.sub_items.size() >= texts.size() && std::equal(texts.begin(), texts.end(), r.sub_items.begin()))
    return std::nullopt;
  area_row changed = r;
  // A row with too few sub-items is widened first, or the copy below would write past its end.
  if (changed.sub_items.size() < texts.size()) changed.sub_items.resize(texts.size());
  std::copy(texts.begin(), texts.end(), changed.sub_items.begin());
  return changed;
}

}  // namespace

void map_document::set_row_values(int row, const rect_values& values, value_edit how) {
  const area_row* r = table_.row(row);
  if (!r) return;
  auto changed = with_values(*r, values);
  // Left before the step and the fields_follow are made, so an edit that changes nothing adds no
  // undo step and keeps what is typed in the entry fields.
  if (!changed) return;
  const fields_follow follow(*this);
  std::optional<edit_history::step> step;
  // The merge key is the kind of edit with the row: nudges of row 3 can join one another, but not
  // a nudge of row 4 or a resize of row 3. The clock's time limits how far apart they may be.
  if (how != value_edit::other)
    step.emplace(commands_.history(), edit_history::merge_key{static_cast<int>(how), row}, clock_());
  commands_.set_row(row, std::move(*changed));
}

void map_document::set_rows_values(const std::vector<std::pair<int, rect_values>>& values, value_edit how) {
  if (values.size() == 1) {
    set_row_values(values.front().first, values.front().second, how);
    return;
  }
  // The new rows are all worked out before the first is written. Rows outside the table are
  // dropped here, so the bounds check in replace_rows does not throw for them.
  std::vector<std::pair<int, area_row>> changed;
  changed.reserve(values.size());
  for (const auto& [row, v] : values) {
    const area_row* r = table_.row(row);
    if (!r) continue;
    if (auto next = with_values(*r, v)) changed.emplace_back(row, std::move(*next));
  }
  replace_rows(std::move(changed), how);
}

void map_document::replace_rows(std::vector<std::pair<int, area_row>> rows, value_edit how) {
  if (rows.empty()) return;
  // A separate pass ahead of the step, so that a bad index in the last entry cannot leave the
  // earlier ones replaced.
  for (const auto& entry : rows)
    if (!table_.row(entry.first))
      throw std::out_of_range("List index out of bounds (" + std::to_string(entry.first) + ")");
  const fields_follow follow(*this);
  {
    std::optional<edit_history::step> step;
    // A group goes by the row of its first entry in the merge key: a nudge of rows 3, 4 and 5 is
    // keyed by 3.
    if (how != value_edit::other)
      step.emplace(commands_.history(), edit_history::merge_key{static_cast<int>(how), rows.front().first},
                   clock_());
    else
      step.emplace(commands_.history());
    std::optional<redraw_pause> pause;
    if (rows.size() > 1) pause.emplace(table_);
    for (auto& [row, r] : rows) table_.replace_row(row, std::move(r));
  }
  // Runs once for the whole group, after its step has closed and before follow loads the entry
  // fields.
  commands_.ListView1Change();
}

std::optional<std::string> map_document::set_selected_areas_field(field f, const std::string& utf8_text) {
  const std::vector<int> rows = table_.selected_rows();
  if (rows.empty()) return std::nullopt;
  // Several areas: a field left blank keeps each one's own value.
  if (rows.size() > 1 && utf8_text.empty()) return std::nullopt;
  std::string text;
  if (f == field::name) {
    typed_name name = check_typed_name(utf8_text);
    // A refused name returns before any row is touched.
    if (!name.refusal.empty()) return name.refusal;
    text = std::move(name.bytes);
  } else {
    // Passing through an integer stores a plain decimal, whatever form was typed.
    text = std::to_string(value_of_text(utf8_text));
  }
  std::vector<std::pair<int, area_row>> changed;
  for (int row : rows) {
    area_row next = *table_.row(row);
    set_row_field(next, f, text);
    // Only rows that really differ go on. When none does, replace_rows gets an empty list and
    // makes no undo step.
    if (next != *table_.row(row)) changed.emplace_back(row, std::move(next));
  }
  replace_rows(std::move(changed));
  return std::nullopt;
}

void map_document::add_drawn_area(const new_area_texts& texts) {
  // Declared before the step and so destroyed after it: the entry fields are loaded when the step
  // is complete.
  const fields_follow follow(*this);
  // The selection belongs to the step, so undo and redo bring it along.
  edit_history::step step(commands_.history());
  navareo::set_new_area_fields(fields_, texts);
  // The count shows whether add_area added a row. With 12 rows before and 13 after, row 12 is
  // selected; if none was added, the selection stays.
  const int before = table_.count();
  add_area();
  if (table_.count() > before) table_.select(table_.count() - 1);
  table_.set_focus(table_.selected());
}

void map_document::delete_selected_rows() {
  const fields_follow follow(*this);
  if (table_.selected_rows().size() <= 1) {
    delete_selected();
    return;
  }
  // Has to be a copy: clearing the selection below empties the table's own list.
  const std::vector<int> rows = table_.selected_rows();
  {
    edit_history::step step(commands_.history());
    redraw_pause pause(table_);
    // Nothing selected first, so no view is left holding a row that goes.
    table_.clear_selection();
    // All in one pass over the table, however scattered they are.
    table_.remove_rows_at(rows);
  }
  commands_.ListView1Change();
}

void map_document::move_selected_to(int index) {
  const int from = table_.selected();
  // The count is tested too because std::clamp needs an upper bound that is not below the lower
  // one.
  if (from < 0 || table_.count() == 0) return;
  const int to = std::clamp(index, 0, table_.count() - 1);
  if (to == from) return;
  const fields_follow follow(*this);
  {
    edit_history::step step(commands_.history());
    // Copied out first, since the pointer from row() cannot be used once the row is removed.
    area_row row = *table_.row(from);
    table_.suspend_redraw();
    table_.remove_row(from);
    // to is the final position, with no correction for the removal. Moving A of A, B, C, D to 2
    // leaves B, C, D and then gives B, C, A, D.
    table_.insert_row(to, std::move(row));
    table_.resume_redraw();
    table_.select(to);
    table_.set_focus(to);
  }
  commands_.ListView1Change();
}

map_document::cover_outcome map_document::cover_gaps() {
  // This refers into analysis_, which adding rows can drop, so the plan is finished before the
  // table changes and a is not used after that.
  const map_analysis& a = analysis();
  fxt_use used;
  for (int row = 0; row < table_.count(); ++row) {
    row_numbers n = read_row_numbers(*table_.row(row));
    // All five numbers are needed, as the fifth is the fxt number recorded in used. One unreadable
    // row stops the whole command, since its blocks would pass for gaps.
    if (!n.has(5))
      return {0, "row " + std::to_string(row + 1) + " does not read (" + utf8_from_cp1250(n.reason) +
                     "); no gap area was added"};
    used.add(n.value[4]);
  }
  const gap_plan plan = plan_gaps(a.cover, used);
  if (plan.result != gap_plan::outcome::add) return {0, plan.message()};
  std::vector<area_row> rows;
  rows.reserve(plan.rects.size());
  for (const gap_rect& r : plan.rects)
    rows.push_back({gap_name,
                    {std::to_string(r.left), std::to_string(r.top), std::to_string(r.width),
                     std::to_string(r.height), std::to_string(plan.fxt)}});
  // The new rows' indexes follow from the count before the append: with 10 rows and 3 rectangles
  // they are 10, 11 and 12.
  const int first = table_.count();
  std::vector<int> added(rows.size());
  for (std::size_t k = 0; k < added.size(); ++k) added[k] = first + static_cast<int>(k);
  const fields_follow follow(*this);
  {
    // The selection belongs to the step, so undo and redo bring it along.
    edit_history::step step(commands_.history());
    table_.append_rows(std::move(rows));
    table_.select_rows(std::move(added));
  }
  table_.set_focus(table_.selected());
  return {plan.rects.size(), plan.message()};
}

void map_document::insert_rows(std::vector<area_row> rows) {
  if (rows.empty()) return;
  const std::vector<int>& selected = table_.selected_rows();
  // The selected rows are ascending, so the last is the lowest in the table: with 1 and 4 selected
  // the new rows start at 5. The index and the list below are worked out before the insertion
  // changes the table and rows is moved from.
  const int at = selected.empty() ? table_.count() : selected.back() + 1;
  std::vector<int> inserted(rows.size());
  for (std::size_t i = 0; i < inserted.size(); ++i) inserted[i] = at + static_cast<int>(i);
  const fields_follow follow(*this);
  {
    // The selection belongs to the step, so undo and redo bring it along.
    edit_history::step step(commands_.history());
    table_.insert_rows(at, std::move(rows));
    table_.select_rows(std::move(inserted));
    table_.set_focus(at);
  }
  commands_.ListView1Change();
}

void map_document::duplicate_selected() {
  std::vector<area_row> copies;
  copies.reserve(table_.selected_rows().size());
  // The copies stay together in table order: copies of rows 1 and 4 become rows 5 and 6, not each
  // one beside its original.
  for (const int row : table_.selected_rows()) copies.push_back(*table_.row(row));
  insert_rows(std::move(copies));
}

bool map_document::undo() {
  // Tested before the fields_follow is made, so an undo with nothing to do does not overwrite
  // texts typed into the entry fields.
  if (!commands_.history().can_undo()) return false;
  const fields_follow follow(*this);
  return commands_.undo();
}

bool map_document::redo() {
  if (!commands_.history().can_redo()) return false;
  const fields_follow follow(*this);
  return commands_.redo();
}

// ---------------------------------------------------------------- look

void map_document::set_area_colour(rgb c) {
  // Setting the same colour again announces nothing, which spares the views a needless update.
  if (c == area_colour_) return;
  area_colour_ = c;
  notifier_.announce(colours_changed{area_colour_, selection_colour_});
}

void map_document::set_selection_colour(rgb c) {
  if (c == selection_colour_) return;
  selection_colour_ = c;
  notifier_.announce(colours_changed{area_colour_, selection_colour_});
}

void map_document::set_picture(map_picture picture) {
  // Numbered from the old picture before it is replaced; whatever generation the caller's picture
  // carries is overwritten, so the count keeps rising.
  picture.generation = picture_.generation + 1;
  picture_ = std::move(picture);
  notifier_.announce(picture_changed{picture_.generation});
}

void map_document::read_map_picture() {
  std::string scratch = raw_scratch_path_;
  if (scratch.empty()) {
    // An explicit scratch path is used as it stands. Otherwise the state's folder comes first,
    // then the default one, and the folder is made ready before the file is written.
    const std::string folder = state_.scratch_dir.empty() ? scratch_dir_path() : state_.scratch_dir;
    ensure_private_dir(folder);
    scratch = folder + "/temp.raw";
  }
  load_raw_file(state_.current_file, map_picture_settings, scratch, [this](raw_bitmap&& bitmap) {
    // The base table's entries are blue, green, red and a byte that is not shown.
    map_picture picture;
    picture.width = bitmap.width;
    picture.height = bitmap.height;
    picture.pixels.reserve(static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height));
    for (std::int32_t y = 0; y < bitmap.height; ++y) {
      const std::uint8_t* p = bitmap.row(y);
      // The bytes 10, 20, 30 (hex) become 0xFF302010. With alpha at full, the colour multiplied by
      // it is the colour itself, as map_picture requires.
      for (std::int32_t x = 0; x < bitmap.width; ++x, p += 4)
        picture.pixels.push_back(0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0]);
    }
    set_picture(std::move(picture));
  });
}

void map_document::load_picture_file(const std::string& path) {
  // Without a reader the user gets this message rather than the one of an empty std::function. A
  // reader that throws leaves before set_picture, so the picture stays.
  if (!picture_reader_) throw std::runtime_error("Cannot read picture " + path);
  set_picture(picture_reader_(path));
}

const map_analysis& map_document::analysis() {
  // Computed on the first request after a reset. The reference holds only until a change of the
  // rows updates or drops the analysis, so it should not be kept across an edit.
  if (!analysis_) analysis_ = analyse_rows(table_);
  return *analysis_;
}

// ---------------------------------------------------------------- requests

void map_document::show_rows(const std::vector<int>& rows, bool zoom_out) {
  // The box around the rows that read; a row that does not read has no place.
  const rect_list& areas = analysis().areas;
  // The box starts inside out, so the first row that reads sets all four sides.
  std::int64_t x1 = std::numeric_limits<std::int64_t>::max(), y1 = x1;
  std::int64_t x2 = std::numeric_limits<std::int64_t>::min(), y2 = x2;
  bool any = false;
  for (const int row : rows) {
    if (row < 0 || static_cast<std::size_t>(row) >= areas.size()) continue;
    const auto& a = areas[static_cast<std::size_t>(row)];
    if (!a) continue;
    any = true;
    x1 = std::min(x1, a->left);
    y1 = std::min(y1, a->top);
    // A negative width counts as none: left 10 with width -3 ends at 10, not at 7.
    x2 = std::max(x2, a->left + std::max<std::int64_t>(a->width, 0));
    y2 = std::max(y2, a->top + std::max<std::int64_t>(a->height, 0));
  }
  // Also keeps the subtractions below from overflowing on the starting values.
  if (!any) return;
  // The box cut to the grid as the areas' blocks are, at least a block wide
  // and high: an area with no width, or one past the edge, still shows where
  // it lies.
  const block_rect b = covered_blocks(x1, y1, x2 - x1, y2 - y1);
  // If the cut gives 40 for both x_first and x_end, the box runs from 40 to 41; an x_first at
  // grid_size is pulled back to the last column.
  const std::int64_t left = std::min(b.x_first, grid_size - 1), top = std::min(b.y_first, grid_size - 1);
  const std::int64_t right = std::max<std::int64_t>(b.x_end, left + 1);
  const std::int64_t bottom = std::max<std::int64_t>(b.y_end, top + 1);
  notifier_.announce(
      show_blocks_request{rect_values{left, top, right - left, bottom - top}, zoom_out, false});
}

void map_document::show_first_uncovered_block() {
  const coverage& cover = analysis().cover;
  // The owner entries hold -1 where no area covers the block; when none does, nothing is
  // announced.
  const auto first = std::find(cover.owner.begin(), cover.owner.end(), -1);
  if (first == cover.owner.end()) return;
  const auto at = static_cast<std::int32_t>(first - cover.owner.begin());
  // The blocks are stored row by row, so an index of 2 * grid_size + 5 is column 5 of row 2. The
  // last flag asks for the uncovered blocks to be marked.
  notifier_.announce(show_blocks_request{rect_values{at % grid_size, at / grid_size, 1, 1}, false, true});
}

}  // namespace navareo
