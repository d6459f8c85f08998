// Where failures that no command handles end up: the standard error box in the
// window, standard error in the command-line tool. The add, move up and move
// down commands silence it while they run (failure_reporter::silence).
#pragma once

#include <functional>
#include <string>

namespace navareo {

class failure_reporter {
 public:
  using sink_fn = std::function<void(const std::string& message)>;

  void set_sink(sink_fn sink) { sink_ = std::move(sink); }

  // Hands the message to the sink unless a silence guard is alive.
  void report(const std::string& message) const;

  // Runs fn; a std::exception escaping it is reported instead of propagated.
  void run_guarded(const std::function<void()>& fn) const;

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

// The text the error box shows: a full stop is added when the message's last
// character sorts after ".".
std::string error_box_text(std::string message);

}  // namespace navareo
