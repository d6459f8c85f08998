#include "areas/change_event.h"

#include <utility>
#include <vector>

namespace navareo {

// Entries are never erased while an announcement runs (one in the middle of
// the list would shift the others under the loop); a dropped subscription
// only empties its entry, and the empty ones go once the outermost
// announcement is over.
struct table_subscription::listener_list {
  struct entry {
    std::size_t id;
    table_listener fn;
  };
  std::vector<entry> entries;
  std::size_t next_id = 1;
  int announcing = 0;

  void drop(std::size_t id) {
    for (auto& e : entries)
      if (e.id == id) e.fn = nullptr;
    compact();
  }
  void compact() {
    if (announcing > 0) return;
    std::erase_if(entries, [](const entry& e) { return !e.fn; });
  }
};

table_subscription& table_subscription::operator=(table_subscription&& other) noexcept {
  if (this != &other) {
    reset();
    list_ = std::move(other.list_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void table_subscription::reset() {
  if (auto list = list_.lock()) list->drop(id_);
  list_.reset();
  id_ = 0;
}

change_notifier::change_notifier() : list_(std::make_shared<table_subscription::listener_list>()) {}
change_notifier::change_notifier(const change_notifier&) : change_notifier() {}
change_notifier::~change_notifier() = default;

table_subscription change_notifier::subscribe(table_listener listener) {
  const std::size_t id = list_->next_id++;
  list_->entries.push_back({id, std::move(listener)});
  return table_subscription(list_, id);
}

void change_notifier::announce(const table_change& change) const {
  // Hold the list: a listener may drop the last subscription, or even what it listens to.
  const auto list = list_;
  struct announcing {
    table_subscription::listener_list& l;
    explicit announcing(table_subscription::listener_list& list) : l(list) { ++l.announcing; }
    ~announcing() {
      --l.announcing;
      l.compact();
    }
  } guard(*list);
  // Listeners subscribed during this announcement hear from the next one.
  const std::size_t n = list->entries.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A copy: the listener may drop its own subscription while it runs.
    if (const table_listener fn = list->entries[i].fn) fn(change);
  }
}

}  // namespace navareo
