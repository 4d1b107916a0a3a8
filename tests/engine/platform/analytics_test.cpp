/*
 * Sends events through the static Analytics calls and checks which of them reach a recording sink.
 * A sink receives events from its construction to its destruction, and only while the ready flag
 * is set.
 */
#include "engine/platform/analytics.hpp"

#include <gtest/gtest.h>

#include "engine/platform/recording_analytics_sink.hpp"

namespace {

class AnalyticsTest : public testing::Test {
 protected:
  // The flag is static and outlives a test, so it is cleared even after a failed assertion.
  void TearDown() override { tl::Analytics::SetReady(false); }
};

TEST_F(AnalyticsTest, EventsBeforeReadyAreDroppedAndLaterOnesArrive) {
  tl::RecordingAnalyticsSink sink;
  tl::Analytics::LogEvent("surf_start", "theme", "early");
  tl::Analytics::SetReady(true);
  tl::Analytics::LogEvent("surf_start", "theme", "tropic");
  tl::Analytics::SetReady(false);
  tl::Analytics::LogEvent("surf_start", "theme", "late");

  // One event also proves that "early" was not held back and delivered once ready.
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0], (tl::AnalyticsEvent{"surf_start", "theme", "tropic"}));
}

TEST_F(AnalyticsTest, ADestroyedSinkReceivesNothing) {
  tl::Analytics::SetReady(true);
  { tl::RecordingAnalyticsSink gone; }
  tl::Analytics::LogEvent("after", "p", "v");  // would touch freed memory if the sink stayed installed
  tl::RecordingAnalyticsSink sink;
  tl::Analytics::LogEvent("now", "p", "v");
  EXPECT_EQ(sink.events.size(), 1u);
}

}  // namespace
