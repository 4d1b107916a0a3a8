/*
 * Drives the surfer: turns the control reading into tap and release edges, forwards frames,
 * physics steps and contacts to the current state, and carries out the switches between states.
 * Update runs the state first, then the stunt countdown, the wave zone timer and the chasing eel,
 * which work from flags set by pickups, triggers and hits. Counted obstacle hits bring the eel
 * closer and a second one ends in the fall state; ResetCharacterOnRespawn later resumes the state
 * cached on the way. Awake builds the states, and until then Update, FixedUpdate and the contact
 * callbacks make no state calls.
 */
#include "game/player/player_state_machine.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/anim/animator.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/random.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/physics/collision_2d.hpp"
#include "engine/physics/rigidbody_2d.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/tween/transform_tweens.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/graphic.hpp"
#include "game/audio/audio_manager.hpp"
#include "game/characters/character_ref_trans_holder.hpp"
#include "game/characters/charc_maker_n_anim.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/frame/game_over_texts.hpp"
#include "game/player/check_direction_for_z_depth.hpp"
#include "game/player/fall_state.hpp"
#include "game/player/fly_board_state.hpp"
#include "game/player/in_wave_state.hpp"
#include "game/player/intro_state.hpp"
#include "game/frame/run_hooks.hpp"
#include "game/player/player_state_factory.hpp"
#include "game/player/rigidbody_surfer_physics.hpp"
#include "game/player/run_state.hpp"
#include "game/player/skid_state.hpp"
#include "game/player/smooth_damp.hpp"
#include "game/player/stunt_curves.hpp"
#include "game/player/stunt_state.hpp"
#include "game/player/stunt_table.hpp"
#include "game/player/surf_joystick.hpp"
#include "game/player/surf_state.hpp"

using Quillmere::AudioPooling::AudioManager;
using Quillmere::AudioPooling::SoundEffectHandle;

namespace {

constexpr float kGlowFadeSeconds = 0.3f;
constexpr float kControlTiltDegrees = 40.f, kControlTiltSeconds = 0.5f, kControlBackSeconds = 0.2f;
constexpr float kShakeSeconds = 0.2f, kShakeStrength = 1.f, kShakeRandomness = 90.f;
constexpr int kShakeVibrato = 1;
constexpr float kStuntZoomSize = 1.6f, kStuntZoomX = 1.2f;  // world units toward the surfer
constexpr float kEelDelay = 0.2f, kEelSeconds = 0.8f, kWaveHitSeconds = 1.5f, kWaveBackSeconds = 2.f;
// The eel's follow rule in UpdateEel: below y 1.2 it aims one unit above the surfer, from there up
// it aims at 1.1.
constexpr float kEelFollowSeconds = 0.3f, kEelFollowBelow = 1.2f, kEelAbove = 1.f, kEelTopY = 1.1f;
constexpr float kRespawnHighY = 20.f, kRespawnSurfY = 0.f, kRespawnOtherY = 5.f, kRespawnBoardScale = 0.8f;
constexpr float kRespawnSplashY = 3.1f;
constexpr int kStumbleMission = 10;  // the stumble entry of the missions' obstacle list

// Returns 1 when no GameManager exists, so code that multiplies by it then leaves positions
// unmirrored.
int Direction() { return GameManager::instance ? GameManager::instance->playerDirection : 1; }

// With withDeath false a "DeathObstacle" is not an obstacle at all; HandleObstacleContact uses
// that to ignore it while the surfer runs.
bool IsObstacleTag(const std::string& tag, bool withDeath) {
  return tag == "Obstacle" || (withDeath && tag == "DeathObstacle");
}

tl::Camera* GameCamera() {
  GameManager* hub = GameManager::instance;
  tl::GameObject* go = hub ? hub->gamePlayCamera.Get() : nullptr;
  return go ? go->GetComponent<tl::Camera>() : nullptr;
}

}  // namespace

// The keys need not equal the member names: "PlayerAnim" fills PlayerAnimator and "knockDownAnim"
// fills knockDown. Renaming a key breaks the link to data stored under it, renaming a member does
// not.
void PlayerStateMachine::Describe(tl::FieldSet<PlayerStateMachine>& f) {
  f.Ref("characterTransform", &PlayerStateMachine::characterTransform)
      .Ref("characterPos", &PlayerStateMachine::characterPos)
      .Ref("characterSurfPos", &PlayerStateMachine::characterSurfPos)
      .Ref("surfPos", &PlayerStateMachine::surfPos)
      .Ref("boardPos", &PlayerStateMachine::boardPos)
      .Ref("particlesPos", &PlayerStateMachine::particlesPos)
      .Ref("scoreVfx", &PlayerStateMachine::scoreVfx)
      .Field("_thrustValue", &PlayerStateMachine::_thrustValue)
      .Field("_jumpThrust", &PlayerStateMachine::_jumpThrust)
      .Field("_jumpThrustWithBounce", &PlayerStateMachine::_jumpThrustWithBounce)
      .Field("tiltDuration", &PlayerStateMachine::tiltDuration)
      .Field("turnDuration", &PlayerStateMachine::turnDuration)
      .Ref("stuntArrow", &PlayerStateMachine::stuntArrow)
      .Ref("surfTrailsParticle", &PlayerStateMachine::surfTrailsParticle)
      .Ref("surfTrails", &PlayerStateMachine::surfTrails)
      .Ref("sideTrails", &PlayerStateMachine::sideTrails)
      .Refs("wavePatterns", &PlayerStateMachine::wavePatterns)
      .Ref("ShieldGO", &PlayerStateMachine::ShieldGO)
      .Ref("magnetRange", &PlayerStateMachine::magnetRange)
      .Ref("bounds", &PlayerStateMachine::bounds)
      .Ref("flyBoardBounds", &PlayerStateMachine::flyBoardBounds)
      .Ref("landCol", &PlayerStateMachine::landCol)
      .Ref("waterCol", &PlayerStateMachine::waterCol)
      .Ref("groundCol", &PlayerStateMachine::groundCol)
      .Field("landMaskLayer", &PlayerStateMachine::landMaskLayer)
      .Field("CharacterStunt", &PlayerStateMachine::CharacterStunt)
      .Field("f_CharacterStunt", &PlayerStateMachine::f_CharacterStunt)
      .Field("fallDown", &PlayerStateMachine::fallDown)
      .Field("f_fallDown", &PlayerStateMachine::f_fallDown)
      .Ref("MovableWave", &PlayerStateMachine::MovableWave)
      .Ref("ChasingElement", &PlayerStateMachine::ChasingElement)
      .Ref("fallingWave", &PlayerStateMachine::fallingWave)
      .Ref("shockAttackPivot", &PlayerStateMachine::shockAttackPivot)
      .Ref("CharShockSprite", &PlayerStateMachine::CharShockSprite)
      .Ref("surfBtnTransform", &PlayerStateMachine::surfBtnTransform)
      .Ref("surfBtnGlow", &PlayerStateMachine::surfBtnGlow)
      .Ref("joystick", &PlayerStateMachine::joystick)
      .Ref("PlayerAnim", &PlayerStateMachine::PlayerAnimator)
      .Ref("splashAnim", &PlayerStateMachine::splashAnim)
      .Ref("ShieldAnim", &PlayerStateMachine::ShieldAnim)
      .Ref("knockDownAnim", &PlayerStateMachine::knockDown)
      .Ref("sideWaveAnim", &PlayerStateMachine::sideWaveAnim)
      .Ref("chasingAnim", &PlayerStateMachine::chasingAnim)
      .Ref("shockIdleAnim", &PlayerStateMachine::shockIdleAnim)
      .Ref("shockAttackAnim", &PlayerStateMachine::shockAttackAnim)
      .Ref("CharShockAnim", &PlayerStateMachine::CharShockAnim);
}
TL_REGISTER_COMPONENT(PlayerStateMachine);

