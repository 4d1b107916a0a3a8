/*
 * Builds and switches the surfer's run effects, and ends the life of one-shot pickup effects. The
 * controller publishes itself on the hub in Awake; the calls that build an effect then go through
 * FindCharacter, which binds the surfer once it exists, and skip the visual part until then.
 * Lazily built effects pair a flag with a reference: the flag records that building was tried, the
 * reference tells whether there is anything to drive. ParticlesItemPool works apart from this: its
 * particle system's stop event deactivates the object, and that releases the instance to the asset
 * gateway.
 */
#include "game/vfx/particles_controller.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/particle_effect.hpp"
#include "engine/render/particle_system.hpp"
#include "game/assets/addressable_manager.hpp"
#include "game/characters/charc_maker_n_anim.hpp"
#include "game/frame/game_manager.hpp"
#include "game/frame/run_hooks.hpp"
#include "game/player/player_state_machine.hpp"

namespace {
constexpr const char* kMagnet = "GameVfx/Magnet";
constexpr const char* kRunDust = "GameVfx/RunDust2";
constexpr const char* kSkateSparks = "GameVfx/SkateSparks";
constexpr const char* kFlyBoard = "GameVfx/FlyBoard";
constexpr const char* kNearMiss = "GameVfx/NearMissVfx";

/// The character's board, hidden while the fly board carries the surfer.
tl::GameObject* CharacterBoard() {
  GameManager* hub = GameManager::instance;
  // The cast gives null when the selected presenter is of another type, so callers must be ready
  // for no board at all.
  auto* presenter = hub ? dynamic_cast<CharcMakerNAnim*>(hub->selectedCharcMakerNAnim.Get()) : nullptr;
  return presenter ? presenter->boardObj() : nullptr;
}
}  // namespace

void ParticlesController::Describe(tl::FieldSet<ParticlesController>&) {}
TL_REGISTER_COMPONENT(ParticlesController);

void ParticlesController::Awake() {
  instance = this;
  if (GameManager* hub = GameManager::instance) hub->runParticles.Set(this, this);
  // The result is dropped on purpose: a surfer built later is found by the next effect call.
  FindCharacter();
}

void ParticlesController::OnDestroy() {
  if (instance == this) instance = nullptr;
  GameManager* hub = GameManager::instance;
  // Clears the hub's slot only while it still holds this object, so a controller that has since
  // replaced it stays registered.
  if (hub && hub->runParticles.Get() == this) hub->runParticles.Clear();
}

bool ParticlesController::FindCharacter() {
  if (characterPSM && character) return true;
  // The surfer's state machine sits on the object tagged "Player"; the scene may build it after us.
  GameManager* hub = GameManager::instance;
  auto* machine = hub ? dynamic_cast<PlayerStateMachine*>(hub->playerStateMachine.Get()) : nullptr;
  if (!machine || !machine->gameObject()->CompareTag("Player")) return false;
  characterPSM = machine;
  character = machine->transform();
  particleParent = character->FindDeep("ParticleParent");
  if (!particleParent) {
    // Falling back to the root keeps particleParent usable, so a true result means that effects
    // have a parent to attach to.
    tl::Log::Warn("the surfer has no \"ParticleParent\"; its effects follow the surfer's root");
    particleParent = character.Get();
  }
  return true;
}

tl::ParticleSystem* ParticlesController::Create(const char* path, tl::Transform* parent) {
  tl::GameObject* effect = tl::InstantiateEffect(path, parent);
  if (!effect) return nullptr;
  auto* system = effect->GetComponent<tl::ParticleSystem>();
  if (!system) tl::Log::Warn(std::string("the effect ") + path + " has no particle system at its root");
  return system;
}

void ParticlesController::ToggleMagnetPowerUp(bool isEnabled) {
  if (FindCharacter()) {
    if (!magnet) {
      // Set before the build, so a failed build is not retried: later calls find the flag set and
      // the reference null, and leave the visuals alone.
      magnet = true;
      vfx_magnet = Create(kMagnet, character.Get());
    } else if (tl::ParticleSystem* aura = vfx_magnet.Get()) {
      aura->gameObject()->SetActive(true);
      // An aura built earlier is made active and moved back onto the surfer before it is played or
      // stopped.
      aura->transform()->SetPosition(character->position());
    }
    if (tl::ParticleSystem* aura = vfx_magnet.Get()) {
      if (isEnabled) {
        aura->Play();
      } else {
        aura->Stop();
      }
    }
  }
  // The magnet's pull does not depend on its looks.
  RunHooks::Surfer().ToggleOnPowerUpCollected(PowerUpType::MAGNET, isEnabled);
}

