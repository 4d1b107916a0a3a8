/*
 * Emits, moves and draws the particles of one emitter, and reads and writes its settings as JSON.
 * LateUpdate runs Simulate, which ages the live particles, lets EmitOverTime add new ones and then
 * refits the box that WorldBounds returns; Draw turns the particles into one batch of quads. While
 * emitting_ is set new particles may come, and while playing_ is set the system advances, so a
 * stopped emitter plays on until its last particle dies and FinishStop runs. Positions are kept in
 * the simulation space, which SimulationToWorld maps to the world.
 */
#include "engine/render/particle_system.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include <glm/mat2x2.hpp>
#include <glm/mat4x4.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"

namespace tl {

TL_REGISTER_COMPONENT(ParticleSystem);

namespace {

using json = nlohmann::json;

constexpr float kMinDuration = 0.01f;   // s; a loop shorter than this would spin the emitter
constexpr float kMaxRate = 100000;      // particles/s
constexpr float kDegrees = std::numbers::pi_v<float> / 180.f;

// A problem found deeper inside already starts with its own path, which goes on after this one.
std::string At(const std::string& path, const std::string& problem) {
  // Paths grow from the inside out: "/startSize: expected a number" found under "/main" becomes
  // "/main/startSize: expected a number".
  return !problem.empty() && problem[0] == '/' ? path + problem : path + ": " + problem;
}

// Enum values are written by name, so a document reads as what it means.
template <class E, std::size_t N>
std::string ReadEnum(const json& j, E& out, const char* const (&names)[N]) {
  if (j.is_string()) {
    for (std::size_t i = 0; i < N; ++i) {
      if (j.get<std::string>() == names[i]) {
        // The position in the table is the enum's value, so each table must list its names in the
        // enum's order. The writers index the same tables the other way.
        out = static_cast<E>(i);
        return {};
      }
    }
  }
  std::string list;
  for (std::size_t i = 0; i < N; ++i) list += std::string(i ? ", " : "") + "\"" + names[i] + "\"";
  return "must be one of " + list;
}

constexpr const char* kSpaces[] = {"Local", "World"};
constexpr const char* kStopActions[] = {"None", "Disable", "Destroy", "Callback"};
constexpr const char* kRenderModes[] = {"Billboard", "Stretched"};

std::string ReadBool(const json& j, bool& out) {
  if (!j.is_boolean()) return "expected true or false";
  out = j.get<bool>();
  return {};
}

std::string ReadFloat(const json& j, float& out, float lo, float hi) {
  // The finite check turns away numbers too large for a float, which would otherwise arrive as
  // infinity.
  if (!j.is_number() || !std::isfinite(j.get<float>())) return "expected a number";
  const float v = j.get<float>();
  if (v < lo || v > hi) return "must lie in " + json(lo).dump() + ".." + json(hi).dump();
  out = v;
  return {};
}

std::string CheckRange(const ParticleRange& r, float lo, float hi) {
  // Both ends are allowed. Only min is held against the low limit and only max against the high
  // one, which covers the whole range as long as min is not above max.
  if (r.min < lo || r.max > hi) return "must lie in " + json(lo).dump() + ".." + json(hi).dump();
  return {};
}

// Reads the fields of an object one by one; an unknown field or a bad value stops at its path.
template <class Handlers>
std::string ReadObject(const json& j, const Handlers& handlers) {
  if (!j.is_object()) return "expected an object";
  // Fields before the bad one have already been handled when this stops, so callers that must not
  // end up half-changed read into a copy.
  for (auto it = j.begin(); it != j.end(); ++it) {
    auto found = std::find_if(std::begin(handlers), std::end(handlers), [&](const auto& h) { return it.key() == h.first; });
    if (found == std::end(handlers)) return At("/" + it.key(), "unknown field");
    if (std::string e = found->second(it.value()); !e.empty()) return At("/" + it.key(), e);
  }
  return {};
}

using Handler = std::pair<const char*, std::function<std::string(const json&)>>;

std::string ReadMain(const json& j, ParticleMainModule& m) {
  // Handlers write to this copy, which replaces the module only when the whole object was read.
  // Fields missing from the document keep their present values.
  ParticleMainModule next = m;
  const float kMaxSeconds = 3600;
  auto range = [](ParticleRange& r, float lo, float hi) {
    // The returned handler holds a reference to a field of `next`, so it must not outlive that
    // copy.
    return [&r, lo, hi](const json& v) {
      ParticleRange read;
      if (auto e = ReadParticleValue(v, read); !e.empty()) return e;
      if (auto e = CheckRange(read, lo, hi); !e.empty()) return e;
      r = read;
      return std::string();
    };
  };
  const Handler handlers[] = {
      {"duration", [&](const json& v) { return ReadFloat(v, next.duration, kMinDuration, kMaxSeconds); }},
      {"looping", [&](const json& v) { return ReadBool(v, next.looping); }},
      {"startDelay", range(next.startDelay, 0, kMaxSeconds)},
      {"startLifetime", [&](const json& v) {
         ParticleRange read;
         if (auto e = ReadParticleValue(v, read); !e.empty()) return e;
         // Zero itself is refused here, which CheckRange cannot express: a particle with no
         // lifetime would be dropped by Spawn at once.
         if (read.min <= 0 || read.max > kMaxSeconds) return std::string("must lie above 0 and at most 3600");
         next.startLifetime = read;
         return std::string();
       }},
      {"startSpeed", range(next.startSpeed, -1e4f, 1e4f)},
      {"startSize", range(next.startSize, 0, 1e4f)},
      {"startRotation", range(next.startRotation, -36000, 36000)},
      {"startColor", [&](const json& v) { return ReadParticleValue(v, next.startColor); }},
      {"gravityModifier", [&](const json& v) { return ReadFloat(v, next.gravityModifier, -100, 100); }},
      {"simulationSpace", [&](const json& v) { return ReadEnum(v, next.simulationSpace, kSpaces); }},
      {"useUnscaledTime", [&](const json& v) { return ReadBool(v, next.useUnscaledTime); }},
      {"maxParticles", [&](const json& v) {
         // Compared as long long before narrowing to int, so a number beyond int's range is
         // refused and not wrapped. A value written as 10.0 is not an integer to the JSON library
         // and is refused too.
         if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > ParticleSystem::kMaxParticlesLimit) {
           return "must be a whole number in 0.." + std::to_string(ParticleSystem::kMaxParticlesLimit);
         }
         next.maxParticles = v.get<int>();
         return std::string();
       }},
      {"playOnAwake", [&](const json& v) { return ReadBool(v, next.playOnAwake); }},
      {"stopAction", [&](const json& v) { return ReadEnum(v, next.stopAction, kStopActions); }},
  };
  if (auto e = ReadObject(j, handlers); !e.empty()) return e;
  m = next;
  return {};
}

// The keys must match the handlers in ReadMain, because ReadObject rejects a field it does not
// know and a saved document could then not be loaded.
json WriteMain(const ParticleMainModule& m) {
  return {{"duration", m.duration},
          {"looping", m.looping},
          {"startDelay", WriteParticleValue(m.startDelay)},
          {"startLifetime", WriteParticleValue(m.startLifetime)},
          {"startSpeed", WriteParticleValue(m.startSpeed)},
          {"startSize", WriteParticleValue(m.startSize)},
          {"startRotation", WriteParticleValue(m.startRotation)},
          {"startColor", WriteParticleValue(m.startColor)},
          {"gravityModifier", m.gravityModifier},
          {"simulationSpace", kSpaces[static_cast<int>(m.simulationSpace)]},
          {"useUnscaledTime", m.useUnscaledTime},
          {"maxParticles", m.maxParticles},
          {"playOnAwake", m.playOnAwake},
          {"stopAction", kStopActions[static_cast<int>(m.stopAction)]}};
}

std::string ReadEmission(const json& j, ParticleEmissionModule& m) {
  ParticleEmissionModule next = m;
  const Handler handlers[] = {
      {"rateOverTime", [&](const json& v) {
         ParticleRange read;
         if (auto e = ReadParticleValue(v, read); !e.empty()) return e;
         if (auto e = CheckRange(read, 0, kMaxRate); !e.empty()) return e;
         next.rateOverTime = read;
         return std::string();
       }},
      {"bursts", [&](const json& v) { return ReadParticleValue(v, next.bursts); }},
  };
  if (auto e = ReadObject(j, handlers); !e.empty()) return e;
  m = std::move(next);
  return {};
}

std::string ReadVelocity(const json& j, ParticleVelocityModule& m) {
  ParticleVelocityModule next = m;
  const Handler handlers[] = {
      {"x", [&](const json& v) { return ReadParticleValue(v, next.x); }},
      {"y", [&](const json& v) { return ReadParticleValue(v, next.y); }},
  };
  if (auto e = ReadObject(j, handlers); !e.empty()) return e;
  m = next;
  return {};
}

// A document field read by `read` and written by `write`, its problems reported with their path.
template <class V, class Read, class Write>
void Module(FieldSet<ParticleSystem>& f, const char* name, V ParticleSystem::*member, Read read, Write write) {
  f.Custom(
      name,
      [member, read](ParticleSystem& p, const json& j, std::string& error) {
        // The readers report by string, where empty means success; this turns that into the bool
        // returned to the field set.
        error = read(j, p.*member);
        return error.empty();
      },
      [member, write](const ParticleSystem& p) { return write(p.*member); });
}

template <class V>
void Value(FieldSet<ParticleSystem>& f, const char* name, V ParticleSystem::*member) {
  Module(
      f, name, member, [](const json& j, V& v) { return ReadParticleValue(j, v); },
      [](const V& v) { return WriteParticleValue(v); });
}

// A w of 0 leaves out the matrix's translation, as directions and velocities need; Point uses 1 to
// include it.
glm::vec2 Linear(const glm::mat4& m, glm::vec2 v) { return glm::vec2(m * glm::vec4(v, 0.f, 0.f)); }
glm::vec2 Point(const glm::mat4& m, glm::vec2 p) { return glm::vec2(m * glm::vec4(p, 0.f, 1.f)); }

}  // namespace

