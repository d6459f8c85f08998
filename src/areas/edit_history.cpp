/*
 * Turns the table's change announcements into undo steps and replays them on the table. A step
 * scope, or a single change made outside one, opens a record; on_change fills it with row images,
 * and close drops it when empty, merges it into the last step or stores it as a new one. The first
 * done_ steps are the applied ones: undo moves that boundary back, redo moves it forward. While
 * applying_ is set nothing is recorded, which keeps a replay out of the history.
 */
#include "areas/edit_history.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "base/flag_scope.h"

namespace navareo {
namespace {

// The indexes first .. first + n - 1.
std::vector<int> run(int first, int n) {
  std::vector<int> rows(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = first + static_cast<int>(i);
  return rows;
}

}  // namespace

edit_history::edit_history(area_table& table) : table_(table) {
  subscription_ = table_.subscribe([this](const table_change& c) { on_change(c); });
}

edit_history::step::step(edit_history& history) : history_(history) {
  if (history_.open_depth_++ == 0) history_.open();
}

// The key and the time count only when this scope is the outermost; inside another step they are
// ignored.
edit_history::step::step(edit_history& history, merge_key key, time_point at) : history_(history) {
  if (history_.open_depth_++ == 0) {
    history_.open();
    history_.open_.merge = key;
    history_.open_.at = at;
  }
}

edit_history::step::~step() {
  if (--history_.open_depth_ == 0) history_.close();
}

edit_history::fresh_start::fresh_start(edit_history& history)
    : history_(history), was_applying_(history.applying_) {
  history_.applying_ = true;
}

edit_history::fresh_start::~fresh_start() {
  history_.applying_ = was_applying_;
  history_.clear();
}

void edit_history::open() {
  open_ = step_record{};
  open_.selected_before = table_.selected_rows();
}

void edit_history::close() {
  open_.selected_after = table_.selected_rows();
  std::erase_if(open_.ops,
                [](const row_op& op) { return op.what == row_op::kind::change && op.before == op.after; });
  // An empty record returns before the resize below, so a step that changed nothing leaves the
  // undone steps available for redo.
  if (open_.ops.empty()) return;
  if (joins_last()) {
    join_last();
    return;
  }
  open_.id = next_id_++;
  // Undone steps go here: with 5 steps and done_ at 3, the new one becomes the fourth and nothing
  // is left to redo.
  steps_.resize(done_);
  steps_.push_back(std::move(open_));
  open_ = step_record{};
  done_ = steps_.size();
  last_is_recent_ = true;
  state_changed();
}

// The time is measured from the latest joined edit, not from the first: nudges at 0, 800 and 1600
// ms become one step, because join_last moves the step's time on to 800 before 1600 is compared.
bool edit_history::joins_last() const {
  if (!open_.merge || !last_is_recent_ || done_ == 0 || done_ != steps_.size()) return false;
  const step_record& last = steps_.back();
  // A saved step stays whole, so that the saved state can still be reached.
  return last.merge == open_.merge && last.id != saved_ && open_.at >= last.at &&
         open_.at - last.at <= merge_window && last.selected_after == open_.selected_before;
}

void edit_history::join_last() {
  step_record& last = steps_.back();
  step_record next = std::exchange(open_, step_record{});
  const auto is_change = [](const row_op& op) { return op.what == row_op::kind::change; };
  if (next.ops.size() > 1 && std::all_of(last.ops.begin(), last.ops.end(), is_change) &&
      std::all_of(next.ops.begin(), next.ops.end(), is_change)) {
    // Changes of several rows (a group nudged): each row's record moves its
    // after image on, so the step holds each row once however long the run.
    std::unordered_map<int, std::size_t> at;
    at.reserve(last.ops.size());
    // A row recorded twice keeps its higher position here, so the after image that moves on is the
    // newest.
    for (std::size_t i = 0; i < last.ops.size(); ++i) at[last.ops[i].index] = i;  // its latest record
    for (row_op& op : next.ops) {
      if (const auto found = at.find(op.index); found != at.end())
        last.ops[found->second].after = std::move(op.after);
      else
        last.ops.push_back(std::move(op));
    }
    next.ops.clear();
  }
  // Reached with ops only for a single op or when rows were inserted or removed. Those must stay
  // in order, because an index fits the table as the ops before it left it.
  for (row_op& op : next.ops) {
    // A later change of the row the step changed last only moves its after image on.
    if (op.what == row_op::kind::change && !last.ops.empty() && last.ops.back().index == op.index &&
        last.ops.back().what != row_op::kind::remove)
      last.ops.back().after = std::move(op.after);
    else
      last.ops.push_back(std::move(op));
  }
  std::erase_if(last.ops,
                [](const row_op& op) { return op.what == row_op::kind::change && op.before == op.after; });
  if (last.ops.empty()) {
    // Back where the step started: nothing is left to undo.
    steps_.pop_back();
    done_ = steps_.size();
    // The step before is the last one again, but the next keyed edit must not join it.
    last_is_recent_ = false;
  } else {
    // The selection before the step stays that of its first edit. The id is renewed because the
    // rows no longer match what the old one named.
    last.selected_after = next.selected_after;
    last.at = next.at;
    last.id = next_id_++;
  }
  state_changed();
}

void edit_history::on_change(const table_change& c) {
  if (applying_) return;
  using k = table_change::kind;
  const bool before = c.what == k::inserting || c.what == k::removing || c.what == k::row_changing ||
                      c.what == k::rows_inserting || c.what == k::rows_removing;
  const bool after = c.what == k::inserted || c.what == k::removed || c.what == k::row_changed ||
                     c.what == k::rows_inserted || c.what == k::rows_removed;
  if (!before && !after) return;
  // A change outside every step scope is a step of its own.
  if (before && open_depth_ == 0) {
    implicit_ = true;
    open_depth_ = 1;
    open();
  }
  if (open_depth_ == 0) return;

  // A row is copied on removing, the last moment the table still has it, and on inserted, the
  // first moment it is there.
  switch (c.what) {
    case k::inserted:
      if (c.count == 1)
        open_.ops.push_back({row_op::kind::insert, c.first, {}, *table_.row(c.first), {}, {}});
      else if (c.count > 1)
        open_.ops.push_back(many(row_op::kind::insert_many, run(c.first, c.count)));
      break;
    case k::removing:
      if (c.count == 1)
        open_.ops.push_back({row_op::kind::remove, c.first, *table_.row(c.first), {}, {}, {}});
      else if (c.count > 1)
        open_.ops.push_back(many(row_op::kind::remove_many, run(c.first, c.count)));
      break;
    case k::rows_inserted:
      open_.ops.push_back(many(row_op::kind::insert_many, *c.rows));
      break;
    case k::rows_removing:
      open_.ops.push_back(many(row_op::kind::remove_many, *c.rows));
      break;
    case k::row_changing:
      record_before(c.first);
      break;
    case k::row_changed:
      record_after(c.first);
      break;
    default:
      break;
  }

  if (after && implicit_ && open_depth_ == 1) {
    implicit_ = false;
    open_depth_ = 0;
    close();
  }
}

edit_history::row_op edit_history::many(row_op::kind what, std::vector<int> indexes) const {
  row_op op{what, -1, {}, {}, std::move(indexes), {}};
  op.images.reserve(op.indexes.size());
  for (const int i : op.indexes) op.images.push_back(*table_.row(i));
  return op;
}

void edit_history::record_before(int index) {
  // Further changes of a row that this step inserted or changed last only
  // move that record's after image on.
  if (!open_.ops.empty()) {
    const row_op& last = open_.ops.back();
    if (last.index == index && last.what != row_op::kind::remove) return;
  }
  open_.ops.push_back({row_op::kind::change, index, *table_.row(index), {}, {}, {}});
}

// Completes what record_before left as the last op. A row inserted and then given a caption and
// sub-items within one step stays a single insert op, whose after image ends as the finished row.
void edit_history::record_after(int index) {
  if (open_.ops.empty() || open_.ops.back().index != index) return;
  open_.ops.back().after = *table_.row(index);
}

bool edit_history::can_undo() const { return open_depth_ == 0 && done_ > 0; }
bool edit_history::can_redo() const { return open_depth_ == 0 && done_ < steps_.size(); }

bool edit_history::undo() {
  if (!can_undo()) return false;
  const step_record& s = steps_[done_ - 1];
  {
    flag_scope quiet(applying_, true);
    redraw_pause pause(table_);
    // Backwards, since an op's index fits the table as it was at that op. Say a step inserted at 2
    // and then removed row 0, which moved the new row to 1: putting row 0 back moves it to 2
    // again, where remove_row(2) finds it.
    for (auto op = s.ops.rbegin(); op != s.ops.rend(); ++op) {
      switch (op->what) {
        case row_op::kind::insert:
          table_.remove_row(op->index);
          break;
        case row_op::kind::remove:
          table_.insert_row(op->index, op->before);
          break;
        case row_op::kind::change:
          table_.replace_row(op->index, op->before);
          break;
        case row_op::kind::insert_many:
          table_.remove_rows_at(op->indexes);
          break;
        case row_op::kind::remove_many:
          table_.insert_rows_at(op->indexes, op->images);
          break;
      }
    }
  }
  --done_;
  last_is_recent_ = false;
  // The selection follows the rows, because its indexes belong to the restored table and
  // select_rows drops those outside it.
  table_.select_rows(s.selected_before);
  state_changed();
  return true;
}

bool edit_history::redo() {
  if (!can_redo()) return false;
  const step_record& s = steps_[done_];
  {
    flag_scope quiet(applying_, true);
    redraw_pause pause(table_);
    for (const row_op& op : s.ops) {
      switch (op.what) {
        case row_op::kind::insert:
          table_.insert_row(op.index, op.after);
          break;
        case row_op::kind::remove:
          table_.remove_row(op.index);
          break;
        case row_op::kind::change:
          table_.replace_row(op.index, op.after);
          break;
        case row_op::kind::insert_many:
          table_.insert_rows_at(op.indexes, op.images);
          break;
        case row_op::kind::remove_many:
          table_.remove_rows_at(op.indexes);
          break;
      }
    }
  }
  ++done_;
  last_is_recent_ = false;
  table_.select_rows(s.selected_after);
  state_changed();
  return true;
}

void edit_history::clear() {
  last_is_recent_ = false;
  steps_.clear();
  done_ = 0;
  // A new number, not used by any step, so a state id kept from before the clear does not match
  // again.
  base_ = next_id_++;
  saved_ = base_;
  state_changed();
}

// Undo and redo come back to the same ids: with base 0 and steps 1 and 2, undo gives 1 and redo
// gives 2 again, so a save made at 2 is recognised.
edit_history::state_id edit_history::state() const { return done_ == 0 ? base_ : steps_[done_ - 1].id; }

std::size_t edit_history::stored_rows() const {
  std::size_t n = 0;
  // A change counts 2, for its before and after images. A single insert or remove has an empty
  // images list, which the max raises to 1. The open step is not counted.
  for (const auto& s : steps_)
    for (const row_op& op : s.ops)
      n += op.what == row_op::kind::change ? 2 : std::max<std::size_t>(1, op.images.size());
  return n;
}

}  // namespace navareo
