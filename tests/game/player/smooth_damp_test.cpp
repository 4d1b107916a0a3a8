#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "game/player/smooth_damp.hpp"

namespace {

struct ValueCase {
  const char* name;
  float from, to, smoothTime, dt;
  int steps;
  float expected;  // after `steps` steps
  float tolerance;
};

// One step against the spring's formula (ω = 2 / smoothTime, decay 1/(1 + x + 0.48x² + 0.235x³)), and
// longer runs against the exact critically damped motion x(t) = target − Δ(1 + ωt)e^(−ωt).
TEST(SmoothDamp, ValuesFollowTheCriticallyDampedSpring) {
  const ValueCase cases[] = {
      {"one step from 0 toward 10 at 0.25 s", 0.f, 10.f, 0.25f, 0.02f, 1, 0.11294f, 1e-4f},
      {"downward as upward", 10.f, 0.f, 0.25f, 0.02f, 1, 9.88706f, 1e-4f},
      {"half a second toward 10", 0.f, 10.f, 0.25f, 0.02f, 25, 9.0842f, 1e-2f},
      {"a tenth of a second at 0.1 s", 0.f, 1.f, 0.1f, 0.01f, 10, 0.5940f, 1e-2f},
      {"two seconds: there", 0.f, 10.f, 0.25f, 0.02f, 100, 10.f, 1e-2f},
      {"zero smoothing time still converges", 0.f, 1.f, 0.f, 0.02f, 1, 1.f, 1e-4f},
  };
  for (const auto& c : cases) {
    float v = 0.f, x = c.from;
    for (int i = 0; i < c.steps; ++i) x = SmoothDamp::Value(x, c.to, v, c.smoothTime, c.dt);
    EXPECT_NEAR(x, c.expected, c.tolerance) << c.name;
  }
}

TEST(SmoothDamp, NeverPassesTheTargetAndSnapsWithTheRateZeroed) {
  // A rate carried over from an earlier smoothing would overshoot: it lands on the target instead.
  float v = 500.f;
  float x = SmoothDamp::Value(0.f, 1.f, v, 0.3f, 0.02f);
  EXPECT_FLOAT_EQ(x, 1.f);
  EXPECT_FLOAT_EQ(v, 0.f);
  glm::vec2 rate(0.f, -400.f);
  glm::vec2 p = SmoothDamp::Vector({0.f, 5.f}, {0.f, 0.f}, rate, 0.25f, 0.02f);
  EXPECT_EQ(p, glm::vec2(0.f));
  EXPECT_EQ(rate, glm::vec2(0.f));
}

TEST(SmoothDamp, TheRateIsStateThatCarriesOverBetweenCalls) {
  float kept = 0.f;
  const float first = SmoothDamp::Value(0.f, 10.f, kept, 0.25f, 0.02f);
  float reset = 0.f;
  const float withKept = SmoothDamp::Value(first, 10.f, kept, 0.25f, 0.02f);
  const float withReset = SmoothDamp::Value(first, 10.f, reset, 0.25f, 0.02f);
  EXPECT_GT(withKept, withReset);  // the kept rate carries the motion on; a reset one starts from rest
}

TEST(SmoothDamp, AnglesTakeTheShortWayRound) {
  struct Case {
    float current, target, deltaExpected;
  } cases[] = {{350.f, 10.f, 20.f}, {10.f, 350.f, -20.f}, {0.f, 180.f, 180.f}, {-170.f, 170.f, -20.f}, {720.f, 5.f, 5.f}};
  for (const auto& c : cases) EXPECT_NEAR(SmoothDamp::DeltaAngle(c.current, c.target), c.deltaExpected, 1e-4f);
  float v = 0.f;
  float a = 350.f;
  for (int i = 0; i < 200; ++i) a = SmoothDamp::Angle(a, 10.f, v, 0.1f, 0.02f);
  EXPECT_NEAR(a, 370.f, 1e-2f);  // reached through 360, not back through 180
}

TEST(SmoothDamp, VectorsEaseAlongTheLineAndHonourTheSpeedCap) {
  glm::vec2 rate(0.f);
  glm::vec2 p = SmoothDamp::Vector({0.f, 0.f}, {3.f, 4.f}, rate, 0.25f, 0.02f);
  EXPECT_NEAR(p.x / p.y, 0.75f, 1e-4f);
  glm::vec2 capped(0.f);
  glm::vec2 q = SmoothDamp::Vector({0.f, 0.f}, {100.f, 0.f}, capped, 0.25f, 0.02f, 1.f);
  EXPECT_LT(glm::length(q), 0.05f);
}

}  // namespace
