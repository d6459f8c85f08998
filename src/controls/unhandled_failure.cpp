#include "unhandled_failure.h"

#include <exception>
#include <iostream>
#include <utility>

namespace navareo {

namespace {
std::function<void(const std::string&)>& handler() {
  static std::function<void(const std::string&)> instance;
  return instance;
}
}  // namespace

void set_unhandled_failure_handler(std::function<void(const std::string&)> h) { handler() = std::move(h); }

void report_unhandled_failure(const std::string& message) {
  // Copied so that a handler which replaces itself does not destroy the
  // function object that is running.
  auto h = handler();
  if (h) {
    h(message);
  } else {
    std::cerr << message << '\n';
  }
}

bool run_reporting_failures(const std::function<void()>& handling) {
  try {
    handling();
    return true;
  } catch (const std::exception& e) {
    report_unhandled_failure(e.what());
    return false;
  }
}

}  // namespace navareo