// Ties each document field to a member with its reader and writer. The reader checks the limits,
// so values set directly from code bypass them; that is why maxParticles and duration are clamped
// again where they are used.
void ParticleSystem::Describe(FieldSet<ParticleSystem>& f) {
  Module(f, "main", &ParticleSystem::main, ReadMain, WriteMain);
  Module(f, "emission", &ParticleSystem::emission, ReadEmission, [](const ParticleEmissionModule& m) {
    return json{{"rateOverTime", WriteParticleValue(m.rateOverTime)}, {"bursts", WriteParticleValue(m.bursts)}};
  });
  Value(f, "shape", &ParticleSystem::shape);
  Module(f, "velocityOverLifetime", &ParticleSystem::velocityOverLifetime, ReadVelocity,
         [](const ParticleVelocityModule& m) { return json{{"x", WriteParticleValue(m.x)}, {"y", WriteParticleValue(m.y)}}; });
  Value(f, "colorOverLifetime", &ParticleSystem::colorOverLifetime);
  Value(f, "sizeOverLifetime", &ParticleSystem::sizeOverLifetime);
  Module(
      f, "renderMode", &ParticleSystem::renderMode,
      [](const json& j, ParticleRenderMode& v) { return ReadEnum(j, v, kRenderModes); },
      [](const ParticleRenderMode& v) { return json(kRenderModes[static_cast<int>(v)]); });
  Module(
      f, "lengthScale", &ParticleSystem::lengthScale, [](const json& j, float& v) { return ReadFloat(j, v, 0, 1000); },
      [](const float& v) { return json(v); });
  Module(
      f, "speedScale", &ParticleSystem::speedScale, [](const json& j, float& v) { return ReadFloat(j, v, 0, 1000); },
      [](const float& v) { return json(v); });
  f.Field<std::string>("sortingLayerName", &ParticleSystem::sortingLayerName)
      .Field<int>("sortingOrder", &ParticleSystem::sortingOrder);
}

