/*
 * Samples each easing curve in a table and checks the properties they share: the exact end points,
 * a smooth arrival at one, whether the curve leaves the unit range, and the lookup by name. A
 * second test looks closer at the back eases and at progress values outside the unit range.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/tween/ease.hpp"

namespace {

using tl::Ease;

struct EaseCase {
  const char* name;
  Ease ease;
  bool leavesRange;  // back and elastic eases go outside [0, 1] on the way
};

// An ease that is not listed here is not tested, so a new one needs a row with the right range
// flag.
const EaseCase kEases[] = {
    {"Linear", Ease::Linear, false},        {"InSine", Ease::InSine, false},
    {"OutSine", Ease::OutSine, false},      {"InOutSine", Ease::InOutSine, false},
    {"InQuad", Ease::InQuad, false},        {"OutQuad", Ease::OutQuad, false},
    {"InOutQuad", Ease::InOutQuad, false},  {"InCubic", Ease::InCubic, false},
    {"OutCubic", Ease::OutCubic, false},    {"InOutCubic", Ease::InOutCubic, false},
    {"InQuart", Ease::InQuart, false},      {"OutQuart", Ease::OutQuart, false},
    {"InOutQuart", Ease::InOutQuart, false}, {"InQuint", Ease::InQuint, false},
    {"OutQuint", Ease::OutQuint, false},    {"InOutQuint", Ease::InOutQuint, false},
    {"InExpo", Ease::InExpo, false},        {"OutExpo", Ease::OutExpo, false},
    {"InOutExpo", Ease::InOutExpo, false},  {"InCirc", Ease::InCirc, false},
    {"OutCirc", Ease::OutCirc, false},      {"InOutCirc", Ease::InOutCirc, false},
    {"InBack", Ease::InBack, true},         {"OutBack", Ease::OutBack, true},
    {"InOutBack", Ease::InOutBack, true},   {"InBounce", Ease::InBounce, false},
    {"OutBounce", Ease::OutBounce, false},  {"InOutBounce", Ease::InOutBounce, false},
    {"InElastic", Ease::InElastic, true},   {"OutElastic", Ease::OutElastic, true},
    {"InOutElastic", Ease::InOutElastic, true},
};

TEST(Ease, EveryEaseStartsAtZeroEndsAtOneAndIsNamed) {
  for (const EaseCase& c : kEases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(tl::EvaluateEase(c.ease, 0.f), 0.f);
    EXPECT_FLOAT_EQ(tl::EvaluateEase(c.ease, 1.f), 1.f);
    // Just before the end the curve must already be close to one. Without this, a curve that
    // reached one only through a special case at 1.0 would pass.
    EXPECT_NEAR(tl::EvaluateEase(c.ease, 0.999f), 1.f, 0.05f);
    // The bounds start at the unit range itself, so they move only when a sample falls outside it.
    float lo = 0.f, hi = 1.f;
    for (int i = 1; i < 100; ++i) {
      const float v = tl::EvaluateEase(c.ease, i / 100.f);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    // The comparison works both ways: a curve that strays without the flag fails, and so does a
    // flagged one that stays inside. The margin of 1e-4 absorbs rounding.
    EXPECT_EQ(lo < -1e-4f || hi > 1.f + 1e-4f, c.leavesRange);
    ASSERT_TRUE(tl::EaseFromName(c.name).has_value());
    EXPECT_EQ(*tl::EaseFromName(c.name), c.ease);
  }
  EXPECT_FALSE(tl::EaseFromName("Sideways").has_value());
}

TEST(Ease, OutBackOvershootsAboveOneBeforeSettlingAndInBackDipsBelowZero) {
  float peak = 0.f;
  // The peak is taken over 101 samples, so the test does not depend on where exactly the overshoot
  // lies.
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, tl::EvaluateEase(Ease::OutBack, i / 100.f));
  EXPECT_GT(peak, 1.05f);
  EXPECT_LT(tl::EvaluateEase(Ease::InBack, 0.2f), 0.f);
  // Outside the unit range the progress is pinned.
  EXPECT_FLOAT_EQ(tl::EvaluateEase(Ease::OutBack, 1.5f), 1.f);
  EXPECT_FLOAT_EQ(tl::EvaluateEase(Ease::OutBack, -0.5f), 0.f);
}

}  // namespace
