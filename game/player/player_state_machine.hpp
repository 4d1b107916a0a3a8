#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "game/audio/sound_effect.hpp"
#include "game/audio/sound_type.hpp"
#include "game/common/player_state.hpp"
#include "game/common/stunt.hpp"
#include "game/frame/hub_interfaces.hpp"
#include "game/player/player_types.hpp"
#include "game/player/surfer_animator.hpp"
#include "game/player/surfer_physics.hpp"

namespace tl {
class Animator;
class BoxCollider2D;
class ParticleSystem;
class Collider2D;
class GameObject;
class Rigidbody2D;
class Transform;
template <class T>
class FieldSet;
}  // namespace tl

class PlayerBaseState;
class PlayerStateFactory;
class StuntCurves;
class SurfJoystick;
class CharacterRefTransHolder;
using SoundType = Quillmere::AudioPooling::SoundType;

/// The animators the surfer's states drive, each reachable through `Anim`.
enum class SurferAnim : int { Player, Splash, Shield, KnockDown, SideWave, Chasing, ShockIdle, ShockAttack, CharShock };
inline constexpr int kSurferAnimCount = 9;

/// The surfer: the context of a flat state machine whose states (intro, surf, stunt, run, skid, fall,
/// fly board) are made once by the factory and switched by the states themselves. It reads the
/// on-screen control, hands it to the current state each frame and physics step, routes contacts,
/// keeps the stunt bookkeeping, drives the chasing eel and its two-hit rule, and offers the falls and
/// the continue. Everything that depends on the side of the wave is multiplied by
/// GameManager::playerDirection.
class PlayerStateMachine : public tl::Component, public ISurfer {
 public:
  // Tunables.
  static constexpr float kDefaultImpulse = 0.45f;          // N·s per surf step at agility 0
  static constexpr float kImpulsePerAgility = 0.0025f;     // N·s per point of agility
  static constexpr float kDefaultResponse = 0.25f;         // s, velocity damping at agility 0
  static constexpr float kResponsePerAgility = 0.0007f;    // s less per point of agility
  static constexpr float kStuntWindow = 10.f;              // s to perform a booked stunt
  static constexpr float kZoneWarning = 1.5f;              // s left of the window when the zone warns
  static constexpr float kZoneTime = 1.5f;                 // s in an in-wave zone before the trick
  static constexpr float kInWaveEntryDelay = 0.2f;         // s after the zone time
  static constexpr float kStuntResetDelay = 1.f;           // s before the selector is free again
  static constexpr float kInvincibleSeconds = 6.f;         // s after a continue
  static constexpr float kObstacleCoolDown = 5.f;          // s of clean riding that forgets a hit
  static constexpr float kGroundRayOffset = 0.4f;          // world units below the land collider
  static constexpr float kEelRestX = -17.5f, kEelRestY = -1.f, kEelCloseX = -9.5f;  // eel's local x, y
  static constexpr float kEelRetreatSpeed = 2.f;           // world units/s
  static constexpr float kWaveRestX = -6.f, kWaveHitX = -3.f;  // MovableWave's local x, × direction

  // Scene values and attach points.
  tl::Ref<tl::Transform> characterTransform;  ///< the holder the states tilt and rotate
  tl::Ref<tl::Transform> characterPos, characterSurfPos, landPos, surfPos, skatePos, boardPos, particlesPos;
  tl::Ref<tl::GameObject> scoreVfx;
  int respawnCount = 0;
  float _thrustValue = 1.f, _impulseValue = kDefaultImpulse, _jumpThrust = 9.f, _jumpThrustWithBounce = 12.f;
  float tiltDuration = 0.12f, turnDuration = 0.3f, responseTime = kDefaultResponse;
  bool inWater = true, inFlyBoard = false;
  tl::Ref<tl::GameObject> stuntArrow, surfTrailsParticle, surfTrails, sideTrails;
  /// The foam patterns on the wave's face; laid out for the side of the wave when created.
  std::vector<tl::Ref<tl::ParticleSystem>> wavePatterns;
  tl::Ref<tl::GameObject> ShieldGO, magnetRange, bounds, flyBoardBounds;
  tl::Ref<tl::BoxCollider2D> landCol;
  tl::Ref<tl::Collider2D> waterCol, groundCol;
  std::uint32_t landMaskLayer = 1u << 8;
  /// The animators by SurferAnim; PlayerAnim comes from the selected character unless the scene names one.
  tl::Ref<tl::Animator> PlayerAnimator, splashAnim, ShieldAnim, knockDown, sideWaveAnim, chasingAnim, shockIdleAnim,
      shockAttackAnim, CharShockAnim;
  std::vector<int> CharacterStunt, f_CharacterStunt, fallDown, f_fallDown;  ///< SoundType values
  tl::Ref<tl::Transform> MovableWave, ChasingElement, fallingWave, shockAttackPivot, CharShockSprite;
  tl::Ref<tl::Transform> surfBtnTransform;
  tl::Ref<tl::GameObject> surfBtnGlow;
  tl::Ref<SurfJoystick> joystick;

