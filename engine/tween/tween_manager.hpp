#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/tween/tween_node.hpp"

namespace tl {

/// Owns and advances the running tweens. Constructing one makes it the manager that `Tweens`
/// creates into (until it is destroyed); the engine's `TweenSystem` holds the game's.
class TweenManager {
 public:
  TweenManager();
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  static TweenManager& Current();
  static TweenManager* TryCurrent();

  /// Takes a new tween; it plays from the next `Update`.
  void Add(std::shared_ptr<TweenNode> node);
  /// Advances every playing tween by `scaledDt` or, for unscaled ones, `unscaledDt` (s). Tweens
  /// made during the update start with the next one.
  void Update(float scaledDt, float unscaledDt);

  /// Kills the tweens made for `target` (optionally completing them first); returns how many.
  int Kill(const void* target, bool complete = false);
  void KillAll(bool complete = false);
  /// Tweens that are alive (playing, paused or kept after completion), not counting sequence items.
  std::size_t ActiveCount() const;

 private:
  void Compact();

  std::vector<std::shared_ptr<TweenNode>> nodes_;
  TweenManager* previous_ = nullptr;
  int updating_ = 0;
};

}  // namespace tl
