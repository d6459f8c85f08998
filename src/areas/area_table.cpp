#include "areas/area_table.h"

#include <stdexcept>

namespace navareo {

const area_row* area_table::row(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return &rows_[static_cast<std::size_t>(index)];
}

area_row& area_table::at(int index) {
  if (index < 0 || index >= count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return rows_[static_cast<std::size_t>(index)];
}

void area_table::changed() {
  if (on_change) on_change();
}

void area_table::select(int index) {
  if (index < 0 || index >= count()) index = -1;
  if (index == selected_) return;
  const int previous = selected_;
  selected_ = index;
  if (observer_) observer_->selection_changed();
  // One change per row whose state changed, as the list view reports them.
  if (previous >= 0) changed();
  if (index >= 0) changed();
}

void area_table::set_focus(int index) {
  if (index < 0 || index >= count()) index = -1;
  if (index == focus_) return;
  focus_ = index;
  changed();
}

int area_table::append_row() {
  insert_row(count());
  return count() - 1;
}

void area_table::insert_row(int index) {
  if (index < 0 || index > count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  if (observer_) observer_->rows_about_to_be_inserted(index, 1);
  rows_.insert(rows_.begin() + index, area_row{});
  if (selected_ >= index) ++selected_;
  if (focus_ >= index) ++focus_;
  if (observer_) observer_->rows_inserted();
}

void area_table::remove_row(int index) {
  at(index);
  if (observer_) observer_->rows_about_to_be_removed(index, 1);
  rows_.erase(rows_.begin() + index);
  const bool lost_selection = selected_ == index;
  if (selected_ == index)
    selected_ = -1;
  else if (selected_ > index)
    --selected_;
  if (focus_ == index)
    focus_ = -1;
  else if (focus_ > index)
    --focus_;
  if (observer_) {
    observer_->rows_removed();
    if (lost_selection) observer_->selection_changed();
  }
}

void area_table::clear() {
  if (rows_.empty()) return;
  if (observer_) observer_->rows_about_to_be_removed(0, count());
  rows_.clear();
  const bool lost_selection = selected_ >= 0;
  selected_ = -1;
  focus_ = -1;
  if (observer_) {
    observer_->rows_removed();
    if (lost_selection) observer_->selection_changed();
  }
}

void area_table::append_rows(std::vector<area_row> rows) {
  if (rows.empty()) return;
  if (observer_) observer_->rows_about_to_be_inserted(count(), static_cast<int>(rows.size()));
  if (rows_.empty()) {
    rows_ = std::move(rows);
  } else {
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  }
  if (observer_) observer_->rows_inserted();
}

void area_table::set_caption(int index, std::string caption) {
  at(index).caption = std::move(caption);
  if (observer_) observer_->row_changed(index);
  changed();
}

void area_table::append_sub_item(int index, std::string text) {
  at(index).sub_items.push_back(std::move(text));
  if (observer_) observer_->row_changed(index);
}

void area_table::set_sub_item(int index, int sub_item, std::string text) {
  auto& r = at(index);
  if (sub_item < 0) throw std::out_of_range("List index out of bounds (" + std::to_string(sub_item) + ")");
  // Setting a sub-item past the end fills the gap with empty texts, as the
  // list view does.
  if (static_cast<std::size_t>(sub_item) >= r.sub_items.size())
    r.sub_items.resize(static_cast<std::size_t>(sub_item) + 1);
  r.sub_items[static_cast<std::size_t>(sub_item)] = std::move(text);
  if (observer_) observer_->row_changed(index);
}

void area_table::suspend_redraw() {
  if (suspend_depth_++ == 0 && observer_) observer_->redraw_suspended(true);
}

void area_table::resume_redraw() {
  if (suspend_depth_ > 0 && --suspend_depth_ == 0 && observer_) observer_->redraw_suspended(false);
}

}  // namespace navareo