  // Stunt bookkeeping.
  float stuntTimeCoolDown = kStuntWindow;
  bool isAirStuntCollected = false, isInWaveStuntCollected = false;
  int customStuntInt = 0, stuntScore = 0, stuntCatergoryInt = 0;
  bool isInWaveZone = false, isTimerOver = false;
  float zoneTimer = 0.f;
  Stunt savedStunt = Stunt::NONE;
  int stundID = 0;

  // Obstacles and the eel.
  bool hasInVincibility = false;
  int ObstacleHitCount = 0;
  float obsCooldownTime = kObstacleCoolDown, timeInterval = 0.f;
  float refVelocity = 0.f;
  bool chaseElmtRetreiving = false;
  float camDefOrthoSize = 5.4f, camDefX = 0.f;

  // Start values by agility.
  float impulse_value = kDefaultImpulse, response_value = kDefaultResponse;
  /// Debug: the surf force ignores the stick's travel.
  bool defForceTgl = false;
  Response response = Response::Release;
  bool isTap = false, isRelease = false;

  static void Describe(tl::FieldSet<PlayerStateMachine>& f);
  PlayerStateMachine();
  ~PlayerStateMachine() override;

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;
  void OnCollisionEnter2D(const tl::Collision2D& collision) override;
  void OnTriggerEnter2D(tl::Collider2D* other) override;
  void OnTriggerExit2D(tl::Collider2D* other) override;

  // Seams: tests replace the physics and the animators; the game uses the body and the scene's.
  void SetPhysics(std::unique_ptr<SurferPhysics> physics);
  SurferPhysics& playerRB();
  void SetAnimator(SurferAnim which, SurferAnimator* animator);
  /// Names the scene's animator for `which`, for effects whose animator is made when they are created.
  void BindSceneAnimator(SurferAnim which, tl::Animator* animator);
  SurferAnimator& Anim(SurferAnim which);
  SurferAnimator& PlayerAnim() { return Anim(SurferAnim::Player); }
  /// Every sound the surfer asks for goes through here (the ambience group); tests may listen.
  Quillmere::AudioPooling::SoundEffectHandle PlaySound(SoundType type, bool loop = false);
  std::function<void(SoundType, bool loop)> onSound;
  /// The joystick's vertical value (−1..1); from the on-screen control, or what a test set.
  float JoystickVertical() const;
  float joystickOverride = 0.f;
  bool useJoystickOverride = false;

  // Properties.
  tl::Transform* CharacterBaseHolder() const override { return characterTransform.Get(); }
  tl::Transform* CharacterPos() const { return characterPos.Get(); }
  tl::Transform* BoardPos() const { return boardPos.Get(); }
  tl::Transform* SurfPos() const override { return surfPos.Get(); }
  tl::Transform* LandPos() const;
  tl::Transform* SkatePos() const;
  tl::Transform* playerTransform() const override;
  /// Where the character sits: characterPos's first child when it has one (a seat that turns the
  /// model onto the wave's axis), else characterPos.
  tl::Transform* CharacterSeat() const;
  /// Where the board lies: the board holder's first child, else the holder.
  tl::Transform* BoardSeat() const;
  float ThrustValue() const { return _thrustValue; }
  float ImpulseValue() const { return _impulseValue; }
  void SetImpulseValue(float v) { _impulseValue = v; }
  float JumpThrust() const { return _jumpThrust; }
  float JumpThrustWithBounce() const { return _jumpThrustWithBounce; }
  float TiltDuration() const { return tiltDuration; }
  float ResponseTime() const { return responseTime; }
  bool InWater() const override { return inWater; }
  void SetInWater(bool v) { inWater = v; }
  StuntCurves* Curves() const;
  PlayerStateFactory& factory() { return *_states; }

  Stunt CustomStunt() const { return _customStunt; }
  /// Stores the stunt and applies its row of the stunt table.
  void SetCustomStunt(Stunt stunt);
  Stunt StuntCatergory() const { return _stuntCatergory; }
  void SetStuntCatergory(Stunt stunt);

  PlayerBaseState* CurrentState() const { return _currentState; }
  void SetCurrentState(PlayerBaseState* state) { _currentState = state; }
  /// The state a continue resumes: never a stunt, an in-wave trick or the fall (surf instead).
  PlayerBaseState* CachedStateOnFall() const;
  void SetCachedStateOnFall(PlayerBaseState* state);