PlayerStateMachine::PlayerStateMachine() = default;
// Defined in this file, where PlayerStateFactory is a complete type, so that the unique_ptr
// holding it can delete it.
PlayerStateMachine::~PlayerStateMachine() = default;

// ---------------------------------------------------------------------------------------------------
// Creation and lifetime.

void PlayerStateMachine::Awake() {
  GameManager* hub = GameManager::instance;
  if (hub && hub->screensManager) hub->screensManager->HideLoading();

  // The selected character rides this surfer.
  auto* presenter = hub ? dynamic_cast<CharcMakerNAnim*>(hub->selectedCharcMakerNAnim.Get()) : nullptr;
  // An animator already set on the component wins over the character's own. Without a built
  // character the surfer still runs, with a warning, and LandPos and SkatePos fall back to the
  // fixed seats.
  if (presenter && presenter->characterObj()) {
    characterRef = presenter->characterRefPoints();
    if (!PlayerAnimator) PlayerAnimator = presenter->charcAnimator();
    presenter->SetPlayerToInGame(CharacterSeat(), BoardSeat());
  } else {
    tl::Log::Warn("the surfer has no character to ride it (no selected character was built)");
  }
  if (hub) hub->playerStateMachine.Set(this, this);

  // Must run exactly once, because it multiplies positions and drifts by the direction: a second
  // pass with -1 would turn everything back. It also comes before the intro state is entered, so
  // that state finds the mirrored layout.
  MirrorByDirection();
  _states = std::make_unique<PlayerStateFactory>(*this);
  // Creates the states up front, so InitializeState has run for them before any can be entered.
  for (PlayerBaseState* s : std::initializer_list<PlayerBaseState*>{
           &_states->Intro(), &_states->Surf(), &_states->Run(), &_states->Stunt(), &_states->Fall(),
           &_states->Skid(), &_states->FlyBoard(), &_states->InWave()}) {
    s->InitializeState();
  }
  // Intro becomes current before its EnterState runs, so code reacting to the INTRO announcement
  // already reads that state from CurrentPlayerState.
  _currentState = &_states->Intro();
  _currentState->EnterState();
  curves_ = GetComponent<StuntCurves>();
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayOnInGameSounds();
}

void PlayerStateMachine::AttachControl(SurfJoystick* control, tl::Transform* body, tl::GameObject* glow) {
  joystick = control;
  surfBtnTransform = body;
  surfBtnGlow = glow;
  if (body) {
    glm::vec3 s = body->localScale();
    // Taking the absolute value first makes repeated calls harmless, which matters since Start
    // attaches the same control again: a scale of -1 with direction -1 stays -1 instead of
    // flipping to 1.
    body->SetLocalScale({std::abs(s.x) * Direction(), s.y, s.z});
  }
}

void PlayerStateMachine::Start() {
  inWater = true;
  respawnCount = 0;
  response = Response::Release;
  if (tl::Transform* control = surfBtnTransform.Get()) AttachControl(joystick.Get(), control, surfBtnGlow.Get());
  // Without saved character details the agility counts as 0 and the defaults apply. Higher agility
  // adds to the impulse and takes away from the response time, so the surfer both pushes harder
  // and reacts sooner.
  const int agility = GameDataManager::instance ? GameDataManager::instance->char_details.attr.agility : 0;
  _impulseValue = impulse_value = kDefaultImpulse + kImpulsePerAgility * agility;
  responseTime = response_value = kDefaultResponse - kResponsePerAgility * agility;
  if (tl::Transform* wave = MovableWave.Get()) {
    // Sets the height alone; x must be kept, because the intro's tween from EnterState is already
    // in charge of it.
    glm::vec3 p = wave->localPosition();
    wave->SetLocalPosition({p.x, 0.f, p.z});
  }
}

void PlayerStateMachine::OnDestroy() {
  GameManager* hub = GameManager::instance;
  // Clears the hub's reference if it still points here, so a surfer that has registered since is
  // not wiped out.
  if (hub && hub->playerStateMachine.Get() == this) hub->playerStateMachine.Clear();
  // Time scale is global and outlives this component, so a slow motion cut short by the
  // destruction would otherwise carry on in the next scene.
  if (tl::Time::timeScale() != 1.f) tl::Time::SetTimeScale(1.f);
}

// Lays the surfer out for the run's direction by negating x for d = -1: a seat at x = 0.5 moves to
// -0.5, and the board and character seats turn from 90 to 270 degrees about y. Heights and depths
// are left alone.
void PlayerStateMachine::MirrorByDirection() {
  const float d = static_cast<float>(Direction());
  glm::vec3 own = transform()->position();
  transform()->SetPosition({own.x * d, own.y, own.z});
  for (tl::Transform* t : {characterPos.Get(), characterSurfPos.Get(), surfPos.Get(), particlesPos.Get()}) {
    if (!t) continue;
    glm::vec3 p = t->localPosition();
    t->SetLocalPosition({p.x * d, p.y, p.z});
  }
  for (tl::Transform* t : {surfPos.Get(), characterPos.Get()}) {
    if (!t) continue;
    glm::vec3 e = t->localEulerAngles();
    t->SetLocalEulerAngles({e.x, d > 0 ? 90.f : 270.f, e.z});
  }
  if (tl::Transform* p = particlesPos.Get()) {
    glm::vec3 s = p->localScale();
    p->SetLocalScale({s.x * d, s.y, s.z});
  }
  // Spray and foam drift away behind the surfer, whichever way the wave runs.
  auto mirrorDrift = [d](tl::ParticleSystem& system) {
    system.velocityOverLifetime.x.min *= d;
    system.velocityOverLifetime.x.max *= d;
  };
  for (const auto& ref : wavePatterns) {
    tl::ParticleSystem* pattern = ref.Get();
    if (!pattern) continue;
    glm::vec3 w = pattern->transform()->position();
    // The patterns are mirrored by world position, unlike the seats above, which move within their
    // parents.
    pattern->transform()->SetPosition({w.x * d, w.y, w.z});
    mirrorDrift(*pattern);
  }
  for (tl::GameObject* trail : {surfTrailsParticle.Get(), sideTrails.Get()}) {
    if (!trail) continue;
    for (tl::ParticleSystem* system : trail->GetComponentsInChildren<tl::ParticleSystem>(true)) mirrorDrift(*system);
  }
}

