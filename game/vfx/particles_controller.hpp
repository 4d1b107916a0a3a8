#pragma once
#include <array>

#include <glm/vec3.hpp>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "game/common/pickup_types.hpp"
#include "game/frame/hub_interfaces.hpp"

namespace tl {
class GameObject;
class ParticleSystem;
class Transform;
template <class T>
class FieldSet;
}  // namespace tl

class PlayerStateMachine;

/// The effects that follow the surfer during a run: the magnet aura, run dust on land, skate sparks,
/// the fly-board jets and the knock-down on an obstacle hit. Each effect is built from the build's
/// resources the first time it is needed, parented to the surfer, and then only switched on and off.
class ParticlesController : public tl::Component, public IRunParticles {
 public:
  static constexpr float kJetRateResponse = 200.f, kJetRate = 100.f;  // particles/s per jet
  static inline ParticlesController* instance = nullptr;

  tl::Ref<PlayerStateMachine> characterPSM;
  tl::Ref<tl::Transform> character, particleParent;
  bool magnet = false, powerUp = false, runDust = false, flyBoard = false, nearMiss = false, obstacleHit = false,
       skateSparks = false;
  tl::Ref<tl::ParticleSystem> vfx_magnet, vfx_PowerUp, vfx_RunDust, vfx_obstacleHit, vfx_skateSparks, vfx_NearMiss;
  std::array<tl::Ref<tl::ParticleSystem>, 2> vfx_Flyboard;
  tl::Ref<tl::GameObject> flyBoardGO;
  PowerUpType powerUpType = PowerUpType::NONE;

  static void Describe(tl::FieldSet<ParticlesController>& f);
  void Awake() override;
  void OnDestroy() override;

  void ToggleMagnetPowerUp(bool isEnabled) override;
  void RunDust(bool status) override;
  void SkateSpark(bool status) override;
  void FlyBoard(bool status, bool response) override;
  void ObstacleHit(tl::Transform* parent, glm::vec3 position) override;
  void DisableVfx() override;
  void NearMissVfx(glm::vec3 pos, bool status);

 private:
  /// Finds the surfer (the object tagged "Player") and its "ParticleParent"; false while there is none.
  bool FindCharacter();
  /// Builds the effect at `path` under `parent` and returns its particle system (null on failure).
  tl::ParticleSystem* Create(const char* path, tl::Transform* parent);
};

/// A pickup effect: plays once when made and turns itself off when its particles are gone; when turned
/// off it gives its instance back to the asset gateway.
class ParticlesItemPool : public tl::Component {
 public:
  static void Describe(tl::FieldSet<ParticlesItemPool>& f);
  void Awake() override;
  void OnDisable() override;
  void PlayParticle();
  tl::ParticleSystem* GetParticles() const { return particles_.Get(); }

 private:
  tl::Ref<tl::ParticleSystem> particles_;
  tl::Subscription stopped_;
};
