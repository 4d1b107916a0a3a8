#pragma once
#include <memory>
#include <utility>

#include "engine/tween/sequence_node.hpp"
#include "engine/tween/tween.hpp"

namespace tl {

/// A handle to a sequence being built or played (see `SequenceNode`). Items are added before it
/// first plays; tweens added to it leave the manager and are driven by the sequence.
class Sequence : public TweenHandle<Sequence> {
 public:
  Sequence() = default;
  explicit Sequence(std::weak_ptr<SequenceNode> node) : TweenHandle(std::weak_ptr<TweenNode>(node.lock())) {}

  Sequence& Append(const Tween& tween) { return Add([&](SequenceNode& s) { s.Append(tween.node()); }); }
  /// Starts together with the item appended (or joined) last.
  Sequence& Join(const Tween& tween) { return Add([&](SequenceNode& s) { s.Join(tween.node()); }); }
  /// Starts at `seconds` from the sequence's start.
  Sequence& Insert(float seconds, const Tween& tween) {
    return Add([&](SequenceNode& s) { s.Insert(seconds, tween.node()); });
  }
  Sequence& AppendInterval(float seconds) { return Add([&](SequenceNode& s) { s.AppendInterval(seconds); }); }
  Sequence& PrependInterval(float seconds) { return Add([&](SequenceNode& s) { s.PrependInterval(seconds); }); }
  Sequence& AppendCallback(TweenCallback fn) {
    return Add([&](SequenceNode& s) { s.AppendCallback(std::move(fn)); });
  }
  Sequence& InsertCallback(float seconds, TweenCallback fn) {
    return Add([&](SequenceNode& s) { s.InsertCallback(seconds, std::move(fn)); });
  }

  /// The same sequence as a plain handle, to nest it in another sequence.
  Tween AsTween() const { return Tween(node_); }
  operator Tween() const { return AsTween(); }  // NOLINT: a sequence is a tween

 private:
  template <class Fn>
  Sequence& Add(Fn&& fn) {
    if (auto n = std::static_pointer_cast<SequenceNode>(node_.lock()); n && !n->killed()) fn(*n);
    return *this;
  }
};

}  // namespace tl