// ---------------------------------------------------------------------------------------------------
// Seams.

void PlayerStateMachine::SetPhysics(std::unique_ptr<SurferPhysics> physics) { physics_ = std::move(physics); }

SurferPhysics& PlayerStateMachine::playerRB() {
  // The default physics is built on first use, so a replacement handed to SetPhysics before then
  // is used from the start. SetPhysics destroys the old object, so a returned reference must not
  // be kept across it.
  if (!physics_) {
    physics_ = std::make_unique<RigidbodySurferPhysics>(GetComponent<tl::Rigidbody2D>(), landCol.Get(), landMaskLayer);
  }
  return *physics_;
}

void PlayerStateMachine::SetAnimator(SurferAnim which, SurferAnimator* animator) {
  animatorOverrides_[static_cast<int>(which)] = animator;
}

void PlayerStateMachine::BindSceneAnimator(SurferAnim which, tl::Animator* animator) { AnimatorField(which) = animator; }

// An override set through SetAnimator wins over the scene's animator. Without one the wrapper is
// bound again on each call, so an animator assigned later, as Awake does for the character, is
// picked up without further work.
SurferAnimator& PlayerStateMachine::Anim(SurferAnim which) {
  const int i = static_cast<int>(which);
  if (animatorOverrides_[i]) return *animatorOverrides_[i];
  sceneAnimators_[i].Bind(AnimatorField(which).Get());
  return sceneAnimators_[i];
}

tl::Ref<tl::Animator>& PlayerStateMachine::AnimatorField(SurferAnim which) {
  switch (which) {
    case SurferAnim::Player: return PlayerAnimator;
    case SurferAnim::Splash: return splashAnim;
    case SurferAnim::Shield: return ShieldAnim;
    case SurferAnim::KnockDown: return knockDown;
    case SurferAnim::SideWave: return sideWaveAnim;
    case SurferAnim::Chasing: return chasingAnim;
    case SurferAnim::ShockIdle: return shockIdleAnim;
    case SurferAnim::ShockAttack: return shockAttackAnim;
    case SurferAnim::CharShock: return CharShockAnim;
  }
  // Reached when the value matches no case, such as a number cast to the enum; the player's
  // animator then stands in.
  return PlayerAnimator;
}

SoundEffectHandle PlayerStateMachine::PlaySound(SoundType type, bool loop) {
  // The hook fires before the audio manager is looked up, so listeners hear of the sound even when
  // none can be played. In that case the caller gets an empty handle.
  if (onSound) onSound(type, loop);
  AudioManager* audio = AudioManager::Instance();
  if (!audio) return {};
  return loop ? audio->GetAmbient().RepeatSFX(type) : audio->GetAmbient().PlaySFX(type);
}

float PlayerStateMachine::JoystickVertical() const {
  // An override takes precedence over the input service. With neither present the reading is 0,
  // which Update treats as released.
  if (useJoystickOverride) return joystickOverride;
  tl::Engine* engine = tl::Engine::TryCurrent();
  tl::Input* input = engine ? engine->Service<tl::Input>() : nullptr;
  return input ? input->joystickVertical() : 0.f;
}

// ---------------------------------------------------------------------------------------------------
// Properties.

tl::Transform* PlayerStateMachine::LandPos() const {
  // The run holder depends on the direction: left for a run with positive direction, right
  // otherwise. If the character or its holder is missing, the plain character seat is used.
  CharacterRefTransHolder* ref = characterRef.Get();
  if (!ref) return characterPos.Get();
  tl::Transform* holder = Direction() > 0 ? ref->GetLeftRunHolder() : ref->GetRightRunHolder();
  return holder ? holder : characterPos.Get();
}

tl::Transform* PlayerStateMachine::SkatePos() const {
  CharacterRefTransHolder* ref = characterRef.Get();
  tl::Transform* holder = ref ? ref->GetSkateHolder() : nullptr;
  return holder ? holder : surfPos.Get();
}

tl::Transform* PlayerStateMachine::playerTransform() const { return transform(); }

// The seat is the first child of characterPos if it has one, else characterPos itself, so callers
// get null just when characterPos is unset. BoardSeat follows the same rule for the board.
tl::Transform* PlayerStateMachine::CharacterSeat() const {
  tl::Transform* pos = characterPos.Get();
  return pos && pos->childCount() > 0 ? pos->GetChild(0) : pos;
}

tl::Transform* PlayerStateMachine::BoardSeat() const {
  tl::Transform* board = boardPos.Get();
  return board && board->childCount() > 0 ? board->GetChild(0) : board;
}

StuntCurves* PlayerStateMachine::Curves() const {
  // Looks the curves up again while the cached reference is empty, so this also works before Awake
  // has filled it.
  if (!curves_) curves_ = GetComponent<StuntCurves>();
  return curves_.Get();
}

// Makes the stunt both the current one and its own category, then copies what its table row holds.
// Row entries are optional: a missing score, animator number or category leaves the previous
// stunt's value in place, so callers should not expect a reset.
void PlayerStateMachine::SetCustomStunt(Stunt stunt) {
  _customStunt = stunt;
  _stuntCatergory = stunt;
  StuntRow row = StuntTableRow(stunt);
  if (row.score) stuntScore = *row.score;
  if (row.animatorInt) customStuntInt = *row.animatorInt;
  if (row.category) stuntCatergoryInt = *row.category;
}

void PlayerStateMachine::SetStuntCatergory(Stunt stunt) {
  _stuntCatergory = stunt;
  StuntRow row = StuntTableRow(stunt);
  const int v = static_cast<int>(stunt);
  // The category number follows for stunts 1 to 11 alone; for others, _stuntCatergory changes
  // while stuntCatergoryInt keeps its old value. Score and animator number are not touched here,
  // unlike in SetCustomStunt.
  if (v >= 1 && v <= 11 && row.category) stuntCatergoryInt = *row.category;
}

PlayerBaseState* PlayerStateMachine::CachedStateOnFall() const {
  if (!_states) return nullptr;
  // Resuming into the fall would drop the surfer straight back, so surf replaces it. The result
  // can still be null if nothing was cached, which callers have to handle.
  if (cachedStateForRespawn == &_states->Fall()) return &_states->Surf();
  return cachedStateForRespawn;
}

