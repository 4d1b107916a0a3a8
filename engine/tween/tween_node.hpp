#pragma once
#include <functional>
#include <memory>

#include "engine/tween/ease.hpp"

namespace tl {

/// How a tween plays its loops after the first: from the start again, or back and forth.
enum class LoopType { Restart, Yoyo };

using TweenCallback = std::function<void()>;

/// The timeline shared by value tweens and sequences: delay, loops, ease, callbacks and the play
/// state. Owned by the `TweenManager` (top level) or by the sequence it was added to; code keeps
/// `Tween` handles, which observe it weakly. Times are in seconds.
class TweenNode : public std::enable_shared_from_this<TweenNode> {
 public:
  virtual ~TweenNode() = default;

  // Options, set while building.
  float delay = 0.f;      // s before the first loop; played once
  float duration = 0.f;   // s of one loop (value tweens; a sequence measures its items)
  int loops = 1;          // plays in all; -1 loops without end (counted as 1 inside a sequence)
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  bool unscaled = false;  // advanced by unscaled time, so it runs at time scale 0
  bool relative = false;  // value tweens: the end value is an offset from the start value
  bool autoKill = true;   // killed on completion; otherwise kept (paused at the end) for a restart
  const void* target = nullptr;  // what the tween animates, for killing by target
  std::weak_ptr<void> link;      // when set, the tween dies quietly once this expires
  bool linked = false;

  TweenCallback onStart, onUpdate, onStepComplete, onComplete, onKill, onPause;

  bool killed() const { return killed_; }
  bool complete() const { return complete_; }
  bool paused() const { return paused_; }
  bool nested() const { return nested_; }
  bool started() const { return started_; }
  double position() const { return position_; }

  /// Length of one loop (s).
  virtual double LoopDuration() const { return duration; }
  /// Delay plus every loop (s); infinite for endless loops at the top level.
  double TotalDuration() const;
  bool Infinite() const { return loops < 0 && !nested_; }

  /// Advances by `dt` seconds (the manager's step for top-level tweens).
  void Step(double dt);
  /// Moves to `position` (s from the start, delay included), applying values and firing the
  /// callbacks of what it passes when moving forward.
  void Goto(double position);

  /// Jumps to the end, firing what lies on the way and OnComplete. Endless tweens ignore it.
  void Complete();
  /// Stops for good, firing OnKill; with `complete` it first completes.
  void Kill(bool complete = false);
  /// Stops for good without any callback (its target is gone).
  void KillQuietly();
  /// Rewinds (re-applying the start values) and plays again.
  void Restart(bool includeDelay = true);
  void Pause();
  void Play();

  /// Marks this node as an item of a sequence: the sequence drives it from then on.
  void MarkNested() { nested_ = true; }

 protected:
  /// Called once, when the timeline is first entered after the delay (captures start values).
  virtual void Startup() {}
  /// Applies the state at `loopPosition` (s) within loop `loop`.
  virtual void ApplyLoop(int loop, double loopPosition) = 0;
  /// Called when loop `loop` begins after another (a restarting sequence rewinds its items).
  virtual void EnterLoop(int loop) {}
  /// Called after a rewind to the very start.
  virtual void OnRewound() {}

  /// Runs a callback; returns false when it changed this node's course (killed, restarted,
  /// completed) so the caller must stop.
  bool Fire(const TweenCallback& callback, int version);
  int version() const { return version_; }
  bool LinkExpired() const { return linked && link.expired(); }

 private:
  void SplitPosition(double p, int& loop, double& loopPosition) const;

  double position_ = 0.0;
  int loopsDone_ = 0;
  int version_ = 0;
  bool started_ = false;
  bool startFired_ = false;
  bool complete_ = false;
  bool killed_ = false;
  bool paused_ = false;
  bool nested_ = false;
  bool completing_ = false;
};

}  // namespace tl
