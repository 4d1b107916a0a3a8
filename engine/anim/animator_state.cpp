/*
 * Runs an AnimatorController for one player: it holds the parameter values and, per layer, the
 * current state and the one being faded in. Setters change values; Update advances the layers,
 * takes transitions and then delivers the events passed; Sample only reads the result. `values_`
 * and `layers_` run parallel to the controller's parameters and layers, so a new controller means
 * rebuilding both. A position counts plays and is not wrapped: 2.25 is a quarter into the third
 * loop.
 */
#include "engine/anim/animator_state.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tl {

AnimatorState::AnimatorState(std::shared_ptr<const AnimatorController> controller, ClipLookup clips)
    : clips_(std::move(clips)) {
  SetController(std::move(controller));
}

// Returns to the controller's defaults. Pending triggers, layer weights set by code and running
// transitions are all lost; without a controller both lists end up empty.
void AnimatorState::Reset() {
  values_.clear();
  layers_.clear();
  if (!controller_) return;
  for (const AnimatorParameter& p : controller_->parameters) {
    values_.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
  }
  for (const AnimatorLayer& l : controller_->layers) {
    LayerRun run;
    run.weight = l.weight;
    run.current.state = l.defaultState;
    layers_.push_back(run);
  }
}

void AnimatorState::SetController(std::shared_ptr<const AnimatorController> controller) {
  // The old controller is kept alive to the end of the function, since its names are needed to
  // match the old indexes. Values and layers are copied because Reset clears them.
  const std::shared_ptr<const AnimatorController> old = std::move(controller_);
  const std::vector<Value> oldValues = values_;
  const std::vector<LayerRun> oldLayers = layers_;
  controller_ = std::move(controller);
  Reset();
  if (!old || !controller_) return;
  for (std::size_t i = 0; i < controller_->parameters.size(); ++i) {
    const AnimatorParameter& p = controller_->parameters[i];
    const int o = old->FindParameter(p.hash);
    // A parameter that kept its name but changed type takes the new default.
    if (o >= 0 && old->parameters[static_cast<std::size_t>(o)].type == p.type) {
      values_[i] = oldValues[static_cast<std::size_t>(o)];
    }
  }
  // Layers are paired by position, states by name. Only the current state is carried over: a
  // running transition is dropped and the weight comes from the new controller.
  for (std::size_t i = 0; i < layers_.size() && i < oldLayers.size(); ++i) {
    const AnimatorStateDef* was = nullptr;
    const int oldState = oldLayers[i].current.state;
    if (oldState >= 0 && oldState < static_cast<int>(old->layers[i].states.size())) {
      was = &old->layers[i].states[static_cast<std::size_t>(oldState)];
    }
    if (!was) continue;
    const int same = controller_->layers[i].FindState(was->name);
    if (same >= 0) {
      layers_[i].current = oldLayers[i].current;
      // The position is kept but the index is replaced, because the same state may be third in the
      // old list and first in the new one.
      layers_[i].current.state = same;
    }
  }
}

const AnimatorStateDef* AnimatorState::StateDef(int layer, int state) const {
  if (!controller_ || layer < 0 || layer >= static_cast<int>(controller_->layers.size())) return nullptr;
  const auto& states = controller_->layers[static_cast<std::size_t>(layer)].states;
  if (state < 0 || state >= static_cast<int>(states.size())) return nullptr;
  return &states[static_cast<std::size_t>(state)];
}

const AnimationClip* AnimatorState::Clip(const AnimatorStateDef& def) const {
  if (def.clip.empty() || !clips_) return nullptr;
  return clips_(def.clip);
}

// A state with no clip, or a clip of no length, gets kDefaultStateLength, so it still advances and
// can reach an exit time.
float AnimatorState::StateLength(const AnimatorStateDef& def) const {
  const AnimationClip* clip = Clip(def);
  const float len = clip ? clip->length() : 0.f;
  return len > 0.f ? len : kDefaultStateLength;
}

bool AnimatorState::StateLoops(const AnimatorStateDef& def) const {
  // The state's own setting wins over the clip's, also when it is false.
  if (def.loop) return *def.loop;
  const AnimationClip* clip = Clip(def);
  return clip && clip->loop();
}

AnimatorState::Value* AnimatorState::Find(int id, AnimatorParameterType type) {
  return const_cast<Value*>(std::as_const(*this).Find(id, type));
}