// --- Playing and stopping.

void ParticleSystem::Play(bool withChildren) {
  if (!withChildren) {
    PlaySelf();
    return;
  }
  for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) p->PlaySelf();
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
  if (!withChildren) {
    StopSelf(behavior);
    return;
  }
  for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) p->StopSelf(behavior);
}

void ParticleSystem::Clear(bool withChildren) {
  if (!withChildren) {
    particles_.clear();
    return;
  }
  for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) p->particles_.clear();
}

void ParticleSystem::PlaySelf() {
  // Only a system that is still emitting ignores the call. One that was stopped and is fading out
  // starts a new loop and keeps its old particles.
  if (playing_ && emitting_) return;
  EnsurePool();
  playing_ = emitting_ = true;
  delayLeft_ = main.startDelay.Pick(Random::Source());
  StartLoop();
}

void ParticleSystem::StopSelf(ParticleStopBehavior behavior) {
  emitting_ = false;
  if (behavior == ParticleStopBehavior::StopEmittingAndClear) particles_.clear();
  // With particles still alive, the stop is finished later by Simulate, once the last one has
  // died. A system that was not playing does not run its stop action again.
  if (playing_ && particles_.empty()) FinishStop();
}

void ParticleSystem::FinishStop() {
  // The flags are cleared before the action, so a callback that calls Play gets past the early
  // return in PlaySelf.
  playing_ = emitting_ = false;
  switch (main.stopAction) {
    case ParticleStopAction::None: break;
    case ParticleStopAction::Disable: gameObject()->SetActive(false); break;
    case ParticleStopAction::Destroy: Destroy(gameObject()); break;
    case ParticleStopAction::Callback: onSystemStopped.Raise(); break;
  }
}