  // ISurfer.
  PlayerState CurrentPlayerState() const override;
  Stunt customStunt() const override { return _customStunt; }
  bool FlyBoardStateSwitch() override;
  void FallStateSwitch() override;
  void CacheStateOnFall() override { SetCachedStateOnFall(_currentState); }
  void ToggleOnPowerUpCollected(PowerUpType type, bool on) override;
  void SetShieldStatus(bool on) override;
  void HideCharacterOnFall() override;
  void ResetCharacterOnRespawn() override;
  void SurfStateSwitchOnRespawn() override;

  /// The on-screen control announces itself when it first shows: its body tilts and its glow fades
  /// with the control's edges.
  void AttachControl(SurfJoystick* control, tl::Transform* body, tl::GameObject* glow);

  // Operations of the states and the selector.
  void Tap();
  void Release();
  void OnStuntCollected(int stuntId);
  void SetAnimInteger();
  void ResetStuntValues();
  bool IsGrounded();
  Surface hitSurface();
  /// Moves the board holder under `parent` and eases it one step toward the seat.
  void SetBoardPos(tl::Transform* parent);
  /// The next voice line of `male` or `female` for the selected character's gender, advancing `round`
  /// or `femaleRound` (each wraps at its list's length); an empty list plays nothing.
  void PlayNextVoiceLine(const std::vector<int>& male, int& round, const std::vector<int>& female, int& femaleRound);
  /// The surf and side trails keep their x and follow the surfer's height, in front of the wave.
  void FollowTrails();
  /// Shows a state's effect object (null-safe).
  static void Show(const tl::Ref<tl::GameObject>& object, bool show);
  /// The game camera's shake of a hit or a fall.
  void ShakeCamera();
  /// Zooms the game camera toward the surfer for a stunt, or back.
  void StuntZoom(bool in, float sizeSeconds, float xSeconds);
  /// The obstacle rules shared by the states; `form` picks the state's column.
  enum class ContactForm { Surf, Stunt, Run };
  void HandleObstacleContact(const tl::Collision2D& collision, ContactForm form);
  /// Tweens `t`'s local x to `x` (after `delay` s), for as long as the surfer lives.
  void TweenLocalX(tl::Transform* t, float x, float seconds, float delay = 0.f);
  /// Tweens the eel's local x and the wave's x after a first hit.
  void BringEelClose(bool waveInWorldSpace);

  /// True while a forced switch (a fall, the fly board, the in-wave entry) runs the old state's exit:
  /// the exit restores time and camera but leaves a booked stunt waiting.
  bool forcedSwitch() const { return forcedSwitch_; }

  /// Game-object of the other side of the last contact handled this step, for the once-per-step rule.
  bool FirstContactThisStep(const tl::GameObject* other);

 private:
  void UpdateStuntCoolDown();
  void UpdateInWaveZone();
  void UpdateEel();
  void TryInWaveEntry();
  void AimEelAttack();
  void MirrorByDirection();
  tl::Routine ResetStuntAfterDelay();
  tl::Routine InWaveEntryAfterDelay();
  tl::Routine InvincibilityTimer();
  void FadeControl(bool held);
  tl::Ref<tl::Animator>& AnimatorField(SurferAnim which);
  tl::Ref<tl::GameObject> shockIdleObject();
  void FallFromContact();

  std::unique_ptr<PlayerStateFactory> _states;
  PlayerBaseState* _currentState = nullptr;
  PlayerBaseState* cachedStateForRespawn = nullptr;
  Stunt _customStunt = Stunt::NONE;
  Stunt _stuntCatergory = Stunt::NONE;
  std::unique_ptr<SurferPhysics> physics_;
  std::array<AnimatorParams, kSurferAnimCount> sceneAnimators_;
  std::array<SurferAnimator*, kSurferAnimCount> animatorOverrides_{};
  mutable tl::Ref<StuntCurves> curves_;
  tl::Ref<CharacterRefTransHolder> characterRef;
  /// Still inside an in-wave zone (the zone timer's own flag resets when the timer completes).
  bool insideInWaveZone_ = false;
  /// The zone time was reached while a wave stunt was booked but the surfer was not surfing.
  bool inWaveEntryPending_ = false;
  bool inWaveEntryScheduled_ = false;
  bool forcedSwitch_ = false;
  /// Runs the current state's exit for a forced switch, then makes `next` current and enters it.
  void ForceSwitch(PlayerBaseState& next);
  float contactStep_ = -1.f;
  std::vector<const tl::GameObject*> contactsThisStep_;
};
