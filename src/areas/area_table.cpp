/*
 * Holds the rows with a selection and a focus row, and tells listeners about changes to them. A
 * change to the rows checks its indexes first, announces what is coming, changes the rows, adjusts
 * selection and focus, and then announces the result. So a bad index throws before a listener
 * hears anything, and listeners to the second announcement find the indexes already adjusted. The
 * selection is kept ascending and without duplicates, which the binary searches rely on; a focus
 * of -1 means no row.
 */
#include "areas/area_table.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace navareo {

area_table::area_table() = default;

// Listeners and the redraw suspension stay with the table they belong to; only rows, selection and
// focus are copied. The move and the assignments follow the same rule, and none of them announces
// anything.
area_table::area_table(const area_table& other)
    : rows_(other.rows_), selection_(other.selection_), focus_(other.focus_) {}

area_table::area_table(area_table&& other) noexcept
    : rows_(std::move(other.rows_)),
      selection_(std::exchange(other.selection_, {})),
      focus_(std::exchange(other.focus_, -1)) {}

area_table& area_table::operator=(const area_table& other) {
  if (this != &other) {
    rows_ = other.rows_;
    selection_ = other.selection_;
    focus_ = other.focus_;
  }
  return *this;
}

area_table& area_table::operator=(area_table&& other) noexcept {
  if (this != &other) {
    rows_ = std::move(other.rows_);
    selection_ = std::exchange(other.selection_, {});
    focus_ = std::exchange(other.focus_, -1);
  }
  return *this;
}

area_table::~area_table() = default;

table_subscription area_table::subscribe(table_listener listener) const {
  return listeners_.subscribe(std::move(listener));
}

void area_table::announce(const table_change& change) { listeners_.announce(change); }

const area_row* area_table::row(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return &rows_[static_cast<std::size_t>(index)];
}