// An id of another type is treated as unknown, so setters ignore it and getters return false or
// zero.
const AnimatorState::Value* AnimatorState::Find(int id, AnimatorParameterType type) const {
  if (!controller_) return nullptr;
  const int i = controller_->FindParameter(id);
  if (i < 0 || controller_->parameters[static_cast<std::size_t>(i)].type != type) return nullptr;
  return &values_[static_cast<std::size_t>(i)];
}

void AnimatorState::SetTrigger(int id) {
  if (Value* v = Find(id, AnimatorParameterType::Trigger)) v->b = true;
}
void AnimatorState::ResetTrigger(int id) {
  if (Value* v = Find(id, AnimatorParameterType::Trigger)) v->b = false;
}
void AnimatorState::SetBool(int id, bool value) {
  if (Value* v = Find(id, AnimatorParameterType::Bool)) v->b = value;
}
void AnimatorState::SetInteger(int id, int value) {
  if (Value* v = Find(id, AnimatorParameterType::Int)) v->i = value;
}
void AnimatorState::SetFloat(int id, float value) {
  if (Value* v = Find(id, AnimatorParameterType::Float)) v->f = value;
}
// Bools and triggers both answer here, so a trigger can be read while it waits to be consumed.
bool AnimatorState::GetBool(int id) const {
  const Value* v = Find(id, AnimatorParameterType::Bool);
  if (!v) v = Find(id, AnimatorParameterType::Trigger);
  return v && v->b;
}
int AnimatorState::GetInteger(int id) const {
  const Value* v = Find(id, AnimatorParameterType::Int);
  return v ? v->i : 0;
}
float AnimatorState::GetFloat(int id) const {
  const Value* v = Find(id, AnimatorParameterType::Float);
  return v ? v->f : 0.f;
}

// Moves one state forward and appends the events between its old and new position. The interval
// leaves out its start and includes its end, so an event on a frame boundary is collected in one
// frame and not again in the next.
void AnimatorState::Advance(int layer, Playing& p, double dt, std::vector<PendingEvent>& events) {
  const AnimatorStateDef* def = StateDef(layer, p.state);
  if (!def) return;
  const double len = StateLength(*def);
  const double from = p.normalized;
  // For example, 0.1 s at speed 2 in a 4 s state adds 0.05. A negative speed adds nothing: the
  // state holds its position and does not run backwards.
  const double to = from + std::max(0.0, dt * def->speed) / len;
  const bool loop = StateLoops(*def);
  auto collect = [&](const std::vector<AnimationEvent>& list) {
    for (const AnimationEvent& e : list) {
      const double at = std::clamp(e.normalized ? static_cast<double>(e.time) : e.time / len, 0.0, 1.0);
      // A looping state passes each event once per loop; a single play passes it once.
      const double firstLoop = loop ? std::floor(from) : 0.0;
      const double lastLoop = loop ? std::floor(to) : 0.0;
      // Each loop touched is tried in turn. Going from 0.9 to 2.2 in a looping state, an event at
      // 0.1 gives the points 0.1, 1.1 and 2.1; the first is already behind, so it is collected
      // twice.
      for (double k = firstLoop; k <= lastLoop; k += 1.0) {
        const double point = k + at;
        // A state that was just entered also takes an event exactly at its starting point; without
        // `fresh`, an event at time 0 would be missed on the first play.
        if ((point > from || (p.fresh && point == from)) && point <= to) events.push_back({point, e, layer});
      }
    }
  };
  const std::size_t first = events.size();
  if (const AnimationClip* clip = Clip(*def)) collect(clip->events());
  if (auto it = controller_->clipEvents.find(def->clip); it != controller_->clipEvents.end()) collect(it->second);
  // Sorts only what this call added, merging the clip's events with the controller's by position.
  // Events at the same point keep their order, the clip's own first.
  std::stable_sort(events.begin() + static_cast<std::ptrdiff_t>(first), events.end(),
                   [](const PendingEvent& a, const PendingEvent& b) { return a.at < b.at; });
  p.normalized = to;
  p.fresh = false;
}