// Reserves room for the full particle limit up front, so spawning and drawing need not allocate
// during play. The buffers never shrink here. Burst counters are reset only when the number of
// bursts has changed.
void ParticleSystem::EnsurePool() {
  const auto capacity = static_cast<std::size_t>(std::clamp(main.maxParticles, 0, kMaxParticlesLimit));
  if (particles_.capacity() < capacity) particles_.reserve(capacity);
  if (quads_.capacity() < capacity) quads_.reserve(capacity);
  if (burstCyclesDone_.size() != emission.bursts.size()) burstCyclesDone_.assign(emission.bursts.size(), 0);
}

void ParticleSystem::StartLoop() {
  loopTime_ = 0;
  std::fill(burstCyclesDone_.begin(), burstCyclesDone_.end(), 0);
  // One pick in the rate range serves the whole loop: with a rate of 10..20, a pick of 0.25 gives
  // 12.5 particles per second. rateCarry_ is left alone, so a fraction owed at the end of one loop
  // counts in the next.
  loopRatePick_ = Random::Source().Value();
}

void ParticleSystem::Emit(int count) {
  EnsurePool();
  // emitting_ is not touched, so a burst fired by hand on a stopped system does not start its
  // regular emission.
  if (count > 0 && !playing_) playing_ = true;  // the particles live out their lives, then the system stops
  for (int i = 0; i < count; ++i) Spawn(0);
}

// --- Simulation.

glm::mat4 ParticleSystem::SimulationToWorld() const {
  return main.simulationSpace == ParticleSimulationSpace::Local ? transform()->localToWorldMatrix() : glm::mat4(1.f);
}