// Doubles as the index check: the changing methods call it before their first announcement and
// drop the result.
area_row& area_table::at(int index) {
  if (index < 0 || index >= count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return rows_[static_cast<std::size_t>(index)];
}

void area_table::select(int index) {
  if (index < 0 || index >= count()) index = -1;
  // Compares with the whole selection, not just its first row: select(2) on {2, 5} still goes on,
  // drops row 5 and announces only rows_selection_changed, as the first row stays the same.
  if (index < 0 ? selection_.empty() : selection_.size() == 1 && selection_.front() == index) return;
  const int previous = selected();
  selection_.clear();
  if (index >= 0) selection_.push_back(index);
  announce_selection(previous);
}

bool area_table::is_selected(int index) const {
  return std::binary_search(selection_.begin(), selection_.end(), index);
}

// Accepts rows in any order, with duplicates and out of range: {5, 2, 2, 9} in a table of six rows
// selects {2, 5}.
void area_table::select_rows(std::vector<int> rows) {
  const int n = count();
  std::erase_if(rows, [n](int r) { return r < 0 || r >= n; });
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  set_selection(std::move(rows));
}

// Takes the rows as they are, so they must already be in range, ascending and unique, as
// select_rows leaves them.
void area_table::set_selection(std::vector<int> rows) {
  if (rows == selection_) return;
  const int previous = selected();
  selection_ = std::move(rows);
  announce_selection(previous);
}

// Call it after selection_ has changed, with the first selected row from before. Going from {1} to
// {3, 4} announces selection_changed for 3, row_state_changed for 1 and then for 3, and last
// rows_selection_changed with row 3 and a count of 2.
void area_table::announce_selection(int previous) {
  const int now = selected();
  if (now != previous) {
    announce({table_change::kind::selection_changed, now, 0, previous});
    // The list view shows the first selected row only: one notification for
    // each row whose shown state changed, as the list view reports them.
    if (previous >= 0) announce({table_change::kind::row_state_changed, previous, 1});
    if (now >= 0) announce({table_change::kind::row_state_changed, now, 1});
  }
  announce({table_change::kind::rows_selection_changed, now, static_cast<int>(selection_.size())});
}

void area_table::set_focus(int index) {
  if (index < 0 || index >= count()) index = -1;
  if (index == focus_) return;
  focus_ = index;
  announce({table_change::kind::focus_changed, index, 0});
}

int area_table::append_row() {
  insert_row(count());
  return count() - 1;
}

void area_table::insert_row(int index) { insert_row(index, area_row{}); }

// An index equal to count() appends. The same rows stay selected under new indexes, so no
// selection change is announced: inserting at 2 turns {1, 2, 4} into {1, 3, 5}.
void area_table::insert_row(int index, area_row row) {
  if (index < 0 || index > count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  announce({table_change::kind::inserting, index, 1});
  rows_.insert(rows_.begin() + index, std::move(row));
  for (auto it = std::lower_bound(selection_.begin(), selection_.end(), index); it != selection_.end(); ++it)
    ++*it;
  // Without a focus row this is false, since -1 is below any valid index.
  if (focus_ >= index) ++focus_;
  announce({table_change::kind::inserted, index, 1});
}

void area_table::insert_rows(int index, std::vector<area_row> rows) {
  if (index < 0 || index > count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  if (rows.empty()) return;
  const int n = static_cast<int>(rows.size());
  // The whole block shares one pair of announcements, so listeners must use the count and not
  // assume a single row.
  announce({table_change::kind::inserting, index, n});
  rows_.insert(rows_.begin() + index, std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
  for (auto it = std::lower_bound(selection_.begin(), selection_.end(), index); it != selection_.end(); ++it)
    *it += n;
  if (focus_ >= index) focus_ += n;
  announce({table_change::kind::inserted, index, n});
}

void area_table::remove_row(int index) { remove_rows(index, 1); }

void area_table::remove_rows(int first, int n) {
  if (n <= 0) return;
  at(first);
  // With both ends valid, the rows between them are valid too.
  at(first + n - 1);
  announce({table_change::kind::removing, first, n});
  rows_.erase(rows_.begin() + first, rows_.begin() + first + n);
  const int previous = selected();
  // Selected rows among the removed ones leave the selection; the ones after
  // them move up.
  const auto from = std::lower_bound(selection_.begin(), selection_.end(), first);
  // from and to enclose the selected rows being removed. Removing rows 2 and 3 from the selection
  // {1, 3, 5} drops 3 and turns 5 into 3, leaving {1, 3}.
  const auto to = std::lower_bound(from, selection_.end(), first + n);
  const bool lost = from != to;
  for (auto it = to; it != selection_.end(); ++it) *it -= n;
  selection_.erase(from, to);
  if (focus_ >= first + n)
    focus_ -= n;
  else if (focus_ >= first)
    focus_ = -1;
  announce({table_change::kind::removed, first, n});
  // When no selected row was removed, the selection has only moved along with its rows, and no
  // selection change is announced.
  if (!lost) return;
  const int now = selected();
  if (now != previous) announce({table_change::kind::selection_changed, now, 0, previous});
  announce({table_change::kind::rows_selection_changed, now, static_cast<int>(selection_.size())});
}

// Accepts the rows in any order and with duplicates; they are sorted first, so checking the two
// ends covers them all.
void area_table::remove_rows_at(std::vector<int> rows) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  if (rows.empty()) return;
  at(rows.front());
  at(rows.back());
  const int n = static_cast<int>(rows.size());
  // Unique sorted rows that span exactly n indexes have no gaps, so {4, 2, 3} becomes
  // remove_rows(2, 3) with its simpler announcements.
  if (rows.back() - rows.front() + 1 == n) {
    remove_rows(rows.front(), n);
    return;
  }
  table_change change{table_change::kind::rows_removing, rows.front(), n};
  // Points at the local vector, so listeners may read the list only during the announcement.
  change.rows = &rows;
  announce(change);
  // One compaction pass: every kept row moves up over the removed ones before it.
  auto next = rows.begin();
  auto write = rows_.begin() + rows.front();
  // Removing 1 and 3 from A B C D E F moves C to 1, E to 2 and F to 3; the two leftover places at
  // the end are then erased.
  for (auto read = write; read != rows_.end(); ++read) {
    if (next != rows.end() && *next == read - rows_.begin()) {
      ++next;
      continue;
    }
    if (write != read) *write = std::move(*read);
    ++write;
  }
  rows_.erase(write, rows_.end());
  const int previous = selected();
  const std::size_t selected_before = selection_.size();
  std::size_t kept = 0;
  auto gone = rows.begin();
  // Both lists ascend, so gone only moves forward, and its distance from the start is the number
  // of removed rows before s. With 1 and 3 removed, {0, 3, 5} becomes {0, 3}: 3 is dropped and 5
  // moves up by two. Writing in place works because kept never passes the row being read.
  for (const int s : selection_) {
    gone = std::lower_bound(gone, rows.end(), s);
    if (gone != rows.end() && *gone == s) continue;
    selection_[kept++] = s - static_cast<int>(gone - rows.begin());
  }
  selection_.resize(kept);
  if (focus_ >= 0) {
    const auto f = std::lower_bound(rows.begin(), rows.end(), focus_);
    focus_ = f != rows.end() && *f == focus_ ? -1 : focus_ - static_cast<int>(f - rows.begin());
  }
  change.what = table_change::kind::rows_removed;
  announce(change);
  if (kept == selected_before) return;
  const int now = selected();
  if (now != previous) announce({table_change::kind::selection_changed, now, 0, previous});
  announce({table_change::kind::rows_selection_changed, now, static_cast<int>(selection_.size())});
}

// The indexes are the places the new rows have afterwards, not places in the old table: at {1, 3},
// A B C becomes A, new, B, new, C. They must be strictly ascending, and they are checked against
// the enlarged count.
void area_table::insert_rows_at(std::vector<int> at, std::vector<area_row> rows) {
  if (at.size() != rows.size()) throw std::invalid_argument("insert_rows_at: as many indexes as rows");
  if (at.empty()) return;
  const int n = static_cast<int>(at.size());
  const int total = count() + n;
  for (std::size_t i = 0; i < at.size(); ++i)
    if (at[i] < 0 || at[i] >= total || (i > 0 && at[i] <= at[i - 1]))
      throw std::out_of_range("List index out of bounds (" + std::to_string(at[i]) + ")");
  // A block without gaps goes in at once. Its first index needs no further check: as the last one
  // is below total, the first is at most the old count.
  if (at.back() - at.front() + 1 == n) {
    const int first = at.front();
    announce({table_change::kind::inserting, first, n});
    rows_.insert(rows_.begin() + first, std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    for (auto it = std::lower_bound(selection_.begin(), selection_.end(), first); it != selection_.end();
         ++it)
      *it += n;
    if (focus_ >= first) focus_ += n;
    announce({table_change::kind::inserted, first, n});
    return;
  }
  table_change change{table_change::kind::rows_inserting, at.front(), n};
  change.rows = &at;
  announce(change);
  // One pass from the end: each old row moves down by the new rows before it.
  const auto old_count = rows_.size();
  rows_.resize(static_cast<std::size_t>(total));
  std::size_t read = old_count;
  std::size_t next = at.size();
  // Going backwards moves each old row before its place is overwritten. For A B C with {1, 3}, C
  // goes to 4, a new row to 3, B to 2 and a new row to 1. The loop ends at the first new row, as
  // the rows before it stay where they are.
  for (std::size_t write = rows_.size(); write-- > static_cast<std::size_t>(at.front());) {
    if (next > 0 && static_cast<std::size_t>(at[next - 1]) == write)
      rows_[write] = std::move(rows[--next]);
    else
      rows_[write] = std::move(rows_[--read]);
  }
  // Selected rows and the focus row move down by the new rows before them.
  std::size_t j = 0;
  // s + j is where the row lands with j new rows before it, and a new row at or before that place
  // pushes it one further. With {1, 3} inserted, the selection {1, 2} becomes {2, 4}. j carries
  // over because the selection ascends.
  for (int& s : selection_) {
    while (j < at.size() && at[j] <= s + static_cast<int>(j)) ++j;
    s += static_cast<int>(j);
  }
  if (focus_ >= 0) focus_ = row_after_insertion(at, focus_);
  change.what = table_change::kind::rows_inserted;
  announce(change);
}

void area_table::replace_row(int index, area_row row) {
  at(index);
  announce({table_change::kind::row_changing, index, 1});
  // The row is looked up again because listeners have run since the check; a reference held across
  // the announcement could have gone stale.
  at(index) = std::move(row);
  announce({table_change::kind::row_changed, index, 1});
}

void area_table::clear() { take_rows(); }

// Hands the rows to the caller and leaves the table empty. Selection and focus are cleared before
// the removed announcement, so no listener to it finds an index into rows that are gone. An empty
// table announces nothing.
std::vector<area_row> area_table::take_rows() {
  std::vector<area_row> taken;
  if (rows_.empty()) return taken;
  const int n = count();
  announce({table_change::kind::removing, 0, n});
  taken.swap(rows_);
  const int previous = selected();
  selection_.clear();
  focus_ = -1;
  announce({table_change::kind::removed, 0, n});
  if (previous >= 0) {
    announce({table_change::kind::selection_changed, -1, 0, previous});
    announce({table_change::kind::rows_selection_changed, -1, 0});
  }
  return taken;
}

// Also announces captions_set for the new rows, which insert_rows does not. Selection and focus
// need no shift, as the rows go in after all others.
void area_table::append_rows(std::vector<area_row> rows) {
  if (rows.empty()) return;
  const int first = count();
  const int n = static_cast<int>(rows.size());
  announce({table_change::kind::inserting, first, n});
  if (rows_.empty()) {
    rows_ = std::move(rows);
  } else {
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  }
  announce({table_change::kind::inserted, first, n});
  announce({table_change::kind::captions_set, first, n});
}

void area_table::set_caption(int index, std::string caption) {
  at(index);
  announce({table_change::kind::row_changing, index, 1});
  at(index).caption = std::move(caption);
  announce({table_change::kind::row_changed, index, 1});
  announce({table_change::kind::captions_set, index, 1});
}

void area_table::append_sub_item(int index, std::string text) {
  at(index);
  announce({table_change::kind::row_changing, index, 1});
  at(index).sub_items.push_back(std::move(text));
  announce({table_change::kind::row_changed, index, 1});
}

void area_table::set_sub_item(int index, int sub_item, std::string text) {
  at(index);
  // Only a negative sub-item is refused; one past the end extends the row.
  if (sub_item < 0) throw std::out_of_range("List index out of bounds (" + std::to_string(sub_item) + ")");
  announce({table_change::kind::row_changing, index, 1});
  auto& r = at(index);
  // Setting a sub-item past the end fills the gap with empty texts, as the
  // list view does.
  if (static_cast<std::size_t>(sub_item) >= r.sub_items.size())
    r.sub_items.resize(static_cast<std::size_t>(sub_item) + 1);
  r.sub_items[static_cast<std::size_t>(sub_item)] = std::move(text);
  announce({table_change::kind::row_changed, index, 1});
}

// Calls nest: only the outermost suspend and its matching resume are announced, and a resume
// without a suspend is ignored.
void area_table::suspend_redraw() {
  if (suspend_depth_++ == 0) announce({table_change::kind::redraw_suspended});
}

void area_table::resume_redraw() {
  if (suspend_depth_ > 0 && --suspend_depth_ == 0) announce({table_change::kind::redraw_resumed});
}

// Needs the removed rows in ascending order, as row numbers from before the removal. With {1, 3}
// removed, row 5 becomes 3; a removed row gives the place where it was, so 3 becomes 2.
int row_after_removal(const std::vector<int>& removed, int row) {
  return row - static_cast<int>(std::lower_bound(removed.begin(), removed.end(), row) - removed.begin());
}

// Needs ascending places as counted after the insertion, as insert_rows_at takes them. With {1, 3}
// inserted, row 0 stays and row 2 becomes 4.
int row_after_insertion(const std::vector<int>& inserted, int row) {
  std::size_t j = 0;
  while (j < inserted.size() && inserted[j] <= row + static_cast<int>(j)) ++j;
  return row + static_cast<int>(j);
}

}  // namespace navareo
