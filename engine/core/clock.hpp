#pragma once
#include <chrono>
#include <cstdint>

namespace tl {

/// Frame timing. Manual clocks advance only by the real time handed to `BeginFrame`, so tests and the
/// headless game step frames exactly; real clocks measure the wall clock.
class Clock {
 public:
  static constexpr float kDefaultFixedDeltaTime = 0.02f;  // s, one physics step
  static constexpr float kMaximumDeltaTime = 1.f / 3.f;   // s, a longer frame is cut to this
  static constexpr int kMaxFixedStepsPerFrame = 8;         // steps, so a hitch cannot spiral

  explicit Clock(bool manual = true);

  bool manual() const { return manual_; }

  /// Starts a frame. `realDelta` (s) is used by manual clocks; real clocks ignore it and measure.
  void BeginFrame(float realDelta);
  /// The number of fixed steps this frame owes, taking them from the accumulator.
  int TakeFixedSteps();

  float timeScale = 1.f;
  float fixedDeltaTime = kDefaultFixedDeltaTime;

  float deltaTime() const { return inFixedStep_ ? fixedDeltaTime : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float time() const { return inFixedStep_ ? fixedTime_ : time_; }
  float unscaledTime() const { return unscaledTime_; }
  float fixedTime() const { return fixedTime_; }
  double realtimeSinceStartup() const { return realtime_; }
  std::int64_t frameCount() const { return frameCount_; }
  bool inFixedStep() const { return inFixedStep_; }

  /// Marks the fixed-step phase (deltaTime reads the fixed step while it is set).
  void SetInFixedStep(bool v) { inFixedStep_ = v; }
  void AdvanceFixedTime() { fixedTime_ += fixedDeltaTime; }

 private:
  bool manual_;
  std::chrono::steady_clock::time_point start_, last_;
  float deltaTime_ = 0, unscaledDeltaTime_ = 0, time_ = 0, unscaledTime_ = 0, fixedTime_ = 0;
  double realtime_ = 0;
  double accumulator_ = 0;
  std::int64_t frameCount_ = 0;
  bool inFixedStep_ = false;
};

/// The current engine's clock, read the way game code expects (`Time::deltaTime()`).
struct Time {
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static float time();
  static float unscaledTime();
  static float fixedTime();
  static double realtimeSinceStartup();
  static std::int64_t frameCount();
  static float timeScale();
  static void SetTimeScale(float scale);
  static void SetFixedDeltaTime(float seconds);
};

}  // namespace tl
