/*
 * Moves a row's texts between five slots inside the object and a heap vector, which takes over for
 * good once a sixth text is needed.
 */
#include "areas/sub_item_list.h"

#include <algorithm>
#include <stdexcept>

namespace navareo {

std::string& sub_item_list::at(size_type i) {
  if (i >= size()) throw std::out_of_range("sub_item_list::at");
  return begin()[i];
}

const std::string& sub_item_list::at(size_type i) const {
  if (i >= size()) throw std::out_of_range("sub_item_list::at");
  return begin()[i];
}

void sub_item_list::take(sub_item_list& other) noexcept {
  for (size_type i = 0; i < kept_inside; ++i) {
    inline_[i].swap(other.inline_[i]);
    other.inline_[i].clear();
  }
  // A null spilled_ from an inline other also frees this list's old vector, which puts size() and
  // begin() back on inline_.
  spilled_ = std::move(other.spilled_);
  size_ = other.size_;
  other.size_ = 0;
}

void sub_item_list::spill() {
  auto all = std::make_unique<std::vector<std::string>>();
  all->reserve(2 * kept_inside);
  for (size_type i = 0; i < size_; ++i) all->push_back(std::move(inline_[i]));
  // Swapping with a fresh string frees any buffer and leaves the slot empty, which a moved-from
  // string does not promise.
  for (std::string& s : inline_) std::string().swap(s);
  size_ = 0;
  spilled_ = std::move(all);
}

void sub_item_list::push_back(std::string text) {
  if (!spilled_ && size_ == kept_inside) spill();
  if (spilled_)
    spilled_->push_back(std::move(text));
  else
    inline_[size_++] = std::move(text);
}

void sub_item_list::resize(size_type n) {
  if (!spilled_ && n > kept_inside) spill();
  if (spilled_) {
    spilled_->resize(n);
    return;
  }
  for (size_type i = n; i < size_; ++i) std::string().swap(inline_[i]);
  // Growing only raises size_, because slots past it are kept empty.
  size_ = static_cast<std::uint32_t>(n);
}

bool sub_item_list::equal(const sub_item_list& a, const std::string* b, size_type n) {
  return a.size() == n && std::equal(a.begin(), a.end(), b);
}

}  // namespace navareo