void ParticlesController::RunDust(bool status) {
  if (!FindCharacter()) return;
  if (!runDust) {
    runDust = true;
    vfx_RunDust = Create(kRunDust, particleParent.Get());
    GameManager* hub = GameManager::instance;
    const int direction = hub ? hub->playerDirection : 1;
    // The flip belongs to the creation branch because it multiplies in place: with direction -1 an
    // x speed of 2 becomes -2, and a second pass would turn it back to 2.
    if (tl::ParticleSystem* dust = vfx_RunDust.Get(); dust && direction < 0) {
      // Running toward −X, the dust blows back the other way.
      dust->velocityOverLifetime.x.min *= static_cast<float>(direction);
      dust->velocityOverLifetime.x.max *= static_cast<float>(direction);
    }
  }
  tl::ParticleSystem* dust = vfx_RunDust.Get();
  if (!dust) return;
  if (status) {
    // Repeated calls with true leave dust that is already playing undisturbed.
    if (!dust->isPlaying()) dust->Play();
  } else {
    dust->Stop();
  }
}

void ParticlesController::SkateSpark(bool status) {
  if (!FindCharacter()) return;
  if (!skateSparks) {
    skateSparks = true;
    vfx_skateSparks = Create(kSkateSparks, particleParent.Get());
  }
  tl::ParticleSystem* sparks = vfx_skateSparks.Get();
  if (!sparks) return;
  if (status) {
    sparks->Play();
  } else {
    sparks->Stop(true, tl::ParticleStopBehavior::StopEmitting);  // live sparks fade out
  }
}

void ParticlesController::FlyBoard(bool status, bool response) {
  if (!FindCharacter()) return;
  if (!flyBoard) {
    flyBoard = true;
    tl::Transform* surfPos = characterPSM->SurfPos();
    // Without a surf position the board hangs from the surfer's root instead.
    tl::GameObject* effect = tl::InstantiateEffect(kFlyBoard, surfPos ? surfPos : character.Get());
    flyBoardGO = effect;
    // The two jets are the first and second children of the effect's first child.
    tl::Transform* body = effect && effect->transform()->childCount() > 0 ? effect->transform()->GetChild(0) : nullptr;
    for (int i = 0; i < 2; ++i) {
      if (body && body->childCount() > i) vfx_Flyboard[i] = body->GetChild(i)->GetComponent<tl::ParticleSystem>();
      // A missing jet leaves its slot null, which the rate loop below skips. The message counts
      // from 1, so slot 0 is reported as jet 1.
      if (!vfx_Flyboard[i]) tl::Log::Warn(std::string("the effect ") + kFlyBoard + " lacks its jet " + std::to_string(i + 1));
    }
  }
  tl::GameObject* board = CharacterBoard();
  if (status) {
    if (flyBoardGO) flyBoardGO->SetActive(true);
    if (board) board->SetActive(false);
    for (auto& jet : vfx_Flyboard) {
      // Chosen anew on each switch-on: 200 particles per second per jet with response, 100
      // without, so calling again with status true changes the rate in flight.
      if (jet) jet->emission.rateOverTime = response ? kJetRateResponse : kJetRate;
    }
  } else {
    if (flyBoardGO) flyBoardGO->SetActive(false);
    if (board) board->SetActive(true);
  }
}

void ParticlesController::ObstacleHit(tl::Transform*, glm::vec3) {
  // No particles are built here and both arguments go unused; the hit shows through the state
  // machine's KnockDown animator, the role SurferEffectAnimator can bind.
  if (FindCharacter()) characterPSM->Anim(SurferAnim::KnockDown).SetTrigger("KnockDown");
}

void ParticlesController::DisableVfx() {
  // The build flags stay set, so the next magnet toggle reuses this aura.
  if (tl::ParticleSystem* aura = vfx_magnet.Get()) aura->Stop();
  if (tl::ParticleSystem* burst = vfx_PowerUp.Get()) burst->Stop();
}

void ParticlesController::NearMissVfx(glm::vec3, bool status) {
  if (!status || !FindCharacter()) return;
  nearMiss = true;
  // Unlike the effects above, each call with status true builds a new instance, and vfx_NearMiss
  // refers to the latest one.
  vfx_NearMiss = Create(kNearMiss, particleParent.Get());
}

// ---------------------------------------------------------------------------------------------------

void ParticlesItemPool::Describe(tl::FieldSet<ParticlesItemPool>&) {}
TL_REGISTER_COMPONENT(ParticlesItemPool);

void ParticlesItemPool::Awake() {
  particles_ = GetComponent<tl::ParticleSystem>();
  tl::ParticleSystem* system = particles_.Get();
  if (!system) return;
  system->main.stopAction = tl::ParticleStopAction::Callback;
  tl::Ref<tl::GameObject> self(gameObject());
  // Subscribed before Play, so the handler is in place for the first stop. It holds a reference to
  // the object and tests it before use.
  stopped_ = system->onSystemStopped.Subscribe([self] {
    if (self) self->SetActive(false);
  });
  system->Play();
}

void ParticlesItemPool::PlayParticle() {
  if (tl::ParticleSystem* system = particles_.Get()) system->Play();
}

void ParticlesItemPool::OnDisable() {
  // Runs however the object came to be disabled, not just after its particles end; with no
  // gateway, nothing is released.
  if (AddressableManager* gateway = AddressableManager::Instance()) gateway->ReleaseInstance(gameObject());
}
