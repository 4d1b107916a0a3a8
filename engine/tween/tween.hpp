#pragma once
#include <memory>
#include <utility>

#include "engine/tween/tween_node.hpp"

namespace tl {

/// The options and controls shared by `Tween` and `Sequence` handles. A handle is a weak view: once
/// its tween is killed (or its manager is gone) every call does nothing and the queries read false.
/// Items inside a sequence take options while it is built but are controlled through the sequence.
template <class Self>
class TweenHandle {
 public:
  Self& SetEase(Ease ease) { return Set([&](TweenNode& n) { n.ease = ease; }); }
  /// Seconds before it starts playing (once, not per loop).
  Self& SetDelay(float seconds) { return Set([&](TweenNode& n) { n.delay = seconds > 0.f ? seconds : 0.f; }); }
  /// Plays `count` times in all (-1: without end).
  Self& SetLoops(int count, LoopType type = LoopType::Restart) {
    return Set([&](TweenNode& n) {
      n.loops = count == 0 ? 1 : count;
      n.loopType = type;
    });
  }
  /// The end value is an offset from the start value (value tweens).
  Self& SetRelative(bool relative = true) { return Set([&](TweenNode& n) { n.relative = relative; }); }
  /// Runs on unscaled time, so it plays at time scale 0.
  Self& SetUnscaled(bool unscaled = true) { return Set([&](TweenNode& n) { n.unscaled = unscaled; }); }
  /// Off: kept after completion (paused at the end) so it can be restarted.
  Self& SetAutoKill(bool autoKill) { return Set([&](TweenNode& n) { n.autoKill = autoKill; }); }
  /// What it animates, for `Tweens::Kill(target)`.
  Self& SetTarget(const void* target) { return Set([&](TweenNode& n) { n.target = target; }); }
  /// Ties it to a lifetime token: once the token expires the tween dies without callbacks.
  Self& SetLink(std::weak_ptr<void> life) {
    return Set([&](TweenNode& n) {
      n.link = std::move(life);
      n.linked = true;
    });
  }

  /// Fired the first time it plays, after its delay.
  Self& OnStart(TweenCallback fn) { return Set([&](TweenNode& n) { n.onStart = std::move(fn); }); }
  /// Fired after each step that moved it forward.
  Self& OnUpdate(TweenCallback fn) { return Set([&](TweenNode& n) { n.onUpdate = std::move(fn); }); }
  /// Fired at the end of each loop.
  Self& OnStepComplete(TweenCallback fn) { return Set([&](TweenNode& n) { n.onStepComplete = std::move(fn); }); }
  /// Fired once all loops have played (or on `Complete`).
  Self& OnComplete(TweenCallback fn) { return Set([&](TweenNode& n) { n.onComplete = std::move(fn); }); }
  /// Fired when killed, also by auto-kill after completion; not when its link expires.
  Self& OnKill(TweenCallback fn) { return Set([&](TweenNode& n) { n.onKill = std::move(fn); }); }
  /// Fired when a playing tween is paused.
  Self& OnPause(TweenCallback fn) { return Set([&](TweenNode& n) { n.onPause = std::move(fn); }); }

  /// Stops advancing; takes effect from the next update when called from its own callback.
  void Pause() { Control([](TweenNode& n) { n.Pause(); }); }
  void Play() { Control([](TweenNode& n) { n.Play(); }); }
  void Restart(bool includeDelay = true) { Control([&](TweenNode& n) { n.Restart(includeDelay); }); }
  /// Jumps to the end and fires OnComplete (then auto-kills); endless loops ignore it.
  void Complete() { Control([](TweenNode& n) { n.Complete(); }); }
  /// Stops for good; with `complete` it first jumps to the end, firing OnComplete.
  void Kill(bool complete = false) { Control([&](TweenNode& n) { n.Kill(complete); }); }

  /// Not killed.
  bool IsActive() const {
    auto n = node_.lock();
    return n && !n->killed();
  }
  /// Alive, not paused and not complete.
  bool IsPlaying() const {
    auto n = node_.lock();
    return n && !n->killed() && !n->paused() && !n->complete();
  }
  bool IsComplete() const {
    auto n = node_.lock();
    return n && !n->killed() && n->complete();
  }
  /// Delay plus all loops (s); 0 for a dead handle.
  float Duration() const {
    auto n = node_.lock();
    return n ? static_cast<float>(n->TotalDuration()) : 0.f;
  }
  explicit operator bool() const { return IsActive(); }

  std::shared_ptr<TweenNode> node() const { return node_.lock(); }

 protected:
  TweenHandle() = default;
  explicit TweenHandle(std::weak_ptr<TweenNode> node) : node_(std::move(node)) {}

  template <class Fn>
  Self& Set(Fn&& fn) {
    if (auto n = node_.lock(); n && !n->killed()) fn(*n);
    return static_cast<Self&>(*this);
  }
  template <class Fn>
  void Control(Fn&& fn) {
    if (auto n = node_.lock(); n && !n->killed() && !n->nested()) fn(*n);
  }

  std::weak_ptr<TweenNode> node_;
};

/// A handle to a tween or a sequence; empty by default.
class Tween : public TweenHandle<Tween> {
 public:
  Tween() = default;
  explicit Tween(std::weak_ptr<TweenNode> node) : TweenHandle(std::move(node)) {}
};

}  // namespace tl
