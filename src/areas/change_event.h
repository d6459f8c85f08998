// The typed change of the area table and the entry fields: what changed and
// where. The area table announces the changes of its rows, selection and
// focus; the entry fields announce a changed text. The map document passes
// these on within its own event (document/document_change.h), beside the
// changes of the file, the save state, the colours and the picture. Every
// announcement runs its listeners at once, before the changing call returns.
// The notifier and its subscriptions serve any kind of event.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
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
    field_changed,  // the entry field numbered first (see `field`) has a new text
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

namespace detail {

// The listeners of one source, whatever it announces. Entries are never
// erased while an announcement runs (one in the middle of the list would
// shift the others under the loop); a dropped subscription only forgets its
// entry, and the forgotten ones go once the outermost announcement is over.
class listener_list_base {
 public:
  virtual ~listener_list_base() = default;
  void drop(std::size_t id) {
    forget(id);
    compact();
  }
  void compact() {
    if (announcing == 0) erase_forgotten();
  }
  std::size_t next_id = 1;
  int announcing = 0;

 protected:
  virtual void forget(std::size_t id) = 0;
  virtual void erase_forgotten() = 0;
};

template <class Event>
class listener_list final : public listener_list_base {
 public:
  struct entry {
    std::size_t id;
    std::function<void(const Event&)> fn;
  };
  std::vector<entry> entries;

 protected:
  void forget(std::size_t id) override {
    for (auto& e : entries)
      if (e.id == id) e.fn = nullptr;
  }
  void erase_forgotten() override {
    std::erase_if(entries, [](const entry& e) { return !e.fn; });
  }
};

}  // namespace detail

// Keeps a listener subscribed while it lives; reset() or destroying it
// unsubscribes. It may outlive what it listens to.
class subscription {
 public:
  subscription() = default;
  subscription(subscription&&) noexcept = default;
  subscription& operator=(subscription&& other) noexcept;
  ~subscription() { reset(); }
  void reset();
  bool active() const { return !list_.expired(); }

 private:
  template <class Event>
  friend class notifier;
  subscription(std::weak_ptr<detail::listener_list_base> list, std::size_t id)
      : list_(std::move(list)), id_(id) {}
  std::weak_ptr<detail::listener_list_base> list_;
  std::size_t id_ = 0;
};
using table_subscription = subscription;

// The listeners of one source of changes of type Event. Listeners run in the
// order they subscribed; one may subscribe or drop a subscription (its own
// too) while a change is being announced. A copy starts without listeners.
template <class Event>
class notifier {
 public:
  using listener = std::function<void(const Event&)>;
  notifier() : list_(std::make_shared<detail::listener_list<Event>>()) {}
  notifier(const notifier&) : notifier() {}
  notifier& operator=(const notifier&) { return *this; }

  [[nodiscard]] subscription subscribe(listener fn) {
    const std::size_t id = list_->next_id++;
    list_->entries.push_back({id, std::move(fn)});
    return subscription(list_, id);
  }

  void announce(const Event& change) const {
    // Hold the list: a listener may drop the last subscription, or even what it listens to.
    const auto list = list_;
    struct announcing {
      detail::listener_list_base& l;
      explicit announcing(detail::listener_list_base& list) : l(list) { ++l.announcing; }
      ~announcing() {
        --l.announcing;
        l.compact();
      }
    } guard(*list);
    // Listeners subscribed during this announcement hear from the next one.
    const std::size_t n = list->entries.size();
    for (std::size_t i = 0; i < n; ++i) {
      // A copy: the listener may drop its own subscription while it runs.
      if (const listener fn = list->entries[i].fn) fn(change);
    }
  }

 private:
  std::shared_ptr<detail::listener_list<Event>> list_;
};
using change_notifier = notifier<table_change>;

}  // namespace navareo
