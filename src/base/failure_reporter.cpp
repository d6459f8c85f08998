#include "base/failure_reporter.h"

#include <exception>

namespace navareo {

void failure_reporter::report(const std::string& message) const {
  if (silence_depth_ == 0 && sink_) sink_(message);
}

void failure_reporter::run_guarded(const std::function<void()>& fn) const {
  try {
    fn();
  } catch (const std::exception& e) {
    report(e.what());
  }
}

std::string error_box_text(std::string message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

}  // namespace navareo
