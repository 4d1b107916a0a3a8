/*
 * Moves a node along its delay and loops and fires callbacks for what it passes. Step and Complete
 * both go through Goto, which splits the position into a loop and a place in it, then has the
 * subclass apply it. Callbacks may complete, restart or kill the node they run in; each of these
 * raises version_, and a Goto that finds its saved version outdated stops at once.
 */
#include "engine/tween/tween_node.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tl {

double TweenNode::TotalDuration() const {
  if (Infinite()) return std::numeric_limits<double>::infinity();
  const int plays = loops < 0 ? 1 : loops;
  // The delay counts once: 0.5 s of delay and three loops of 2 s give 6.5.
  return delay + LoopDuration() * plays;
}

void TweenNode::Step(double dt) {
  // A sequence calls Goto on its items directly, so this check does not hold them back.
  if (killed_ || paused_ || complete_) return;
  Goto(position_ + dt);
}

bool TweenNode::Fire(const TweenCallback& callback, int version) {
  if (callback) {
    // A copy, so a callback that replaces itself does not destroy the function it runs in.
    TweenCallback run = callback;
    run();
  }
  // Pausing leaves the version alone, so a step whose callback pauses the node still runs to its
  // end.
  return !killed_ && version_ == version;
}

void TweenNode::SplitPosition(double p, int& loop, double& loopPosition) const {
  const double d = LoopDuration();
  const int plays = loops < 0 ? (nested_ ? 1 : -1) : loops;
  if (d <= 0.0) {
    // A zero-length tween is done as soon as it is reached, whatever its loop count.
    loop = plays < 0 ? 0 : plays - 1;
    loopPosition = 0.0;
    return;
  }
  double whole = std::floor(p / d);
  // With three 2 s loops, 4.5 is loop 2 at 0.5, while 6 stays in loop 2 at 2 instead of opening a
  // fourth loop.
  if (plays >= 0 && whole >= plays) {
    loop = plays - 1;
    loopPosition = d;
    return;
  }
  loop = static_cast<int>(whole);
  loopPosition = std::clamp(p - whole * d, 0.0, d);
}

void TweenNode::Goto(double target) {
  if (killed_) return;
  if (LinkExpired()) {
    KillQuietly();
    return;
  }
  target = std::clamp(target, 0.0, TotalDuration());
  if (started_ && target == position_ && (complete_ || target < TotalDuration())) return;
  const bool backward = target < position_;
  if (!started_ && target < delay) {
    position_ = target;
    return;
  }
  const int ver = version_;
  position_ = target;
  if (!started_) {
    started_ = true;
    Startup();
  }
  // startFired_ is not cleared by Restart, so onStart fires once in a node's life.
  if (!startFired_ && !backward) {
    startFired_ = true;
    if (!Fire(onStart, ver)) return;
  }

  int loop = 0;
  double loopPosition = 0.0;
  SplitPosition(std::max(0.0, target - delay), loop, loopPosition);
  const bool atEnd = !Infinite() && target >= TotalDuration();

  if (backward) {
    complete_ = false;
    // Lowering the count lets the loops stepped back over fire onStepComplete again on the way
    // forward.
    loopsDone_ = loop;
    ApplyLoop(loop, loopPosition);
    if (version_ != ver || killed_) return;
    if (target == 0.0) OnRewound();
    return;
  }

  const double d = LoopDuration();
  // A long step finishes each passed loop in turn: with 1 s loops, 0.5 to 2.5 plays loops 0 and 1
  // to their ends before entering loop 2.
  while (loopsDone_ < loop) {
    ApplyLoop(loopsDone_, d);
    if (version_ != ver || killed_) return;
    ++loopsDone_;
    if (!Fire(onStepComplete, ver)) return;
    EnterLoop(loopsDone_);
    if (version_ != ver || killed_) return;
  }
  ApplyLoop(loop, loopPosition);
  if (version_ != ver || killed_) return;
  if (!Fire(onUpdate, ver)) return;
  if (atEnd && !complete_) {
    complete_ = true;
    loopsDone_ = loops < 0 ? 1 : loops;
    // The loop above stops short of the last play, so its onStepComplete fires here.
    if (!Fire(onStepComplete, ver)) return;
    if (!Fire(onComplete, ver)) return;
    // A nested node stays alive, since its sequence may still rewind it.
    if (autoKill && !nested_) Kill();
  }
}

void TweenNode::Complete() {
  // A callback fired on the way to the end may ask again; the jump under way already answers it.
  if (killed_ || Infinite() || complete_ || completing_) return;
  ++version_;
  completing_ = true;
  Goto(TotalDuration());
  completing_ = false;
}

void TweenNode::Kill(bool complete) {
  if (killed_) return;
  if (complete) Complete();
  // Completing may already have auto-killed the node; going on would fire onKill twice.
  if (killed_) return;
  killed_ = true;
  ++version_;
  Fire(onKill, version_);
}

void TweenNode::KillQuietly() {
  killed_ = true;
  ++version_;
}

void TweenNode::Restart(bool includeDelay) {
  if (killed_) return;
  ++version_;
  if (started_) {
    // Back to the start values (and a sequence's items back to theirs) before playing again.
    complete_ = false;
    Goto(0.0);
    if (killed_) return;
  }
  // With a delay of 1 s, playing resumes from 0, or from 1 when the delay is skipped.
  position_ = includeDelay ? 0.0 : std::min<double>(delay, TotalDuration());
  loopsDone_ = 0;
  complete_ = false;
  paused_ = false;
}

void TweenNode::Pause() {
  if (killed_ || paused_) return;
  paused_ = true;
  if (!complete_) Fire(onPause, version_);
}

void TweenNode::Play() {
  if (killed_) return;
  // A completed node stays at its end, as Step ignores it until Restart.
  paused_ = false;
}

}  // namespace tl
