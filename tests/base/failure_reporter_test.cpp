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