void PlayerStateMachine::SetCachedStateOnFall(PlayerBaseState* state) {
  if (!_states) return;
  // A stunt, the fall and the wave trick cannot be picked up halfway after a continue, so they are
  // stored as surf, and so is null. Falling from the run state caches run; falling from a stunt
  // caches surf.
  const bool resumable = state && state != &_states->Stunt() && state != &_states->Fall() &&
                         state != &_states->InWave();
  cachedStateForRespawn = resumable ? state : &_states->Surf();
}

PlayerState PlayerStateMachine::CurrentPlayerState() const {
  return _currentState ? _currentState->Kind() : PlayerState::INTRO;
}

// ---------------------------------------------------------------------------------------------------
// Each frame and each physics step.

void PlayerStateMachine::Update() {
  // The two flags turn a continuous reading into edges: readings of 0.4, 0.7 and 0 give one Tap,
  // nothing, then one Release. The edge is handled before UpdateState, so the state sees the new
  // response in the same frame.
  if (!_currentState) return;
  const float v = JoystickVertical();
  if (v > 0.f && !isTap) {
    Tap();
    isTap = true;
    isRelease = false;
  } else if (v <= 0.f && !isRelease) {
    Release();
    isTap = false;
    isRelease = true;
  }
  _currentState->UpdateState(response);
  // The helpers from here on test _currentState afresh, because UpdateState may just have switched
  // it.
  UpdateStuntCoolDown();
  UpdateInWaveZone();
  UpdateEel();
}

void PlayerStateMachine::FixedUpdate() {
  if (!_currentState) return;
  // The physics wrapper prepares for the step before the state reads or changes the body.
  playerRB().BeforeStep();
  _currentState->FixedUpdateState(response);
}

void PlayerStateMachine::Tap() {
  // Stored before the state is told, so anything that reads response during ResponseState finds
  // the new value. Release keeps the same order.
  response = Response::Tap;
  if (_currentState) _currentState->ResponseState(Response::Tap);
  FadeControl(true);
}

void PlayerStateMachine::Release() {
  response = Response::Release;
  if (_currentState) _currentState->ResponseState(Response::Release);
  FadeControl(false);
}

void PlayerStateMachine::FadeControl(bool held) {
  // Turned on each edge rather than every frame: the same motion, without a new tween per frame.
  const float d = static_cast<float>(Direction());
  if (tl::Transform* body = surfBtnTransform.Get()) {
    // Ends the tween of the previous edge; quick tapping would otherwise leave two tweens turning
    // the control to different angles. The glow gets the same treatment below.
    tl::Tweens::Kill(body);
    tl::DOLocalRotate(body, {0.f, 0.f, held ? kControlTiltDegrees * d : 0.f},
                      held ? kControlTiltSeconds : kControlBackSeconds)
        .SetTarget(body)
        .SetLink(LifeToken());
  }
  tl::GameObject* glowObject = surfBtnGlow.Get();
  auto* glow = glowObject ? glowObject->GetComponent<tl::Graphic>() : nullptr;
  if (!glow) return;
  tl::Tweens::Kill(glow);
  tl::Ref<tl::Graphic> target(glow);
  tl::Tweens::To([target] { return target ? target->color.a : 0.f; },
                 [target](float a) {
                   if (target) target->color.a = a;
                 },
                 held ? 1.f : 0.f, kGlowFadeSeconds)
      .SetTarget(glow)
      .SetLink(LifeToken());
}

// Counts down while a collected stunt waits to be used. Outside the zone, running out loses the
// stunt. Inside the zone it is kept, and reaching kZoneWarning raises the zone event once, with
// isTimerOver blocking repeats until ResetStuntAfterDelay clears it.
void PlayerStateMachine::UpdateStuntCoolDown() {
  if (!isAirStuntCollected && !isInWaveStuntCollected) return;
  stuntTimeCoolDown -= tl::Time::deltaTime();
  if (stuntTimeCoolDown <= 0.f && !isInWaveZone) {
    // Clears both collected flags, so the check at the top ends the countdown and this branch does
    // not run again on the next frame.
    ResetStuntValues();
    if (GameManager::instance && GameManager::instance->isOnBoarding) {
      GameManager::instance->onBoardingStatus = OnBoardStatus::InWaveFailed;
    }
  } else if (stuntTimeCoolDown <= kZoneWarning && isInWaveZone && !isTimerOver) {
    GameManager::InWaveZoneEvent.Raise(true);
    isTimerOver = true;
  }
}

void PlayerStateMachine::UpdateInWaveZone() {
  if (isInWaveZone) {
    zoneTimer += tl::Time::deltaTime();
    if (zoneTimer >= kZoneTime) {
      // Stops the timer while insideInWaveZone_ stays true until the trigger is left.
      // TryInWaveEntry relies on that second flag to know that the surfer is still there.
      isInWaveZone = false;
      zoneTimer = 0.f;
      inWaveEntryPending_ = true;
    }
  }
  if (inWaveEntryPending_) TryInWaveEntry();
}

void PlayerStateMachine::TryInWaveEntry() {
  // The trick needs a booked wave stunt, the surfer still in the zone, and the surf state; from the
  // fall it never starts, and from another state it waits until the surfer is surfing again.
  const bool fallen = _currentState == &_states->Fall();
  if (fallen || !isInWaveStuntCollected || !insideInWaveZone_) {
    inWaveEntryPending_ = false;
    return;
  }
  // The pending flag stays set on this return, so the next frame tries again. That is how an entry
  // asked for during a stunt or a run waits for the surf state.
  if (_currentState != &_states->Surf() || inWaveEntryScheduled_) return;
  inWaveEntryPending_ = false;
  // Blocks a second entry routine while the first one is waiting.
  inWaveEntryScheduled_ = true;
  // The tube ride is announced now, kInWaveEntryDelay seconds before the state is entered.
  if (static_cast<Stunt>(stundID) == Stunt::TUBERIDE) GameManager::OnStuntCollectEvent.Raise(Stunt::TUBERIDE);
  StartRoutine(InWaveEntryAfterDelay());
}

tl::Routine PlayerStateMachine::InWaveEntryAfterDelay() {
  co_await tl::WaitForSeconds{kInWaveEntryDelay};
  // Cleared ahead of the checks, so that an entry given up below does not block later ones.
  inWaveEntryScheduled_ = false;
  // Conditions are tested again because the wait leaves time to fall, or for the stunt countdown
  // to take the stunt away.
  if (_currentState == &_states->Fall() || !isInWaveStuntCollected) co_return;
  ForceSwitch(_states->InWave());
}