// `ageOffset` is how many seconds before the end of the frame the particle was born. At the
// particle limit the new particle is dropped and no older one makes way.
void ParticleSystem::Spawn(float ageOffset) {
  const auto limit = static_cast<std::size_t>(std::clamp(main.maxParticles, 0, kMaxParticlesLimit));
  if (particles_.size() >= limit) return;
  if (particles_.size() >= particles_.capacity()) EnsurePool();  // maxParticles was raised while playing
  RandomSource& random = Random::Source();
  glm::vec2 position, direction;
  shape.Pick(random, position, direction);
  Particle p;
  p.velocity = direction * main.startSpeed.Pick(random);
  // World particles take the emitter's transform once, at birth, and do not follow it afterwards.
  // Local ones stay in its space and are mapped at each use.
  if (main.simulationSpace == ParticleSimulationSpace::World) {
    const glm::mat4 toWorld = transform()->localToWorldMatrix();
    position = Point(toWorld, position);
    p.velocity = Linear(toWorld, p.velocity);
  }
  // Held apart from velocity because gravity builds up in velocity alone; the two are added
  // wherever the particle's motion is needed.
  p.extraVelocity = {velocityOverLifetime.x.Pick(random), velocityOverLifetime.y.Pick(random)};
  p.lifetime = main.startLifetime.Pick(random);
  p.startSize = main.startSize.Pick(random);
  p.rotation = main.startRotation.Pick(random);
  p.startColor = main.startColor.Pick(random);
  p.age = std::min(ageOffset, p.lifetime);
  // Moves the particle along the path it has already covered: born 0.05 s ago at speed 4, it
  // starts 0.2 units out.
  p.position = position + (p.velocity + p.extraVelocity) * p.age;
  if (p.age >= p.lifetime) return;
  particles_.push_back(p);
}

void ParticleSystem::EmitOverTime(float dt) {
  float t = dt;
  if (delayLeft_ > 0) {
    // A delay that ends inside the frame uses up only its share: with 0.04 s left and a frame of
    // 0.1 s, emission runs for the other 0.06 s.
    if (t <= delayLeft_) {
      delayLeft_ -= t;
      return;
    }
    t -= delayLeft_;
    delayLeft_ = 0;
  }
  RandomSource& random = Random::Source();
  const float duration = std::max(main.duration, kMinDuration);
  while (t > 0 && emitting_) {
    // A step stops at the loop's end, so a long frame may take several. With a duration of 1,
    // loopTime_ at 0.95 and 0.1 s to go, the first step is 0.05 s and the next loop gets the
    // remaining 0.05 s.
    const float step = std::min(t, duration - loopTime_);
    const float after = t - step;  // s of this frame left after the step
    // Read each step, so a rate changed while playing (a jet turned up) applies at once.
    const ParticleRange& rate = emission.rateOverTime;
    // Whole particles are emitted and the fraction is carried on, so slow rates work at any frame
    // rate: 15 per second over 0.1 s gives 1.5, which emits one and keeps 0.5.
    rateCarry_ += (rate.min + (rate.max - rate.min) * loopRatePick_) * step;
    const int count = static_cast<int>(rateCarry_);
    rateCarry_ -= static_cast<float>(count);
    // Spread over the step, so a steady stream has no clumps at frame boundaries.
    for (int k = 0; k < count; ++k) Spawn(step * (1.f - static_cast<float>(k + 1) / static_cast<float>(count)) + after);
    // The ages just given run down to `after`: two particles in a 0.1 s step are 0.05 s and 0 s
    // old at its end.
    const float stepEnd = loopTime_ + step;
    // The burst list may have changed size during play; without this the index below could run
    // past the counters.
    if (burstCyclesDone_.size() != emission.bursts.size()) burstCyclesDone_.assign(emission.bursts.size(), 0);
    for (std::size_t i = 0; i < emission.bursts.size(); ++i) {
      const ParticleBurst& b = emission.bursts[i];
      // The counter tells which cycles of this loop are done, so one burst can fire several times
      // in a long step and no cycle fires twice. With time 0.2, interval 0.5 and 3 cycles the
      // moments are 0.2, 0.7 and 1.2; in a loop of 1 s the last is never reached.
      while (burstCyclesDone_[i] < b.cycles) {
        const float at = b.time + static_cast<float>(burstCyclesDone_[i]) * b.interval;
        if (at > stepEnd || at >= duration) break;
        // Counted before the chance is rolled, so a cycle that fails its roll is used up and not
        // tried again next frame.
        ++burstCyclesDone_[i];
        if (b.probability < 1 && random.Value() > b.probability) continue;
        const int n = b.minCount == b.maxCount ? b.minCount : random.Range(b.minCount, b.maxCount + 1);
        // The age is the time from the burst to the end of the frame: a burst at 0.98 in a step
        // ending at 1, with 0.05 s after it, spawns particles 0.07 s old.
        for (int k = 0; k < n; ++k) Spawn(stepEnd - at + after);
      }
    }
    loopTime_ = stepEnd;
    t = after;
    if (loopTime_ >= duration) {
      if (main.looping) {
        StartLoop();
      } else {
        // Clearing emitting_ ends the while loop; the rest of the frame emits nothing, and
        // Simulate finishes the stop once no particle is left.
        loopTime_ = duration;
        emitting_ = false;
      }
    }
  }
}

