/*
 * Keeps the top-level tweens and steps them once per Update. Killing only marks a node; Compact
 * later drops dead and nested ones, and waits until no Update is running, because the update loop
 * walks nodes_ by index.
 */
#include "engine/tween/tween_manager.hpp"

#include "engine/core/engine.hpp"
#include "engine/tween/tween_system.hpp"

#include <cassert>
#include <utility>

namespace tl {

namespace {
TweenManager* g_current = nullptr;
}

// Managers stack: constructing B while A is current makes B current, and destroying B brings A
// back.
TweenManager::TweenManager() : previous_(g_current) { g_current = this; }

TweenManager::~TweenManager() {
  if (g_current == this) g_current = previous_;
}

TweenManager& TweenManager::Current() {
  // Inside a running engine the tweens belong to its tween system, made on first use.
  if (!g_current) {
    if (Engine* engine = Engine::TryCurrent()) engine->EnsureModule<TweenSystem>(*engine);
  }
  assert(g_current && "no tween manager: construct a tl::TweenManager (or the engine's TweenSystem) first");
  return *g_current;
}

TweenManager* TweenManager::TryCurrent() { return g_current; }

void TweenManager::Add(std::shared_ptr<TweenNode> node) {
  if (node) nodes_.push_back(std::move(node));
}

void TweenManager::Update(float scaledDt, float unscaledDt) {
  // A counter rather than a flag, since a callback may call Update again; only the outermost call
  // compacts.
  ++updating_;
  const std::size_t count = nodes_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // A copy keeps the tween alive while its callbacks run, whatever they kill.
    std::shared_ptr<TweenNode> node = nodes_[i];
    if (node->killed() || node->nested()) continue;
    node->Step(node->unscaled ? unscaledDt : scaledDt);
  }
  --updating_;
  if (updating_ == 0) Compact();
}

int TweenManager::Kill(const void* target, bool complete) {
  // Tweens without a target hold null, so a null search would match them all.
  if (!target) return 0;
  int killed = 0;
  // Callbacks may add tweens or compact nodes_ during the loop; the copy keeps the iteration and
  // the nodes valid.
  const auto snapshot = nodes_;
  for (const auto& node : snapshot) {
    if (node->killed() || node->nested() || node->target != target) continue;
    node->Kill(complete);
    ++killed;
  }
  if (updating_ == 0) Compact();
  return killed;
}

void TweenManager::KillAll(bool complete) {
  const auto snapshot = nodes_;
  for (const auto& node : snapshot) {
    if (!node->nested()) node->Kill(complete);
  }
  if (updating_ == 0) Compact();
}

std::size_t TweenManager::ActiveCount() const {
  std::size_t n = 0;
  for (const auto& node : nodes_) n += (!node->killed() && !node->nested()) ? 1 : 0;
  return n;
}

void TweenManager::Compact() {
  // A nested node stays alive through the sequence that holds it.
  std::erase_if(nodes_, [](const std::shared_ptr<TweenNode>& n) { return n->killed() || n->nested(); });
}

}  // namespace tl
