// Sets a flag for the life of a scope and puts the old value back, also when
// the scope ends through an exception. Used where a command must not run
// again while it is under way (a save, a step being recorded).
#pragma once

#include <utility>

namespace navareo {

class flag_scope {
 public:
  flag_scope(bool& flag, bool value) : flag_(flag), old_(std::exchange(flag, value)) {}
  ~flag_scope() { flag_ = old_; }
  flag_scope(const flag_scope&) = delete;
  flag_scope& operator=(const flag_scope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

}  // namespace navareo