// Moves the chasing eel and ends the danger after a hit. Without a hit it can slide back to its
// rest place; after one it follows the surfer's height until obsCooldownTime has passed, then eel
// and wave go back and the hits are forgotten. The eel is not moved from here during a fall.
void PlayerStateMachine::UpdateEel() {
  tl::Transform* eel = ChasingElement.Get();
  const bool falling = _states && _currentState == &_states->Fall();
  const float dt = tl::Time::deltaTime();
  if (eel && chaseElmtRetreiving && !falling) {
    glm::vec3 p = eel->localPosition();
    glm::vec2 to(kEelRestX, kEelRestY);
    glm::vec2 now(p.x, p.y);
    glm::vec2 gap = to - now;
    const float step = kEelRetreatSpeed * dt;
    const float length = glm::length(gap);
    // A constant-speed step that cannot overshoot: with a gap of (3, 4) and a step of 1 the eel
    // moves by (0.6, 0.8), and once the gap is no longer than the step it lands exactly on the
    // target. The test for zero length avoids a division by zero.
    now = length <= step || length == 0.f ? to : now + gap / length * step;
    eel->SetLocalPosition({now.x, now.y, 0.f});
  }
  if (ObstacleHitCount < 1) return;
  chaseElmtRetreiving = false;
  // Runs on from the first hit; HandleObstacleContact does not restart it on a second one. It also
  // counts during a fall, though the reset below waits until the fall is over.
  timeInterval += dt;
  if (eel && !falling) {
    glm::vec3 w = eel->position();
    // With the surfer at y 0, an eel at 0.5 heads for 1, while one at 1.3 is drawn down to 1.1.
    // SmoothDamp keeps its speed in refVelocity between frames.
    const float target = w.y < kEelFollowBelow ? transform()->position().y + kEelAbove : kEelTopY;
    const float y = SmoothDamp::Value(w.y, target, refVelocity, kEelFollowSeconds, dt);
    eel->SetPosition({w.x, y, 0.f});
  }
  if (timeInterval >= obsCooldownTime && !falling) {
    chaseElmtRetreiving = true;
    // The wave returns by a timed tween, while the eel is walked back by the retreat branch above
    // from the next frame on.
    TweenLocalX(MovableWave.Get(), Direction() * kWaveRestX, kWaveBackSeconds);
    ObstacleHitCount = 0;
    timeInterval = 0.f;
  }
}

// ---------------------------------------------------------------------------------------------------
// Contacts.

void PlayerStateMachine::OnCollisionEnter2D(const tl::Collision2D& collision) {
  if (_currentState) _currentState->CollisionEnterState(collision);
}

void PlayerStateMachine::OnTriggerEnter2D(tl::Collider2D* other) {
  // The state reacts first, and the zone flags follow for whichever state is current afterwards.
  if (_currentState) _currentState->TriggerEnterState(other);
  if (other && other->CompareTag("InWaveZone")) {
    isInWaveZone = true;
    insideInWaveZone_ = true;
  }
}

void PlayerStateMachine::OnTriggerExit2D(tl::Collider2D* other) {
  if (other && other->CompareTag("InWaveZone")) {
    // Leaving early throws the collected time away, so the stay that counts towards kZoneTime must
    // be unbroken. Clearing insideInWaveZone_ also makes TryInWaveEntry drop a pending entry.
    isInWaveZone = false;
    zoneTimer = 0.f;
    insideInWaveZone_ = false;
  }
}

// One object can report several contacts in a single physics step, for instance through more than
// one collider; counting them separately would turn one bump into two hits and a fall. Comparing
// the step time exactly is enough, since the value does not change within a step. The stored
// pointers are compared, not followed.
bool PlayerStateMachine::FirstContactThisStep(const tl::GameObject* other) {
  const float step = tl::Time::fixedTime();
  if (step != contactStep_) {
    contactStep_ = step;
    contactsThisStep_.clear();
  }
  if (std::find(contactsThisStep_.begin(), contactsThisStep_.end(), other) != contactsThisStep_.end()) return false;
  contactsThisStep_.push_back(other);
  return true;
}

// Decides what touching an obstacle does. The checks go from harmless to harmful: irrelevant tags,
// repeats within the step, the collision switch, invincibility and the shield all return before
// any damage. After that a run falls at once, the sea floor makes a surfer fall, and the remaining
// hits count, with a fall on a death obstacle or the second hit.
void PlayerStateMachine::HandleObstacleContact(const tl::Collision2D& collision, ContactForm form) {
  tl::GameObject* other = collision.gameObject;
  if (!other) return;
  const std::string& tag = other->tag();
  const bool surface = form == ContactForm::Surf && tag == "Surface";
  const bool obstacle = IsObstacleTag(tag, form != ContactForm::Run);
  if (!obstacle && !surface) return;
  // Asked after the tag filter, so contacts with unrelated objects are not recorded.
  if (!FirstContactThisStep(other)) return;
  GameManager* hub = GameManager::instance;
  if (hub && hub->hasCollision) return;  // the endless-life switch: obstacles pass harmlessly
  tl::Collider2D* otherCollider = collision.otherCollider;
  // The surface's own collider stays solid: it is the sea floor, not something to pass through.
  auto passThrough = [&] {
    if (otherCollider && !surface) otherCollider->SetIsTrigger(true);
  };
  // Tested before the shield, so a hit during the invincible seconds after a continue does not use
  // the shield up.
  if (hasInVincibility) {
    passThrough();
    return;
  }
  if (hub && hub->hasShield) {
    passThrough();
    // One hit spends the shield. The obstacle became a trigger just above, so it does not block
    // the surfer or cause another collision on the next step.
    hub->hasShield = false;
    SetShieldStatus(false);
    RunHooks::Hud().SetShieldDisable();
    return;
  }
  // Uses the last reported contact point, or the surfer's own position when the contact list is
  // empty.
  const glm::vec2 hitPoint = collision.contacts.empty() ? glm::vec2(transform()->position()) : collision.contacts.back().point;
  if (form == ContactForm::Run) {
    RunHooks::Particles().ObstacleHit(transform(), {hitPoint.x, hitPoint.y, 0.f});
    Anim(SurferAnim::KnockDown).SetTrigger("KnockDown");
    // Must come before the switch, because it reads the state being left. Running is resumable, so
    // a continue leads back to it. Unlike FallFromContact, this path leaves the land and water
    // colliders on and adds no hit.
    SetCachedStateOnFall(_currentState);
    _currentState->ExitState();
    FallState& fall = _states->Fall();
    fall.EnterState();
    _currentState = &fall;
    return;
  }
  if (surface) {
    Show(shockIdleObject(), false);
    FallFromContact();
    return;
  }
  // A counting hit.
  if (form == ContactForm::Surf) PlayerAnim().SetTrigger("Stumble");
  // Stays -1 when no parent names a group; the text is then left unchanged.
  int group = -1;
  if (auto* depth = other->GetComponentInParent<CheckDirectionForZDepth>()) group = static_cast<int>(depth->obstacle);
  if (group >= 0) {
    GameOverTexts::ChooseGameOverText(group);
  } else {
    tl::Log::Warn("obstacle \"", other->name(), "\" names no game-over line; the default one stays");
  }
  if (form == ContactForm::Surf && otherCollider) otherCollider->SetIsTrigger(true);
  RunHooks::Particles().ObstacleHit(transform(), {hitPoint.x, hitPoint.y, 0.f});
  Anim(SurferAnim::KnockDown).SetTrigger("KnockDown");
  PlaySound(SoundType::ObstacleHitPlayer);
  ShakeCamera();
  const bool death = tag == "DeathObstacle";
  if (form == ContactForm::Surf) {
    // Counted before the death test, so a fatal stumble still adds to the mission.
    RunHooks::Missions().CheckAndTrack_Common_MissionData(MissionsType::Obstacles, kStumbleMission,
                                                             SubMissionType::None, 0);
    if (death) {
      // A death obstacle in this form falls without raising the count. HideCharacterOnFall plays
      // the eel's attack at a count of exactly 2, so a death on the first hit goes without it.
      FallFromContact();
      return;
    }
    ++ObstacleHitCount;
    if (ObstacleHitCount >= 2) {
      // The pivot is turned before the fall begins, because the attack played from it is started
      // by HideCharacterOnFall and needs the direction to the surfer.
      AimEelAttack();
      FallFromContact();
    } else {
      PlaySound(SoundType::Electric_eel_loop);
      BringEelClose(false);
    }
    return;
  }
  // In the remaining form the count rises for death obstacles too: one struck first gives a count
  // of 1 and a fall, without the eel's attack.
  ++ObstacleHitCount;
  BringEelClose(true);
  if (ObstacleHitCount >= 2 || death) FallFromContact();
}