void ParticleSystem::Simulate(float dt) {
  // Written as !(dt > 0) so that NaN is turned away along with zero and negative times.
  if (!playing_ || !(dt > 0)) return;
  glm::vec2 gravity(0.f, -kGravity * main.gravityModifier);
  if (main.simulationSpace == ParticleSimulationSpace::Local && gravity.y != 0) {
    // Local particles fall along world down, whatever the emitter's turn and scale.
    const glm::mat2 linear(transform()->localToWorldMatrix());
    // Undoes the emitter's turn and scale in advance: at scale 2, local gravity is halved and the
    // mapping to the world doubles it back. A flattened transform has no inverse, so gravity then
    // stays along the local axes.
    if (std::abs(glm::determinant(linear)) > 1e-12f) gravity = glm::inverse(linear) * gravity;
  }
  for (std::size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The last particle fills the gap, which is quick but does not keep the order. `i` stays put
      // so that the moved particle is aged in this frame as well.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.velocity += gravity * dt;
    p.position += (p.velocity + p.extraVelocity) * dt;
    ++i;
  }
  // Emission comes after the ageing loop because Spawn already brings new particles up to the end
  // of the frame; the other way round they would advance twice.
  if (emitting_) EmitOverTime(dt);

  if (particles_.empty()) {
    // No particles alone does not mean finished: between bursts or during the start delay the
    // emitter is still emitting and must go on playing.
    if (!emitting_) FinishStop();
    return;
  }
  glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
  float reach = 0;
  for (const Particle& p : particles_) {
    lo = glm::min(lo, p.position);
    hi = glm::max(hi, p.position);
    float extent = CurrentSize(p);
    if (renderMode == ParticleRenderMode::Stretched) {
      // The same length that Draw gives a stretched quad. The max keeps the width when a small
      // lengthScale makes the quad shorter than it is wide.
      extent = std::max(extent, extent * lengthScale + speedScale * glm::length(p.velocity + p.extraVelocity));
    }
    reach = std::max(reach, extent);
  }
  // Half the largest quad reaches out from a centre; a turned square reaches √2 of that.
  lo -= glm::vec2(reach * 0.75f);
  // The factor 0.75 is just above √2/2, about 0.707: a quad of size 2 turned by 45° reaches 1.414
  // from its centre, and the margin is 1.5.
  hi += glm::vec2(reach * 0.75f);
  const glm::mat4 toWorld = SimulationToWorld();
  Bounds2D world{glm::vec2(std::numeric_limits<float>::max()), glm::vec2(std::numeric_limits<float>::lowest())};
  // All four corners are mapped because a turned emitter can make any of them the outermost in the
  // world.
  for (glm::vec2 corner : {lo, glm::vec2(hi.x, lo.y), hi, glm::vec2(lo.x, hi.y)}) {
    const glm::vec2 w = Point(toWorld, corner);
    world.min = glm::min(world.min, w);
    world.max = glm::max(world.max, w);
  }
  bounds_ = world;
}

float ParticleSystem::CurrentSize(const Particle& p) const {
  // The divisor is above zero, since Spawn keeps only particles whose age is below their lifetime.
  // The ratio runs from 0 at birth towards 1.
  return p.startSize * sizeOverLifetime.Evaluate(p.age / p.lifetime);
}

Color ParticleSystem::CurrentColor(const Particle& p) const {
  const Color over = colorOverLifetime.Evaluate(p.age / p.lifetime);
  return {p.startColor.r * over.r, p.startColor.g * over.g, p.startColor.b * over.b, p.startColor.a * over.a};
}

