// The one route of failures that no command handles: to the standard error box
// in the window, standard error in the command-line tool. The window owns its
// reporter and hands it to the widgets inside it (failure_route); the add,
// move up and move down commands silence it while they run
// (failure_reporter::silence).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace navareo {

class failure_reporter {
 public:
  using sink_fn = std::function<void(const std::string& message)>;

  void set_sink(sink_fn sink) { sink_ = std::move(sink); }

  // Hands the message to the sink unless a silence guard is alive.
  void report(const std::string& message) const;

  // The one place where failures are caught: runs fn and returns the message
  // of a failure that escaped it, or nothing when fn completed.
  static std::optional<std::string> catch_failure(const std::function<void()>& fn);

  // Runs fn; a failure escaping it is reported instead of propagated. Returns
  // false when that happened.
  bool run_guarded(const std::function<void()>& fn) const;

  // Runs fn; a failure escaping it ends there, without a message: the
  // editing commands end their own failures so, and what was done before the
  // failure stays done.
  static void run_quietly(const std::function<void()>& fn);

  bool silenced() const { return silence_depth_ > 0; }

  // While one lives, reports are dropped; when it ends, the previous state
  // is back, also when it ends through an exception.
  class silence {
   public:
    explicit silence(failure_reporter& reporter) : reporter_(reporter) { ++reporter_.silence_depth_; }
    ~silence() { --reporter_.silence_depth_; }
    silence(const silence&) = delete;
    silence& operator=(const silence&) = delete;

   private:
    failure_reporter& reporter_;
  };

 private:
  sink_fn sink_;
  int silence_depth_ = 0;
};

// A widget whose event handlers run callbacks that may fail. An exception must
// never unwind through Qt's event dispatch, so the handlers run them through
// run_reporting_failures: a failure goes to the reporter of the window the
// widget is in (the window sets it), or to standard error while there is none.
class failure_route {
 public:
  void set_failure_reporter(const failure_reporter* reporter) { failure_reporter_ = reporter; }
  const failure_reporter* reporter_of_failures() const { return failure_reporter_; }

  // Runs one event's handling; returns false when a failure escaped it.
  bool run_reporting_failures(const std::function<void()>& handling) const;

 protected:
  ~failure_route() = default;

 private:
  const failure_reporter* failure_reporter_ = nullptr;
};

// The text the error box shows: a full stop is added when the message's last
// character sorts after ".".
std::string error_box_text(std::string message);

}  // namespace navareo