// The eel waits 0.2 s and then needs 0.8 s, so it is close one second after the hit; the wave
// moves over 1.5 s. The flag chooses whether the wave's target x is read in world space or
// relative to its parent, which gives different places when the parent is not at the origin.
void PlayerStateMachine::BringEelClose(bool waveInWorldSpace) {
  const float d = static_cast<float>(Direction());
  TweenLocalX(ChasingElement.Get(), kEelCloseX, kEelSeconds, kEelDelay);
  tl::Transform* wave = MovableWave.Get();
  if (!wave) return;
  if (waveInWorldSpace) {
    tl::Ref<tl::Transform> w(wave);
    tl::Tweens::To([w] { return w ? w->position().x : 0.f; },
                   [w](float x) {
                     if (!w) return;
                     glm::vec3 p = w->position();
                     w->SetPosition({x, p.y, p.z});
                   },
                   d * kWaveHitX, kWaveHitSeconds)
        .SetLink(LifeToken());
  } else {
    TweenLocalX(wave, d * kWaveHitX, kWaveHitSeconds);
  }
}

// Turns the pivot towards the surfer. acos gives an angle without a sign, so the sign comes from
// whether the surfer is above or below. With the pivot at the origin facing right and direction 1,
// a surfer at (2, 2) gives 45 degrees and one at (2, -2) gives -45.
void PlayerStateMachine::AimEelAttack() {
  tl::Transform* pivot = shockAttackPivot.Get();
  if (!pivot) return;
  const float d = static_cast<float>(Direction());
  glm::vec3 right3 = pivot->TransformDirection({1.f, 0.f, 0.f}) * d;
  glm::vec2 r(right3.x, right3.y);
  glm::vec2 u = glm::vec2(transform()->position()) - glm::vec2(pivot->position());
  float angle = 0.f;
  // Skips vectors too short to normalize, which leaves the angle at 0.
  if (glm::length(r) > 1e-5f && glm::length(u) > 1e-5f) {
    // Rounding can push the dot product slightly past 1, where acos returns NaN; the clamp
    // prevents that.
    const float c = std::clamp(glm::dot(glm::normalize(r), glm::normalize(u)), -1.f, 1.f);
    angle = glm::degrees(std::acos(c));
    if (transform()->position().y < pivot->position().y) angle = -angle;
  }
  glm::vec3 e = pivot->localEulerAngles();
  // The angle was measured from where the pivot points now, so it is added to the present rotation
  // and does not replace it.
  pivot->SetLocalEulerAngles({e.x, e.y, e.z + angle * d});
}

void PlayerStateMachine::FallFromContact() {
  // Switches off the ground and the water so the surfer can sink through them.
  // ResetCharacterOnRespawn turns both on again.
  if (tl::BoxCollider2D* land = landCol.Get()) land->gameObject()->SetActive(false);
  if (tl::Collider2D* water = waterCol.Get()) water->gameObject()->SetActive(false);
  SetCachedStateOnFall(_currentState);
  _currentState->ExitState();
  FallState& fall = _states->Fall();
  fall.EnterState();
  // Assigned after EnterState, so while the fall is being entered CurrentPlayerState still reports
  // the old state. ForceSwitch uses the opposite order.
  _currentState = &fall;
}

// ---------------------------------------------------------------------------------------------------
// Stunt bookkeeping.

void PlayerStateMachine::OnStuntCollected(int stuntId) {
  // SetCustomStunt has to come before the test below, since it fills stuntCatergoryInt. Category 1
  // books a wave stunt and 0 an air stunt; any other value books nothing. The flags set here are
  // what start UpdateStuntCoolDown counting.
  stundID = stuntId;
  SetCustomStunt(static_cast<Stunt>(stuntId));
  savedStunt = static_cast<Stunt>(stuntId);
  if (stuntCatergoryInt == 1) {
    GameManager::InWaveZoneEvent.Raise(true);
    isInWaveStuntCollected = true;
  } else if (stuntCatergoryInt == 0) {
    GameManager::AirStuntEvent.Raise(true);
    isAirStuntCollected = true;
  }
}

void PlayerStateMachine::SetAnimInteger() { PlayerAnim().SetInteger("Stunt", customStuntInt); }

// The flags drop at once, which stops the countdown and any wave entry still waiting. The stunt
// itself and the timer are restored kStuntResetDelay seconds later, so code that is still
// finishing the trick can read its values.
void PlayerStateMachine::ResetStuntValues() {
  isAirStuntCollected = false;
  isInWaveStuntCollected = false;
  StartRoutine(ResetStuntAfterDelay());
  GameManager::InWaveZoneEvent.Raise(false);
  GameManager::AirStuntEvent.Raise(false);
}

