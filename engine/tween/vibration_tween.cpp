/*
 * Vibrates a vector by writing its start value plus an offset that depends on the loop position.
 * Startup reads the start and draws a shake's random points in advance, so Offset gives the same
 * result for the same time. Startup must run before ApplyLoop, because a shake indexes those
 * points.
 */
#include "engine/tween/vibration_tween.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace tl {

VibrationTween::VibrationTween(Getter getter, Setter setter, float seconds, PunchDef punch)
    : getter_(std::move(getter)), setter_(std::move(setter)), isShake_(false), punch_(punch) {
  duration = seconds;
  // ApplyLoop eases the time before Offset sees it, so a linear ease keeps the swings evenly
  // spaced.
  ease = Ease::Linear;
}

VibrationTween::VibrationTween(Getter getter, Setter setter, float seconds, ShakeDef shake)
    : getter_(std::move(getter)), setter_(std::move(setter)), isShake_(true), shake_(std::move(shake)) {
  duration = seconds;
  ease = Ease::Linear;
}

void VibrationTween::Startup() {
  start_ = getter_();
  if (!isShake_) return;
  // At least two steps, so the fade below never divides by zero; 10 jolts per second over 0.5 s
  // give 5.
  const int steps = std::max(2, static_cast<int>(std::lround(shake_.vibrato * duration)));
  auto random = [this] { return shake_.random01 ? std::clamp(shake_.random01(), 0.f, 1.f) : 0.5f; };
  points_.clear();
  float angle = random() * 360.f;
  for (int i = 0; i < steps - 1; ++i) {
    if (i > 0) angle += 180.f + (random() * 2.f - 1.f) * shake_.randomness;
    // With 5 steps the four random points fade by 1, 0.75, 0.5 and 0.25.
    const float fade = shake_.fadeOut ? static_cast<float>(steps - 1 - i) / static_cast<float>(steps - 1) : 1.f;
    const float rad = angle * std::numbers::pi_v<float> / 180.f;
    const glm::vec3 dir{std::cos(rad), std::sin(rad), random() * 2.f - 1.f};
    points_.push_back(dir * shake_.strength * fade);
  }
  points_.push_back(glm::vec3{0.f});
}

glm::vec3 VibrationTween::Offset(float t) const {
  if (isShake_) {
    // Jolts at even steps, moving in straight lines from the start to each point in turn.
    const float scaled = std::clamp(t, 0.f, 1.f) * static_cast<float>(points_.size());
    // At t = 1 with 5 points, scaled is 5, so the min keeps the index on the last point.
    const int i = std::min(static_cast<int>(scaled), static_cast<int>(points_.size()) - 1);
    const glm::vec3 from = i == 0 ? glm::vec3{0.f} : points_[i - 1];
    return from + (points_[i] - from) * std::clamp(scaled - static_cast<float>(i), 0.f, 1.f);
  }
  // Half-waves towards the kick and back past the start (scaled by elasticity), dying away linearly.
  const int halfWaves = std::max(1, static_cast<int>(std::lround(2.f * punch_.vibrato * duration)));
  // A whole number of half-waves ends the sine at zero: vibrato 10 over 0.5 s gives 10.
  float wave = std::sin(t * static_cast<float>(halfWaves) * std::numbers::pi_v<float>);
  if (wave < 0.f) wave *= std::clamp(punch_.elasticity, 0.f, 1.f);
  return punch_.punch * wave * (1.f - t);
}

void VibrationTween::ApplyLoop(int loop, double loopPosition) {
  const double d = LoopDuration();
  float t = d > 0.0 ? static_cast<float>(loopPosition / d) : 1.f;
  if (loopType == LoopType::Yoyo && loop % 2 == 1) t = 1.f - t;
  setter_(start_ + Offset(EvaluateEase(ease, t)));
}

}  // namespace tl