// All conditions must hold; an empty list holds, which leaves the decision to the exit time.
bool AnimatorState::ConditionsHold(const AnimatorTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    const Value& v = values_[static_cast<std::size_t>(c.parameter)];
    const AnimatorParameterType type = controller_->parameters[static_cast<std::size_t>(c.parameter)].type;
    const float number = type == AnimatorParameterType::Int ? static_cast<float>(v.i) : v.f;
    bool holds = false;
    switch (c.mode) {
      case AnimatorConditionMode::If: holds = v.b; break;
      case AnimatorConditionMode::IfNot: holds = !v.b; break;
      case AnimatorConditionMode::Greater: holds = number > c.threshold; break;
      case AnimatorConditionMode::Less: holds = number < c.threshold; break;
      // The threshold is rounded for equality, so 2.6 compares as 3, while Greater and Less use it
      // unrounded.
      case AnimatorConditionMode::Equals: holds = v.i == static_cast<int>(std::lround(c.threshold)); break;
      case AnimatorConditionMode::NotEqual: holds = v.i != static_cast<int>(std::lround(c.threshold)); break;
    }
    if (!holds) return false;
  }
  return true;
}

// With an exit time of 0.75, a looping state going from 0.7 to 0.8 passes it, then not again until
// 1.75. In a state that does not loop, or with an exit time of 1 or more, the test stays true once
// the point is reached, so conditions may come true later.
bool AnimatorState::ExitReached(const AnimatorTransition& t, const AnimatorStateDef& def, double from, double to,
                                bool fresh) const {
  const double exit = t.exitTime;
  // Below one play a looping state offers the exit once in every loop; otherwise once it is passed.
  if (!StateLoops(def) || exit >= 1.0) return to >= exit;
  for (double k = std::floor(from); k <= std::floor(to); k += 1.0) {
    const double point = k + exit;
    if ((point > from || (fresh && point == from)) && point <= to) return true;
  }
  return false;
}

// Takes at most one transition per call. Those from any state are tried first, then those of the
// current state, each group in list order; the first that passes wins.
void AnimatorState::Evaluate(int layer, double from, double to, bool fresh) {
  const AnimatorLayer& def = controller_->layers[static_cast<std::size_t>(layer)];
  LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  const AnimatorStateDef* current = StateDef(layer, run.current.state);
  if (!current) return;
  for (bool anyState : {true, false}) {
    for (const AnimatorTransition& t : def.transitions) {
      if (anyState != (t.from == AnimatorTransition::kAnyState)) continue;
      if (!anyState && t.from != run.current.state) continue;
      if (anyState && t.to == run.current.state && !t.canTransitionToSelf) continue;
      if (t.hasExitTime && !ExitReached(t, *current, from, to, fresh)) continue;
      if (!ConditionsHold(t)) continue;
      // Triggers are consumed only by the transition taken. Values are shared by all layers, so a
      // later layer no longer sees the trigger in the same Update.
      for (const AnimatorCondition& c : t.conditions) {
        if (controller_->parameters[static_cast<std::size_t>(c.parameter)].type == AnimatorParameterType::Trigger) {
          values_[static_cast<std::size_t>(c.parameter)].b = false;
        }
      }
      Begin(layer, t);
      return;
    }
  }
}

void AnimatorState::Begin(int layer, const AnimatorTransition& t) {
  LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  const AnimatorStateDef* current = StateDef(layer, run.current.state);
  // A relative duration is a fraction of the source state's length: 0.25 of a 2 s state fades for
  // 0.5 s.
  const double duration = t.fixedDuration ? t.duration : t.duration * (current ? StateLength(*current) : 1.f);
  Playing entered;
  entered.state = t.to;
  // Without a fade the new state replaces the current one at once, so a transition in progress
  // always has a positive duration.
  if (duration <= 0.0) {
    run.current = entered;
    run.next = {};
    return;
  }
  run.next = entered;
  run.transitionElapsed = 0.0;
  run.transitionDuration = duration;
}

void AnimatorState::Update(float dt) {
  if (!controller_) return;
  std::vector<PendingEvent> events;
  for (int l = 0; l < layerCount(); ++l) {
    LayerRun& run = layers_[static_cast<std::size_t>(l)];
    // Taken before Advance changes them: Evaluate needs the interval this frame covered to tell
    // whether an exit time was crossed.
    const double from = run.current.normalized;
    const bool fresh = run.current.fresh;
    Advance(l, run.current, dt, events);
    // During a fade both states advance and both pass events, but no transition is evaluated, so a
    // fade cannot be interrupted by another. The next check comes in the Update after it ends.
    if (run.next.state >= 0) {
      Advance(l, run.next, dt, events);
      run.transitionElapsed += dt;
      if (run.transitionElapsed >= run.transitionDuration) {
        run.current = run.next;
        run.next = {};
      }
    } else {
      Evaluate(l, from, run.current.normalized, fresh);
    }
  }
  if (events.empty() || !onEvent) return;
  // The sink may swap the controller or replace itself: everything it needs is copied first.
  const EventSink sink = onEvent;
  for (const PendingEvent& e : events) sink(e.event, e.layer);
}