tl::Routine PlayerStateMachine::ResetStuntAfterDelay() {
  co_await tl::WaitForSeconds{kStuntResetDelay};
  // Refills the window for the next pickup; UpdateStuntCoolDown just subtracts from this value and
  // does not refill it.
  stuntTimeCoolDown = kStuntWindow;
  SetCustomStunt(Stunt::NONE);
  isTimerOver = false;
  RunHooks::StuntSelection().OnStuntCompleted();
}

// ---------------------------------------------------------------------------------------------------
// Ground, board, voice lines, camera.

bool PlayerStateMachine::IsGrounded() { return !playerRB().CastGround().empty(); }

// Translates the tag of the ground below into a surface. A tag other than "Skid" or "Land" gives
// None even though IsGrounded is true for it, so None does not mean airborne.
Surface PlayerStateMachine::hitSurface() {
  const std::string tag = playerRB().CastGround();
  if (tag == "Skid") return Surface::Skate;
  if (tag == "Land") return Surface::Land;
  return Surface::None;
}

// Moves the board under the given seat and eases it to that seat's origin; meant to be called
// repeatedly, as one call covers a single frame's share of the way.
void PlayerStateMachine::SetBoardPos(tl::Transform* parent) {
  tl::Transform* board = boardPos.Get();
  if (!board || !parent) return;
  if (board->parent() != parent) board->SetParent(parent, false);
  const float dt = tl::Time::deltaTime();
  glm::vec3 p = board->localPosition();
  const float step = 150.f * dt;
  const float length = glm::length(p);
  // At 60 frames a second the step is 150 / 60 = 2.5 units, so a board 4 units away needs two
  // frames. The zero test avoids dividing by a length of 0.
  board->SetLocalPosition(length <= step || length == 0.f ? glm::vec3(0.f) : p - p / length * step);
  // The blend factor is clamped because 100 × dt exceeds 1 in frames longer than 0.01 s; at 60
  // frames a second the rotation is reached in one go.
  board->SetLocalRotation(glm::slerp(board->localRotation(), glm::quat(1.f, 0.f, 0.f, 0.f), std::clamp(100.f * dt, 0.f, 1.f)));
}

// Plays the lines in turn, with separate counters for the two lists. The counter moves before the
// sound plays, so three lines starting from round 0 come as entries 1, 2, 0. Without saved
// character details the female list is used.
void PlayerStateMachine::PlayNextVoiceLine(const std::vector<int>& male, int& round, const std::vector<int>& female,
                                           int& femaleRound) {
  const bool isMale = GameDataManager::instance && GameDataManager::instance->char_details.gender == 1;
  const std::vector<int>& lines = isMale ? male : female;
  int& index = isMale ? round : femaleRound;
  // Also protects the modulo below from a list size of 0.
  if (lines.empty()) return;
  index = (index + 1) % static_cast<int>(lines.size());
  PlaySound(static_cast<SoundType>(lines[index]));
}

// Takes height from the surfer and depth from the surf state's constant; x is left as it is, so
// the trails keep their horizontal place.
void PlayerStateMachine::FollowTrails() {
  const float y = transform()->position().y + SurfState::kTrailLift;
  for (tl::GameObject* trail : {surfTrails.Get(), sideTrails.Get()}) {
    if (!trail) continue;
    glm::vec3 p = trail->transform()->position();
    trail->transform()->SetPosition({p.x, y, SurfState::kTrailZ});
  }
}

void PlayerStateMachine::Show(const tl::Ref<tl::GameObject>& object, bool show) {
  if (tl::GameObject* go = object.Get()) go->SetActive(show);
}

// Shakes the local position, and ties the tween to the camera's lifetime, since the camera may be
// gone before or after the surfer.
void PlayerStateMachine::ShakeCamera() {
  tl::Camera* cam = GameCamera();
  if (!cam) return;
  tl::Transform* t = cam->transform();
  tl::Ref<tl::Transform> ref(t);
  tl::Tweens::Shake([ref] { return ref ? ref->localPosition() : glm::vec3(0.f); },
                    [ref](const glm::vec3& p) {
                      if (ref) ref->SetLocalPosition(p);
                    },
                    kShakeSeconds, glm::vec3(kShakeStrength), [] { return tl::Random::value(); }, kShakeVibrato,
                    kShakeRandomness, true)
      .SetLink(cam->LifeToken());
}

// Both targets are worked out from the pose IntroState::ExitState saved, not from the current one,
// so zooming in twice does not go deeper and zooming out returns to the start even from a
// half-finished zoom. A saved size of 5 gives 3.4 while zoomed in.
void PlayerStateMachine::StuntZoom(bool in, float sizeSeconds, float xSeconds) {
  tl::Camera* cam = GameCamera();
  if (!cam) return;
  tl::Ref<tl::Camera> c(cam);
  tl::Tweens::To([c] { return c ? c->orthographicSize : 0.f; },
                 [c](float s) {
                   if (c) c->orthographicSize = s;
                 },
                 in ? camDefOrthoSize - kStuntZoomSize : camDefOrthoSize, sizeSeconds)
      .SetLink(cam->LifeToken());
  tl::Ref<tl::Transform> t(cam->transform());
  tl::Tweens::To([t] { return t ? t->position().x : 0.f; },
                 [t](float x) {
                   if (!t) return;
                   glm::vec3 p = t->position();
                   t->SetPosition({x, p.y, p.z});
                 },
                 in ? camDefX - kStuntZoomX : camDefX, xSeconds)
      .SetLink(cam->LifeToken());
}

// Reads the position afresh on every step and replaces x alone. Others can therefore change y and
// z during the tween, as UpdateEel does with the eel's height while BringEelClose pulls it in.
void PlayerStateMachine::TweenLocalX(tl::Transform* t, float x, float seconds, float delay) {
  if (!t) return;
  tl::Ref<tl::Transform> ref(t);
  tl::Tweens::To([ref] { return ref ? ref->localPosition().x : 0.f; },
                 [ref](float v) {
                   if (!ref) return;
                   glm::vec3 p = ref->localPosition();
                   ref->SetLocalPosition({v, p.y, p.z});
                 },
                 x, seconds)
      .SetDelay(delay)
      .SetLink(LifeToken());
}