ParticleSystem::ParticleView ParticleSystem::GetParticle(int index) const {
  // at() throws for an index out of range, and a negative one becomes a huge size_t and throws
  // too. An index names a particle only until the next Simulate, which may reorder them. Position
  // and velocity are in the simulation space.
  const Particle& p = particles_.at(static_cast<std::size_t>(index));
  return {p.position, p.velocity + p.extraVelocity, p.age, p.lifetime, CurrentSize(p), CurrentColor(p)};
}

// --- Lifecycle.

void ParticleSystem::Awake() { EnsurePool(); }

void ParticleSystem::OnEnable() {
  if (main.playOnAwake) PlaySelf();
}

void ParticleSystem::OnDisable() {
  // A hidden emitter keeps nothing half-done: shown again, it starts over.
  particles_.clear();
  // Set directly and not through FinishStop, so hiding the object does not run its stop action.
  playing_ = emitting_ = false;
}

void ParticleSystem::LateUpdate() {
  Engine* engine = Engine::TryCurrent();
  if (!engine) return;
  const Clock& clock = engine->clock();
  // On scaled time the particles freeze while the clock's delta is zero, as Simulate then returns
  // at once; unscaled time lets an effect play on.
  Simulate(main.useUnscaledTime ? clock.unscaledDeltaTime() : clock.deltaTime());
}

// --- Drawing.

std::optional<Bounds2D> ParticleSystem::WorldBounds() const {
  // bounds_ is not refreshed when the last particle goes, so the old box must not be handed out.
  if (particles_.empty()) return std::nullopt;
  return bounds_;
}

void ParticleSystem::Draw(const DrawContext& context) {
  if (particles_.empty()) return;
  const glm::mat4 toScreen = context.worldToScreen * SimulationToWorld();
  // Where one unit along each simulation axis lands on screen. Half extents mapped through these
  // take on the emitter's and the camera's turn, scale and mirroring.
  const glm::vec2 ax = Linear(toScreen, {1.f, 0.f}), ay = Linear(toScreen, {0.f, 1.f});
  auto screen = [&](glm::vec2 o) { return ax * o.x + ay * o.y; };
  const RectF uv = sprite ? sprite.uv() : RectF{0, 0, 1, 1};
  // clear() keeps the reserved storage, so drawing each frame reuses it.
  quads_.clear();
  for (const Particle& p : particles_) {
    const Color color = CurrentColor(p);
    if (color.a <= 0) continue;
    const float size = CurrentSize(p);
    glm::vec2 u, v;  // half extents along the quad's length and across it, in the simulation space
    if (renderMode == ParticleRenderMode::Stretched) {
      const glm::vec2 velocity = p.velocity + p.extraVelocity;
      const float speed = glm::length(velocity);
      // A particle at rest has no direction, so it lies along x; dividing by its speed would give
      // NaN.
      const glm::vec2 dir = speed > 1e-6f ? velocity / speed : glm::vec2(1.f, 0.f);
      // With size 0.2, lengthScale 2, speedScale 0.1 and speed 5, the quad is 0.4 + 0.5 = 0.9 long
      // and 0.2 wide. The particle's own rotation plays no part in this mode.
      u = dir * (0.5f * (size * lengthScale + speedScale * speed));
      v = glm::vec2(-dir.y, dir.x) * (0.5f * size);
    } else {
      const float r = p.rotation * kDegrees;
      u = glm::vec2(std::cos(r), std::sin(r)) * (0.5f * size);
      // The same half extent turned by a quarter, which makes the billboard a square.
      v = glm::vec2(-u.y, u.x);
    }
    const glm::vec2 c = Point(toScreen, p.position);
    const glm::vec2 su = screen(u), sv = screen(v);
    // y up in the world: +v is the top edge of the image.
    BatchQuad q;
    // In the image's own terms: top left, top right, bottom right, bottom left.
    q.corners = {c - su + sv, c + su + sv, c + su - sv, c - su - sv};
    q.uv = uv;
    q.color = color;
    quads_.push_back(q);
  }
  context.renderer.DrawQuads(sprite.texture, quads_);
}

}  // namespace tl
