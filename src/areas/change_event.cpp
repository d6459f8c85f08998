/*
 * Moves and ends a subscription through a weak pointer, so the listener list may already be gone
 * when it unsubscribes.
 */
#include "areas/change_event.h"

#include <utility>

namespace navareo {

subscription& subscription::operator=(subscription&& other) noexcept {
  if (this != &other) {
    reset();
    list_ = std::move(other.list_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void subscription::reset() {
  if (auto list = list_.lock()) list->drop(id_);
  list_.reset();
  id_ = 0;
}

}  // namespace navareo