// Gives an empty reference when no animator is set, which Show accepts and ignores.
tl::Ref<tl::GameObject> PlayerStateMachine::shockIdleObject() {
  tl::Animator* a = shockIdleAnim.Get();
  return tl::Ref<tl::GameObject>(a ? a->gameObject() : nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Forced switches, power-ups, the fall and the continue.

void PlayerStateMachine::ForceSwitch(PlayerBaseState& next) {
  // The flag is up during ExitState alone, so a state being left can tell that it was forced out.
  // The next state becomes current before its EnterState runs, whereas SwitchState sets it
  // afterwards.
  forcedSwitch_ = true;
  if (_currentState) _currentState->ExitState();
  forcedSwitch_ = false;
  _currentState = &next;
  next.EnterState();
}

void PlayerStateMachine::FallStateSwitch() {
  // A second request during a fall is dropped, which keeps the fall from being entered twice. This
  // method caches no state to resume.
  if (!_states || _currentState == &_states->Fall()) return;
  ForceSwitch(_states->Fall());
}

// Returns whether the surfer is on the fly board afterwards: a repeat request while riding answers
// true without entering the state again, while a fall or the intro refuses it.
bool PlayerStateMachine::FlyBoardStateSwitch() {
  if (!_states) return false;
  if (_currentState == &_states->Fall() || _currentState == &_states->Intro()) return false;
  if (_currentState == &_states->FlyBoard()) return true;
  ForceSwitch(_states->FlyBoard());
  return true;
}

void PlayerStateMachine::ToggleOnPowerUpCollected(PowerUpType type, bool on) {
  // Handles the magnet alone; other power-ups pass through without effect here. The range object
  // and the hub's flag change together.
  if (type != PowerUpType::MAGNET) return;
  Show(magnetRange, on);
  if (GameManager::instance) GameManager::instance->hasMagnet = on;
}

void PlayerStateMachine::SetShieldStatus(bool on) {
  Anim(SurferAnim::Shield).SetBool("Status", on);
  Show(ShieldGO, on);
}

void PlayerStateMachine::HideCharacterOnFall() {
  // Exactly two counted hits mean the eel caught the surfer. A fall with another count gets just
  // the splash and the hiding.
  if (ObstacleHitCount == 2) {
    Anim(SurferAnim::Chasing).SetTrigger("Attack");
    Anim(SurferAnim::ShockAttack).SetTrigger("Attack");
    Show(shockIdleObject(), false);
    if (tl::Transform* shock = CharShockSprite.Get()) {
      glm::vec3 p = transform()->position();
      shock->gameObject()->SetActive(true);
      // Two units nearer than the surfer, as smaller z lies in front, so the shock is drawn over
      // the character.
      shock->SetPosition({p.x, p.y, p.z - 2.f});
    }
    Anim(SurferAnim::CharShock).SetTrigger("Shock");
    PlaySound(SoundType::Electric_eel_hit);
  }
  PlaySound(SoundType::WaterSplash);
  if (tl::Transform* c = characterPos.Get()) c->gameObject()->SetActive(false);
  if (tl::Transform* b = boardPos.Get()) b->gameObject()->SetActive(false);
}

void PlayerStateMachine::SurfStateSwitchOnRespawn() {
  const bool surfing = _states && CachedStateOnFall() == &_states->Surf();
  glm::vec3 p = transform()->position();
  // Height depends on the state to resume: 0 for surfing, 5 for the others, which leaves room to
  // drop onto the ground.
  playerRB().SetPosition({p.x, surfing ? kRespawnSurfY : kRespawnOtherY});
  if (tl::Transform* c = characterPos.Get()) c->gameObject()->SetActive(true);
  if (tl::Transform* b = boardPos.Get()) b->gameObject()->SetActive(true);
  Anim(SurferAnim::Chasing).SetTrigger("Reset");
  PlayerAnim().SetTrigger("Respawn");
}

// Puts the surfer back into play after a continue. Colliders, position, character and board are
// restored and the motion is cleared before the resumed state is entered, so its EnterState starts
// from a body at rest.
void PlayerStateMachine::ResetCharacterOnRespawn() {
  if (!_states) return;
  ++respawnCount;
  if (tl::BoxCollider2D* land = landCol.Get()) land->gameObject()->SetActive(true);
  if (tl::Collider2D* water = waterCol.Get()) water->gameObject()->SetActive(true);
  glm::vec3 p = transform()->position();
  // Starts from y = 20; x is kept.
  playerRB().SetPosition({p.x, kRespawnHighY});
  if (tl::Transform* c = characterPos.Get()) c->gameObject()->SetActive(true);
  if (tl::Transform* b = boardPos.Get()) {
    b->gameObject()->SetActive(true);
    b->SetLocalScale(glm::vec3(kRespawnBoardScale));
    GameManager* hub = GameManager::instance;
    auto* presenter = hub ? dynamic_cast<CharcMakerNAnim*>(hub->selectedCharcMakerNAnim.Get()) : nullptr;
    if (presenter && presenter->characterObj()) {
      // Seats the character and the board again, because SetBoardPos may have moved the board
      // under another parent.
      presenter->SetPlayerToInGame(CharacterSeat(), BoardSeat());
    }
  }
  // Without this the speed and spin gathered in the fall would carry over into the resumed state.
  playerRB().SetVelocity({0.f, 0.f});
  playerRB().SetAngularVelocity(0.f);
  if (tl::Transform* b = boardPos.Get()) b->SetPosition({0.f, 0.f, 0.f});
  // The fall state's exit is not run: the continue takes the surfer straight back.
  PlayerBaseState* resume = CachedStateOnFall();
  // CachedStateOnFall returns null if no fall cached a state, and surf is then the default.
  _currentState = resume ? resume : &_states->Surf();
  _currentState->EnterState();
  // Protects the surfer from obstacles met straight after the continue; the routine on the next
  // line takes it away again.
  hasInVincibility = true;
  StartRoutine(InvincibilityTimer());
  Show(surfTrails, true);
  RunHooks::Particles().RunDust(false);
  RunHooks::Particles().SkateSpark(false);
  if (tl::Animator* splash = splashAnim.Get()) {
    glm::vec3 s = splash->transform()->position();
    splash->transform()->SetPosition({s.x, kRespawnSplashY, 0.f});
  }
  Show(shockIdleObject(), true);
}

tl::Routine PlayerStateMachine::InvincibilityTimer() {
  co_await tl::WaitForSeconds{kInvincibleSeconds};
  hasInVincibility = false;
}

// ---------------------------------------------------------------------------------------------------

void PlayerBaseState::SwitchState(PlayerBaseState& next) {
  // The context is updated last, so this state is still current while the next one is being
  // entered. For that reason an EnterState must not switch by itself: the assignment here would
  // put `next` back over its choice. ExitState likewise runs before anything of the next state
  // does.
  ExitState();
  next.EnterState();
  _ctx.SetCurrentState(&next);
}

bool PlayerBaseState::SwitchOnGround() {
  // One cast answers both questions, so the two checks cannot see different ground. After a true
  // result the caller should stop, as its state has already been left.
  const Surface ground = _ctx.hitSurface();
  if (ground == Surface::Land) {
    SwitchState(_factory.Run());
    return true;
  }
  if (ground == Surface::Skate) {
    SwitchState(_factory.Skid());
    return true;
  }
  return false;
}
