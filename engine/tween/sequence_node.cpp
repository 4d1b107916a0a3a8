/*
 * Plays a list of timed items as one timeline. Building calls add items at absolute start times
 * until the first start, when Startup sorts them. From then on the base class's Goto calls
 * ApplyLoop, which turns a loop position into a timeline time, and MoveTimeline walks there stop
 * by stop, moving nested nodes with their own Goto and running callbacks. timeline_ and the fired
 * flags record how far that walk has come.
 */
#include "engine/tween/sequence_node.hpp"

#include <algorithm>
#include <functional>
#include <utility>

namespace tl {

bool SequenceNode::CanAdd(const std::shared_ptr<TweenNode>& item) const {
  return item && item.get() != this && !started() && !item->started() && !item->nested() && !item->killed();
}

double SequenceNode::LoopDuration() const {
  double end = extraEnd_;
  for (const Item& it : items_) end = std::max(end, it.start + it.Span());
  return end;
}

bool SequenceNode::Insert(double at, std::shared_ptr<TweenNode> item) {
  if (!CanAdd(item)) return false;
  item->MarkNested();
  items_.push_back({std::max(0.0, at), std::move(item), {}, false});
  return true;
}

bool SequenceNode::Append(std::shared_ptr<TweenNode> item) {
  // Read before the insert, which would otherwise count the new item. A refused item leaves
  // lastAppendStart_ alone, so Join keeps its place.
  const double at = LoopDuration();
  if (!Insert(at, std::move(item))) return false;
  lastAppendStart_ = at;
  return true;
}

bool SequenceNode::Join(std::shared_ptr<TweenNode> item) { return Insert(lastAppendStart_, std::move(item)); }

void SequenceNode::AppendInterval(double seconds) {
  if (started()) return;
  // An absolute time, not a length: after a 2 s tween an interval of 1 stores 3, and the next
  // Append starts there.
  extraEnd_ = LoopDuration() + std::max(0.0, seconds);
}

void SequenceNode::PrependInterval(double seconds) {
  if (started()) return;
  seconds = std::max(0.0, seconds);
  for (Item& it : items_) it.start += seconds;
  if (extraEnd_ > 0.0) extraEnd_ += seconds;
  lastAppendStart_ += seconds;
  // An empty sequence still grows by the interval.
  extraEnd_ = std::max(extraEnd_, seconds);
}

void SequenceNode::InsertCallback(double at, TweenCallback callback) {
  if (started()) return;
  items_.push_back({std::max(0.0, at), nullptr, std::move(callback), false});
}

void SequenceNode::AppendCallback(TweenCallback callback) { InsertCallback(LoopDuration(), std::move(callback)); }

void SequenceNode::Startup() {
  // Stable, so items with equal starts run in the order they were added.
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.start < b.start; });
}

void SequenceNode::ApplyLoop(int loop, double loopPosition) {
  const double d = LoopDuration();
  const bool mirrored = loopType == LoopType::Yoyo && loop % 2 == 1;
  // In a 4 s loop, position 1 of an odd yoyo loop stands at 3 on the timeline.
  MoveTimeline(mirrored ? d - loopPosition : loopPosition);
}

void SequenceNode::EnterLoop(int loop) {
  if (loopType != LoopType::Restart) return;
  // Put every item back to its start, latest first, so the next loop plays them afresh.
  const int ver = version();
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    if (it->node && it->node->started()) {
      it->node->Goto(0.0);
      if (version() != ver || killed()) return;
    }
  }
  ResetCallbacks();
}

void SequenceNode::OnRewound() { ResetCallbacks(); }

void SequenceNode::ResetCallbacks() {
  // Starts are clamped to 0 or more, so -1 puts even an item at 0 ahead of the timeline.
  timeline_ = -1.0;
  for (Item& it : items_) it.fired = false;
}

bool SequenceNode::MoveTimeline(double to) {
  const double from = timeline_;
  if (to == from) return true;
  const int ver = version();
  const bool forward = to > from;
  // Every item start and end on the way is a stop, so what happens in between fires in time order.
  std::vector<double> stops;
  auto consider = [&](double t) {
    if (forward ? (t > from && t < to) : (t < from && t > to)) stops.push_back(t);
  };
  for (const Item& it : items_) {
    consider(it.start);
    if (it.node) consider(it.start + it.Span());
  }
  if (forward) {
    std::sort(stops.begin(), stops.end());
  } else {
    std::sort(stops.begin(), stops.end(), std::greater<>());
  }
  // Moving from 1 to 3 past tweens at 0 to 2 and 2 to 5 gives the stops 2, 2 and 3, so the first
  // ends before the second starts. The repeated stop moves neither of them.
  stops.push_back(to);

  double at = from;
  for (double stop : stops) {
    if (forward) {
      for (std::size_t i = 0; i < items_.size(); ++i) {
        Item& it = items_[i];
        if (!it.node) {
          // Marked before it runs, so a callback that completes the sequence does not fire itself
          // again on the way to the end.
          if (!it.fired && it.start <= stop) {
            it.fired = true;
            TweenCallback run = it.callback;
            if (run) run();
          }
        } else if (it.start <= stop) {
          it.node->Goto(std::min(stop - it.start, it.Span()));
        }
        // A changed version means a callback completed, restarted or killed this sequence;
        // timeline_ then belongs to that call and must not be overwritten here.
        if (version() != ver || killed()) return false;
      }
    } else {
      // Going back fires nothing; passed callbacks fire again on the next pass forward.
      for (std::size_t i = items_.size(); i-- > 0;) {
        Item& it = items_[i];
        if (!it.node) {
          if (it.start >= stop && it.start < at) it.fired = false;
        } else if (it.start < at && it.node->started()) {
          // For a stop at 2, an item starting at 3 is clamped to 0, which puts it back to its
          // start.
          it.node->Goto(std::clamp(stop - it.start, 0.0, it.Span()));
        }
        if (version() != ver || killed()) return false;
      }
    }
    at = stop;
    timeline_ = stop;
  }
  return true;
}

}  // namespace tl
