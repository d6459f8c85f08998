// The message of the failure a call throws, or "" when it succeeds.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace navareo::testing {

inline std::string failure_of(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace navareo::testing
