// The texts of a row's sub-items (left, top, width, height, fxt): a vector of
// strings whose first five live inside the row itself. Every row of a map
// has five, so a table of a million rows spends no allocation a row on them;
// a row given more moves them all to the heap and goes on as before.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace navareo {

class sub_item_list {
 public:
  using value_type = std::string;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = std::string&;
  using const_reference = const std::string&;
  using iterator = std::string*;
  using const_iterator = const std::string*;

  sub_item_list() = default;
  sub_item_list(std::initializer_list<std::string> items) { assign(items.begin(), items.end()); }
  sub_item_list(const std::vector<std::string>& items) { assign(items.begin(), items.end()); }
  sub_item_list(const sub_item_list& other) { assign(other.begin(), other.end()); }
  sub_item_list(sub_item_list&& other) noexcept { take(other); }
  sub_item_list& operator=(const sub_item_list& other) {
    if (this != &other) {
      sub_item_list copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  sub_item_list& operator=(sub_item_list&& other) noexcept {
    if (this != &other) take(other);
    return *this;
  }
  ~sub_item_list() = default;

  operator std::vector<std::string>() const { return {begin(), end()}; }

  size_type size() const { return spilled_ ? spilled_->size() : size_; }
  bool empty() const { return size() == 0; }
  iterator begin() { return spilled_ ? spilled_->data() : inline_.data(); }
  iterator end() { return begin() + size(); }
  const_iterator begin() const { return spilled_ ? spilled_->data() : inline_.data(); }
  const_iterator end() const { return begin() + size(); }
  std::string& operator[](size_type i) { return begin()[i]; }
  const std::string& operator[](size_type i) const { return begin()[i]; }
  std::string& at(size_type i);
  const std::string& at(size_type i) const;
  std::string& front() { return *begin(); }
  const std::string& front() const { return *begin(); }
  std::string& back() { return end()[-1]; }
  const std::string& back() const { return end()[-1]; }

  void push_back(std::string text);
  // Grows with empty texts or drops texts from the end.
  void resize(size_type n);

  friend bool operator==(const sub_item_list& a, const sub_item_list& b) {
    return equal(a, b.begin(), b.size());
  }
  friend bool operator==(const sub_item_list& a, const std::vector<std::string>& b) {
    return equal(a, b.data(), b.size());
  }

 private:
  static constexpr size_type kept_inside = 5;
  template <class It>
  void assign(It first, It last) {
    for (; first != last; ++first) push_back(*first);
  }
  static bool equal(const sub_item_list& a, const std::string* b, size_type n);
  void spill();
  // Moves other's texts here and leaves other empty.
  void take(sub_item_list& other) noexcept;

  std::array<std::string, kept_inside> inline_;
  std::unique_ptr<std::vector<std::string>> spilled_;  // all the texts, once there are more than five
  std::uint32_t size_ = 0;                             // of inline_, while nothing is spilled
};

}  // namespace navareo
