/*
 * Turns real frame time into capped and scaled game time, and hands out fixed steps from it.
 * BeginFrame feeds an accumulator that TakeFixedSteps drains, so the two belong in that order
 * within a frame. The Time functions forward to the current engine's clock.
 */
#include "engine/core/clock.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"

namespace tl {

Clock::Clock(bool manual) : manual_(manual), start_(std::chrono::steady_clock::now()), last_(start_) {}

void Clock::BeginFrame(float realDelta) {
  float dt = realDelta;
  if (!manual_) {
    auto now = std::chrono::steady_clock::now();
    dt = std::chrono::duration<float>(now - last_).count();
    last_ = now;
  }
  dt = std::max(dt, 0.f);
  realtime_ += dt;
  // Real time above takes the whole frame, the rest only the capped part. A 0.5 s frame at time
  // scale 0.5 adds 0.5 s of real time, 0.333 s unscaled and 0.167 s of game time.
  float capped = std::min(dt, kMaximumDeltaTime);
  ++frameCount_;
  unscaledDeltaTime_ = capped;
  unscaledTime_ += capped;
  deltaTime_ = capped * std::max(timeScale, 0.f);
  time_ += deltaTime_;
  accumulator_ += deltaTime_;
}

int Clock::TakeFixedSteps() {
  if (fixedDeltaTime <= 0) return 0;
  // Steps are fixed in game time: at half speed there are half as many per real second.
  const double step = fixedDeltaTime;
  int steps = 0;
  // A small tolerance keeps 0.02 + 0.02 + ... from missing a step to rounding.
  while (accumulator_ + 1e-7 >= step && steps < kMaxFixedStepsPerFrame) {
    accumulator_ -= step;
    ++steps;
  }
  // At the limit the backlog is cut to one step: 0.333 s less eight steps of 0.02 s leaves 0.173
  // s, which becomes 0.02 s.
  if (steps == kMaxFixedStepsPerFrame) accumulator_ = std::min(accumulator_, step);
  return steps;
}

static Clock& CurrentClock() {
  // Without an engine, reads and setters share this one manual clock, whose time stays at 0.
  static Clock fallback;
  Engine* e = Engine::TryCurrent();
  return e ? e->clock() : fallback;
}

float Time::deltaTime() { return CurrentClock().deltaTime(); }
float Time::unscaledDeltaTime() { return CurrentClock().unscaledDeltaTime(); }
float Time::fixedDeltaTime() { return CurrentClock().fixedDeltaTime; }
float Time::time() { return CurrentClock().time(); }
float Time::unscaledTime() { return CurrentClock().unscaledTime(); }
float Time::fixedTime() { return CurrentClock().fixedTime(); }
double Time::realtimeSinceStartup() { return CurrentClock().realtimeSinceStartup(); }
std::int64_t Time::frameCount() { return CurrentClock().frameCount(); }
float Time::timeScale() { return CurrentClock().timeScale; }
void Time::SetTimeScale(float scale) { CurrentClock().timeScale = std::max(scale, 0.f); }
void Time::SetFixedDeltaTime(float seconds) { CurrentClock().fixedDeltaTime = seconds; }

}  // namespace tl