// With a negative `layer`, the first layer that has the state plays it. Conditions are not
// consulted and a running fade is cut off.
bool AnimatorState::Play(std::string_view stateName, int layer, float normalizedTime) {
  if (!controller_) return false;
  for (int l = 0; l < layerCount(); ++l) {
    if (layer >= 0 && l != layer) continue;
    const int state = controller_->layers[static_cast<std::size_t>(l)].FindState(stateName);
    if (state < 0) continue;
    LayerRun& run = layers_[static_cast<std::size_t>(l)];
    // Marked fresh, so an event exactly at the requested start is still delivered.
    run.current = {state, std::max(0.f, normalizedTime), true};
    run.next = {};
    return true;
  }
  return false;
}

float AnimatorState::GetLayerWeight(int layer) const {
  if (layer == 0 && !layers_.empty()) return 1.f;
  if (layer < 0 || layer >= layerCount()) return 0.f;
  return layers_[static_cast<std::size_t>(layer)].weight;
}

// Layer 0 is ignored because its weight is fixed at 1; others are clamped to 0..1.
void AnimatorState::SetLayerWeight(int layer, float weight) {
  if (layer <= 0 || layer >= layerCount()) return;
  layers_[static_cast<std::size_t>(layer)].weight = std::clamp(weight, 0.f, 1.f);
}

AnimatorStateInfo AnimatorState::Info(int layer, const Playing& p) const {
  AnimatorStateInfo info;
  const AnimatorStateDef* def = StateDef(layer, p.state);
  if (!def) return info;
  info.name = def->name;
  info.nameHash = def->hash;
  info.normalizedTime = static_cast<float>(p.normalized);
  info.length = StateLength(*def);
  info.speed = def->speed;
  info.loop = StateLoops(*def);
  return info;
}

AnimatorStateInfo AnimatorState::GetCurrentAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  return Info(layer, layers_[static_cast<std::size_t>(layer)].current);
}

AnimatorStateInfo AnimatorState::GetNextAnimatorStateInfo(int layer) const {
  if (!IsInTransition(layer)) return {};
  return Info(layer, layers_[static_cast<std::size_t>(layer)].next);
}

bool AnimatorState::IsInTransition(int layer) const {
  return layer >= 0 && layer < layerCount() && layers_[static_cast<std::size_t>(layer)].next.state >= 0;
}

float AnimatorState::GetTransitionWeight(int layer) const {
  if (!IsInTransition(layer)) return 0.f;
  const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  // Begin never starts a fade with a zero duration, so the divisor is positive.
  return static_cast<float>(std::clamp(run.transitionElapsed / run.transitionDuration, 0.0, 1.0));
}

// Writes each layer into the binding, base layer first. Begin and end are called even if no clip
// has anything to write.
void AnimatorState::Sample(AnimationBinding& binding) const {
  binding.BeginSample();
  auto sampleOne = [&](int layer, const Playing& p, float weight) {
    const AnimatorStateDef* def = StateDef(layer, p.state);
    const AnimationClip* clip = def ? Clip(*def) : nullptr;
    if (!clip || weight <= 0.f) return;
    const double len = clip->length();
    // A looping state uses the fraction of its position, so 2.25 in a 2 s clip samples at 0.5 s;
    // any other holds the clip's end once past 1.
    const double time = StateLoops(*def) ? (p.normalized - std::floor(p.normalized)) * len : std::min(p.normalized, 1.0) * len;
    clip->Sample(static_cast<float>(time), weight, binding);
  };
  for (int l = 0; l < layerCount(); ++l) {
    const float w = GetLayerWeight(l);
    if (w <= 0.f) continue;
    const float tw = GetTransitionWeight(l);
    const LayerRun& run = layers_[static_cast<std::size_t>(l)];
    // The two weights add up to the layer's: at a quarter of the fade in a layer of weight 0.8,
    // they are 0.6 and 0.2.
    sampleOne(l, run.current, w * (1.f - tw));
    if (run.next.state >= 0) sampleOne(l, run.next, w * tw);
  }
  binding.EndSample();
}

}  // namespace tl
