// The one typed change event of the editor: what changed and where. The area
// table announces the changes of its rows, selection and focus; the entry
// fields announce a changed text; the map document adds the changes of the
// file, the save state, the colours and the picture and passes all of them on
// to the views. Every announcement runs its listeners at once, before the
// changing call returns.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace navareo {

struct table_change {
  enum class kind {
    inserting,  // rows first .. first + count - 1 are about to appear
    inserted,   // they are there now
    removing,   // rows first .. first + count - 1 are about to go
    removed,    // they are gone
    // Many rows at once, not next to each other: `rows` lists them, ascending.
    rows_removing,           // the listed rows are about to go
    rows_removed,            // they are gone (the list holds the indexes they had)
    rows_inserting,          // rows are about to appear at the listed indexes (as they will be)
    rows_inserted,           // they are there now
    row_changing,            // row first is about to change its caption or sub-items
    row_changed,             // row first has changed its caption or sub-items
    captions_set,            // rows first .. first + count - 1 had their captions set
    selection_changed,       // the first selected row is now first (-1: none), was previous
    rows_selection_changed,  // the set of selected rows changed; it holds count rows, first the first
    row_state_changed,       // row first gained or lost the selected state
    focus_changed,           // the focus row is now first (-1: none)
    redraw_suspended,        // the views should stop drawing until redraw_resumed
    redraw_resumed,
    field_changed,     // the entry field numbered first (see `field`) has a new text
    file_opened,       // a map file was opened: file, header and rows are new
    saved,             // the rows were written to the map file
    unsaved_changed,   // has-unsaved-changes turned to first (1) or away from it (0)
    colours_changed,   // an outline colour changed
    picture_changed,   // the map picture changed
    close_after_save,  // a close waited for the save that has now ended
  };
  kind what;
  int first = -1;
  int count = 0;
  int previous = -1;
  // The rows of rows_removing .. rows_inserted (first is the first of them,
  // count how many); valid only while the change is being announced.
  const std::vector<int>* rows = nullptr;

  // True for the changes that the list view reports as a changed row.
  bool notifies() const {
    return what == kind::captions_set || what == kind::row_state_changed || what == kind::focus_changed;
  }
};

using table_listener = std::function<void(const table_change&)>;

// Keeps a listener subscribed while it lives; reset() or destroying it
// unsubscribes. It may outlive what it listens to.
class table_subscription {
 public:
  table_subscription() = default;
  table_subscription(table_subscription&&) noexcept = default;
  table_subscription& operator=(table_subscription&& other) noexcept;
  ~table_subscription() { reset(); }
  void reset();
  bool active() const { return !list_.expired(); }

 private:
  friend class change_notifier;
  struct listener_list;
  table_subscription(std::weak_ptr<listener_list> list, std::size_t id) : list_(std::move(list)), id_(id) {}
  std::weak_ptr<listener_list> list_;
  std::size_t id_ = 0;
};

// The listeners of one source of changes. Listeners run in the order they
// subscribed; one may subscribe or drop a subscription (its own too) while a
// change is being announced. A copy starts without listeners.
class change_notifier {
 public:
  change_notifier();
  change_notifier(const change_notifier&);
  change_notifier& operator=(const change_notifier&) { return *this; }
  ~change_notifier();

  [[nodiscard]] table_subscription subscribe(table_listener listener);
  void announce(const table_change& change) const;

 private:
  std::shared_ptr<table_subscription::listener_list> list_;
};

}  // namespace navareo
