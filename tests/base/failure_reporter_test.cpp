#include "base/failure_reporter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace navareo {
namespace {

TEST(failure_reporter, silence_drops_reports_and_restores_after_a_failure) {
  failure_reporter reporter;
  std::vector<std::string> shown;
  reporter.set_sink([&](const std::string& m) { shown.push_back(m); });
  try {
    failure_reporter::silence quiet(reporter);
    reporter.report("hidden");
    { failure_reporter::silence nested(reporter); }
    reporter.report("still hidden");
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  reporter.run_guarded([] { throw std::runtime_error("Cannot open file /x.cmp"); });
  EXPECT_EQ(shown, std::vector<std::string>{"Cannot open file /x.cmp"});
}

// A widget's handler reports to its window's reporter; before a window has set
// one (or after it is gone) the message goes to standard error. Either way the
// failure ends here, also one that is not a std::exception.
TEST(failure_reporter, a_route_reports_to_its_window_or_to_standard_error) {
  struct widget : failure_route {};
  failure_reporter reporter;
  std::vector<std::string> shown;
  reporter.set_sink([&](const std::string& m) { shown.push_back(m); });
  widget w;

  testing::internal::CaptureStderr();
  EXPECT_FALSE(w.run_reporting_failures([] { throw std::runtime_error("before the window"); }));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "before the window\n");

  w.set_failure_reporter(&reporter);
  EXPECT_TRUE(w.run_reporting_failures([] {}));
  EXPECT_FALSE(w.run_reporting_failures([] { throw 42; }));
  {
    failure_reporter::silence quiet(reporter);
    EXPECT_FALSE(w.run_reporting_failures([] { throw std::runtime_error("while adding"); }));
  }
  failure_reporter::run_quietly([] { throw std::runtime_error("ended by the command"); });
  EXPECT_EQ(shown, std::vector<std::string>{"Unknown failure"});
}

TEST(failure_reporter, error_box_text_adds_a_full_stop_after_characters_past_the_dot) {
  EXPECT_EQ(error_box_text("Cannot open file /x.cmp"), "Cannot open file /x.cmp.");
  EXPECT_EQ(error_box_text("done."), "done.");
  EXPECT_EQ(error_box_text("what !"), "what !");  // '!' sorts before '.'
  EXPECT_EQ(error_box_text("a-"), "a-");
  EXPECT_EQ(error_box_text("x/"), "x/.");
  EXPECT_EQ(error_box_text(""), "");
}

}  // namespace
}  // namespace navareo
