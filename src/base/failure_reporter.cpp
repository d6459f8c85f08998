/*
 * Turns exceptions into messages: catch_failure does the catching, run_guarded passes its message
 * to report and run_quietly drops it. An event handler run through failure_route uses the reporter
 * it was given, else a temporary one bound to standard error.
 */
#include "base/failure_reporter.h"

#include <exception>
#include <iostream>

namespace navareo {

void failure_reporter::report(const std::string& message) const {
  if (silence_depth_ == 0 && sink_) sink_(message);
}

std::optional<std::string> failure_reporter::catch_failure(const std::function<void()>& fn) {
  try {
    fn();
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  } catch (...) {
    return std::string("Unknown failure");
  }
}

bool failure_reporter::run_guarded(const std::function<void()>& fn) const {
  const auto failure = catch_failure(fn);
  if (failure) report(*failure);
  return !failure;
}

void failure_reporter::run_quietly(const std::function<void()>& fn) { (void)catch_failure(fn); }

bool failure_route::run_reporting_failures(const std::function<void()>& handling) const {
  if (failure_reporter_) return failure_reporter_->run_guarded(handling);
  failure_reporter to_standard_error;
  to_standard_error.set_sink([](const std::string& message) { std::cerr << message << '\n'; });
  return to_standard_error.run_guarded(handling);
}

std::string error_box_text(std::string message) {
  // The cast keeps bytes from 0x80 up, as in UTF-8 letters, above '.' where char is signed; a
  // message ending in '!' (0x21) stays as it is.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

}  // namespace navareo
