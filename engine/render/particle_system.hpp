#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/event.hpp"
#include "engine/render/particle_values.hpp"
#include "engine/render/render_component.hpp"
#include "engine/render/sprite.hpp"

namespace tl {

template <class T>
class FieldSet;

enum class ParticleSimulationSpace {
  Local,  // particles move with the emitter
  World,  // particles stay where they were born when the emitter moves
};

/// What happens once a played system has stopped and its last particle is gone.
enum class ParticleStopAction { None, Disable, Destroy, Callback };

enum class ParticleStopBehavior {
  StopEmitting,          // live particles finish their lives
  StopEmittingAndClear,  // live particles go at once
};

enum class ParticleRenderMode {
  Billboard,  // a square of the particle's size, turned by its rotation
  Stretched,  // a quad along the particle's motion, `lengthScale` × size + `speedScale` × speed long
};

/// The whole system: how long a loop lasts and what each particle starts with.
struct ParticleMainModule {
  float duration = 5;            // s, one loop of emission
  bool looping = true;
  ParticleRange startDelay = 0;  // s before the first emission after Play
  ParticleRange startLifetime = 5;   // s
  ParticleRange startSpeed = 5;      // world units/s along the shape's direction
  ParticleRange startSize = 1;       // world units
  ParticleRange startRotation = 0;   // degrees, counter-clockwise
  ParticleColorRange startColor;
  float gravityModifier = 0;     // × 9.81 world units/s² downwards (world −y)
  ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
  bool useUnscaledTime = false;  // simulate on the real clock (menus that run while time is scaled)
  int maxParticles = 1000;       // live particles at most; emission beyond it is dropped
  bool playOnAwake = true;       // plays each time the object becomes active
  ParticleStopAction stopAction = ParticleStopAction::None;
};

struct ParticleEmissionModule {
  ParticleRange rateOverTime = 10;  // particles/s (a range picks a new rate each loop); read live
  std::vector<ParticleBurst> bursts;
};

/// A velocity added to each particle's own for its whole life, picked per particle at birth
/// (world units/s, in the simulation space).
struct ParticleVelocityModule {
  ParticleRange x = 0, y = 0;
};

/// A particle emitter drawn with the sprites (by sorting layer, order and depth) in one batch per
/// frame. It simulates in LateUpdate, after the frame's movement, on the scaled clock unless
/// `main.useUnscaledTime`; random picks come from the engine's seeded source. Its particles live in
/// a pool of `main.maxParticles` made when it first plays, so a warm system allocates nothing per
/// frame. A system starts empty when played (there is no prewarm).
class ParticleSystem : public RenderComponent {
 public:
  static constexpr int kMaxParticlesLimit = 100000;  // per system, against documents that ask for millions
  static constexpr float kGravity = 9.81f;            // world units/s²

  ParticleMainModule main;
  ParticleEmissionModule emission;
  ParticleShape shape;
  ParticleVelocityModule velocityOverLifetime;
  ParticleGradient colorOverLifetime;  // × the start colour
  ParticleCurve sizeOverLifetime;      // × the start size
  ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
  float lengthScale = 2;  // Stretched: length per unit of size
  float speedScale = 0;   // Stretched: extra length per world unit/s of speed (s)
  /// The particles' image; none draws flat quads of the particle colour. Set by code or by a
  /// component that loads it (documents name assets by key).
  Sprite sprite;

  /// Raised when the system has stopped and its last particle is gone, with `stopAction` Callback.
  Event<> onSystemStopped;

  static void Describe(FieldSet<ParticleSystem>& f);

  /// Starts emitting from the beginning of a loop; a system already playing and emitting goes on.
  /// `withChildren`: the systems below this object too.
  void Play(bool withChildren = true);
  /// Stops emitting; with StopEmittingAndClear the live particles go too.
  void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
  /// Removes the live particles and keeps the playing state.
  void Clear(bool withChildren = true);
  /// Emits `count` particles now (beyond the emission module), if the pool has room.
  void Emit(int count);

  /// Played and not yet stopped: emitting, or the last particles still alive after a stop.
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  bool isStopped() const { return !playing_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  /// Seconds into the current loop.
  float time() const { return loopTime_; }

  /// A live particle, for tests and tools: position in the simulation space.
  struct ParticleView {
    glm::vec2 position, velocity;
    float age, lifetime, size;
    Color color;
  };
  ParticleView GetParticle(int index) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  std::optional<Bounds2D> WorldBounds() const override;
  void Draw(const DrawContext& context) override;

  /// Advances the simulation by `dt` s (what LateUpdate does with the frame time).
  void Simulate(float dt);

 private:
  struct Particle {
    glm::vec2 position, velocity, extraVelocity;
    float age, lifetime, startSize, rotation;
    Color startColor;
  };
  void PlaySelf();
  void StopSelf(ParticleStopBehavior behavior);
  void EnsurePool();
  void StartLoop();
  void Spawn(float ageOffset);
  void EmitOverTime(float dt);
  void FinishStop();
  float CurrentSize(const Particle& p) const;
  Color CurrentColor(const Particle& p) const;
  glm::mat4 SimulationToWorld() const;

  std::vector<Particle> particles_;  // live particles; capacity is the pool
  std::vector<int> burstCyclesDone_;
  std::vector<BatchQuad> quads_;     // the draw batch, reused each frame
  bool playing_ = false, emitting_ = false;
  float delayLeft_ = 0;   // s
  float loopTime_ = 0;    // s into the loop
  float loopRatePick_ = 0;  // 0..1: where this loop's rate lies in the rate's range
  float rateCarry_ = 0;   // fraction of a particle owed by the rate
  Bounds2D bounds_;       // world box of the live particles after the last step
};

}  // namespace tl
