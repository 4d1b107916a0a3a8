#pragma once
#include <memory>
#include <vector>

#include "engine/tween/tween_node.hpp"

namespace tl {

/// A timeline of tweens (nested sequences included) and callbacks placed at times. It drives its
/// items itself: their own update mode is ignored, their delays and loops count towards their span,
/// and callbacks fire in time order, also when one step passes several (and only
/// when moving forward).
class SequenceNode : public TweenNode {
 public:
  SequenceNode() { ease = Ease::Linear; }

  /// Places `item` at `at` (s); refused (false) once this sequence has started or when the item
  /// already played, sits in another sequence or is dead.
  bool Insert(double at, std::shared_ptr<TweenNode> item);
  /// Places it at the end of what is there.
  bool Append(std::shared_ptr<TweenNode> item);
  /// Places it where the last appended or joined item starts.
  bool Join(std::shared_ptr<TweenNode> item);
  void AppendInterval(double seconds);
  /// Shifts everything later by `seconds`.
  void PrependInterval(double seconds);
  void InsertCallback(double at, TweenCallback callback);
  void AppendCallback(TweenCallback callback);

  double LoopDuration() const override;

 protected:
  void Startup() override;
  void ApplyLoop(int loop, double loopPosition) override;
  void EnterLoop(int loop) override;
  void OnRewound() override;

 private:
  struct Item {
    double start = 0.0;
    std::shared_ptr<TweenNode> node;  // null for a callback
    TweenCallback callback;
    bool fired = false;  // callbacks: already run in this pass forward
    double Span() const { return node ? node->TotalDuration() : 0.0; }
  };
  void ResetCallbacks();
  bool CanAdd(const std::shared_ptr<TweenNode>& item) const;
  /// Moves the timeline from `timeline_` to `to` (s); returns false when a callback changed course.
  bool MoveTimeline(double to);

  std::vector<Item> items_;
  double extraEnd_ = 0.0;       // appended intervals beyond the last item
  double lastAppendStart_ = 0.0;
  double timeline_ = -1.0;      // where the items stand; -1 before the first entry
};

}  // namespace tl
