// Where a failure raised inside a control's callback (OnClick, OnMouseDown,
// OnKeydown, ...) ends up. The controls catch it in their Qt event handlers,
// because an exception must never unwind through Qt's event dispatch, and hand
// the message on here; the main window installs its standard error box as the
// handler. Without a handler the message goes to standard error.
#pragma once

#include <functional>
#include <string>

namespace navareo {

void set_unhandled_failure_handler(std::function<void(const std::string&)> handler);
void report_unhandled_failure(const std::string& message);

// Runs one event's handling; a std::exception escaping it is reported here
// instead of unwinding into Qt. Returns false when that happened.
bool run_reporting_failures(const std::function<void()>& handling);

}  // namespace navareo
