/*
 * Turns an Ease and a progress value into eased progress, using tweeny's curves. EvaluateEase pins
 * both ends and picks a curve, which Run evaluates from 0 to 1. EaseFromName goes the other way
 * round, from text to the enum, through the kNames table. A new ease therefore needs an entry in
 * the table as well as a case in the switch.
 */
#include "engine/tween/ease.hpp"

#include <array>
#include <cstdint>
#include <utility>

#include <tweeny/tweeny.h>

namespace tl {

namespace {

using E = tweeny::easing;

// With 0 and 1 as the ends, the result is the fraction of the way travelled, which a caller can
// scale to its own range. It may leave 0 to 1: InBack at 0.5 gives about -0.088.
template <class Fn>
float Run(const Fn& fn, float t) {
  return fn.run(t, 0.f, 1.f);
}

// The size is written out and must match the entries: Linear plus ten families of three is 31. Too
// many entries do not compile, but too few leave pairs with an empty name at the end, which an
// empty lookup would match.
constexpr std::array<std::pair<std::string_view, Ease>, 31> kNames{{
    {"Linear", Ease::Linear},         {"InSine", Ease::InSine},         {"OutSine", Ease::OutSine},
    {"InOutSine", Ease::InOutSine},   {"InQuad", Ease::InQuad},         {"OutQuad", Ease::OutQuad},
    {"InOutQuad", Ease::InOutQuad},   {"InCubic", Ease::InCubic},       {"OutCubic", Ease::OutCubic},
    {"InOutCubic", Ease::InOutCubic}, {"InQuart", Ease::InQuart},       {"OutQuart", Ease::OutQuart},
    {"InOutQuart", Ease::InOutQuart}, {"InQuint", Ease::InQuint},       {"OutQuint", Ease::OutQuint},
    {"InOutQuint", Ease::InOutQuint}, {"InExpo", Ease::InExpo},         {"OutExpo", Ease::OutExpo},
    {"InOutExpo", Ease::InOutExpo},   {"InCirc", Ease::InCirc},         {"OutCirc", Ease::OutCirc},
    {"InOutCirc", Ease::InOutCirc},   {"InBack", Ease::InBack},         {"OutBack", Ease::OutBack},
    {"InOutBack", Ease::InOutBack},   {"InBounce", Ease::InBounce},     {"OutBounce", Ease::OutBounce},
    {"InOutBounce", Ease::InOutBounce}, {"InElastic", Ease::InElastic}, {"OutElastic", Ease::OutElastic},
    {"InOutElastic", Ease::InOutElastic},
}};

}  // namespace

float EvaluateEase(Ease ease, float t) {
  // The exponential and elastic curves only approach their ends; pin them so every ease starts and
  // ends exactly where the tween does.
  if (t <= 0.f) return 0.f;
  // A tween that overshoots its duration, say t = 1.2, also lands exactly on 1.
  if (t >= 1.f) return 1.f;
  // For example, t = 0.5 gives 0.25 with InQuad and 0.75 with OutQuad, while InOutQuad gives 0.125
  // at t = 0.25.
  switch (ease) {
    case Ease::Linear: return Run(E::linear, t);
    case Ease::InSine: return Run(E::sinusoidalIn, t);
    case Ease::OutSine: return Run(E::sinusoidalOut, t);
    case Ease::InOutSine: return Run(E::sinusoidalInOut, t);
    case Ease::InQuad: return Run(E::quadraticIn, t);
    case Ease::OutQuad: return Run(E::quadraticOut, t);
    case Ease::InOutQuad: return Run(E::quadraticInOut, t);
    case Ease::InCubic: return Run(E::cubicIn, t);
    case Ease::OutCubic: return Run(E::cubicOut, t);
    case Ease::InOutCubic: return Run(E::cubicInOut, t);
    case Ease::InQuart: return Run(E::quarticIn, t);
    case Ease::OutQuart: return Run(E::quarticOut, t);
    case Ease::InOutQuart: return Run(E::quarticInOut, t);
    case Ease::InQuint: return Run(E::quinticIn, t);
    case Ease::OutQuint: return Run(E::quinticOut, t);
    case Ease::InOutQuint: return Run(E::quinticInOut, t);
    case Ease::InExpo: return Run(E::exponentialIn, t);
    case Ease::OutExpo: return Run(E::exponentialOut, t);
    case Ease::InOutExpo: return Run(E::exponentialInOut, t);
    case Ease::InCirc: return Run(E::circularIn, t);
    case Ease::OutCirc: return Run(E::circularOut, t);
    case Ease::InOutCirc: return Run(E::circularInOut, t);
    case Ease::InBack: return Run(E::backIn, t);
    case Ease::OutBack: return Run(E::backOut, t);
    case Ease::InOutBack: return Run(E::backInOut, t);
    case Ease::InBounce: return Run(E::bounceIn, t);
    case Ease::OutBounce: return Run(E::bounceOut, t);
    case Ease::InOutBounce: return Run(E::bounceInOut, t);
    case Ease::InElastic: return Run(E::elasticIn, t);
    case Ease::OutElastic: return Run(E::elasticOut, t);
    case Ease::InOutElastic: return Run(E::elasticInOut, t);
  }
  // Reached only by a value that matches no case, which then moves linearly.
  return t;
}

// A linear search with exact, case-sensitive comparison: "OutQuad" is found, "outquad" is not. An
// unknown name gives nullopt, so the caller chooses the fallback.
std::optional<Ease> EaseFromName(std::string_view name) {
  for (const auto& [n, e] : kNames) {
    if (n == name) return e;
  }
  return std::nullopt;
}

}  // namespace tl
