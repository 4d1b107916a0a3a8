/*
 * Wires a player state machine to fakes so that a test can step it frame by frame and read back
 * what it did. The fixture installs the platform fakes and registers one recorder for the run
 * services; MakeSurfer then builds the surfer and must run before anything that uses the machine
 * or its physics. The physics, animator, service and sound fakes append text lines to one shared
 * log, so the order of calls across them can be checked. Tests drive the machine through Enter,
 * Frames or Seconds, set what the fakes answer through plain fields, and look up results with
 * Logged.
 */
#pragma once
// The surfer in a headless scene with a fake physics facade, recording animators and recording
// run services, for the state machine's tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/physics/collision_2d.hpp"
#include "engine/platform/fake_app_host.hpp"
#include "engine/platform/fake_device_info.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/tween/tween_system.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/player/player_state_machine.hpp"
#include "game/player/surfer_animator.hpp"
#include "game/player/surfer_physics.hpp"

namespace tl::testing {

using Lines = std::vector<std::string>;

// Four significant digits, not four decimals: 12.3456 gives "12.35", 0.5 gives "0.5" and 12000
// gives "1.2e+04". Expected log lines must be written in this form.
inline std::string Num(float v) {
  std::ostringstream s;
  s.precision(4);
  s << v;
  return s.str();
}

/// A body that only does what the states ask: impulses change the velocity at once, forces are
/// noted, the ground ray reads `ground`.
struct FakePhysics : SurferPhysics {
  // Keeps a reference to the log and a plain pointer to the body, so both must outlive the calls
  // made here.
  FakePhysics(Lines& log, Transform* body) : log(log), body(body) {}
  glm::vec2 velocity() const override { return v; }
  void SetVelocity(glm::vec2 value) override { v = value; }
  void SetAngularVelocity(float) override {}
  // Both axes change the velocity, but the log line carries only the vertical part.
  void AddImpulse(glm::vec2 i) override {
    v += i;
    log.push_back("impulse " + Num(i.y));
  }
  // The velocity stays as it was, so a test that needs the result of a force must set `v` itself.
  void AddForce(glm::vec2 f) override { log.push_back("force " + Num(f.y)); }
  // Reported to callers only; nothing here applies it to `v` over time.
  glm::vec2 gravity() const override { return {0.f, -9.81f}; }
  // Only remembered for tests to read: impulses still change the velocity while this is set.
  void SetKinematic(bool k) override { kinematic = k; }
  // Moves the transform at once and keeps its z, since a physics position has only x and y.
  void SetPosition(glm::vec2 p) override {
    glm::vec3 now = body->position();
    body->SetPosition({p.x, p.y, now.z});
  }
  std::string CastGround() override { return ground; }

  Lines& log;
  Transform* body;
  glm::vec2 v{0.f};
  std::string ground;
  bool kinematic = false;
};

/// Records every parameter change as "<who> <kind> <name>[ value]".
struct RecordingAnimator : SurferAnimator {
  // `who` starts each line, which tells several animators apart in the same log.
  RecordingAnimator(Lines& log, std::string who) : log(log), who(std::move(who)) {}
  void SetTrigger(const std::string& n) override { log.push_back(who + " trigger " + n); }
  void ResetTrigger(const std::string& n) override { log.push_back(who + " reset " + n); }
  void SetBool(const std::string& n, bool v) override { log.push_back(who + " bool " + n + (v ? " true" : " false")); }
  void SetInteger(const std::string& n, int v) override { log.push_back(who + " int " + n + " " + std::to_string(v)); }
  bool IsInTransition(int) const override { return inTransition; }
  float NormalizedTime(int) const override { return normalizedTime; }
  // The layer is ignored and the name must match exactly. Triggers never change `state`, so a test
  // moves the animation on by assigning the fields below.
  bool IsInState(int, const std::string& name) const override { return name == state; }
  Lines& log;
  std::string who;
  /// What layer 0 plays, as a test sets it.
  std::string state;
  float normalizedTime = 0.f;
  bool inTransition = false;
};

/// Every run service the surfer calls, recording the calls.
struct RecordingRun : IRunWorld, IRunParticles, IScorePopup, IMissionReports, IStuntSelector, IRunHud {
  explicit RecordingRun(Lines& log) : log(log) {}
  MovmentCaseType ObstacleMovmentCase() const override { return movement; }
  void OnIntroReleased() override { log.push_back("world intro released"); }
  void SetEnergyDistance(float d, float t) override { log.push_back("world energy " + Num(d) + " " + Num(t)); }
  void OnStuntButtonClick() override { log.push_back("world stunt paid"); }
  // Returns whatever the test put in `lastState`; it does not follow the state machine.
  PlayerState GetPlayerState() const override { return lastState; }
  void ToggleMagnetPowerUp(bool on) override { log.push_back(std::string("magnet ") + (on ? "on" : "off")); }
  void RunDust(bool on) override { log.push_back(std::string("dust ") + (on ? "on" : "off")); }
  void SkateSpark(bool on) override { log.push_back(std::string("sparks ") + (on ? "on" : "off")); }
  void FlyBoard(bool on, bool strong) override {
    // Strength counts only while on: (true, false) logs "jets weak", and both off cases log "jets
    // off".
    log.push_back(std::string("jets ") + (on ? (strong ? "strong" : "weak") : "off"));
  }
  void ObstacleHit(Transform*, glm::vec3) override { log.push_back("knock-down effect"); }
  void DisableVfx() override { log.push_back("effects off"); }
  void ShowStuntScore(const std::string& name, int score) override {
    log.push_back("popup " + name + " " + std::to_string(score));
  }
  // Enums are logged as their numbers, so expected lines depend on enumerator values. The last
  // argument is left out of the line.
  void CheckAndTrack_Common_MissionData(MissionsType type, int id, SubMissionType sub, int) override {
    log.push_back("mission " + std::to_string(static_cast<int>(type)) + " " + std::to_string(id) + " " +
                  std::to_string(static_cast<int>(sub)));
  }
  float EnergyBarValue() const override { return bar; }
  void OnStuntCompleted() override { log.push_back("selector completed"); }
  void DisableActiveStuntButtons() override { log.push_back("selector buttons off"); }
  void SetShieldDisable() override { log.push_back("hud shield off"); }

  Lines& log;
  MovmentCaseType movement = MovmentCaseType::MOVING;
  PlayerState lastState = PlayerState::SURF;
  float bar = 0.f;
};

class SurferFixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.f / 60.f;

  SurferFixture() : run(log) {
    // Cleared before the managers are created, so values saved by an earlier test cannot reach
    // them.
    PlayerPrefs::DeleteAll();
    DeviceInfo::Install(&device);
    AppHost::Install(&host);
    engine.EnsureModule<TweenSystem>(engine);
    engine.scenes().RegisterScene("game", 1, [](Scene&) {});
    engine.scenes().LoadScene("game");
    GameObject* hubObject = CreateGameObject("GameManager");
    hub = hubObject->AddComponent<GameManager>();
    data = hubObject->AddComponent<GameDataManager>();
    // One object stands behind all six service slots, which puts their calls in a single sequence.
    hub->runWorld.Set(&run);
    hub->runParticles.Set(&run);
    hub->scorePopup.Set(&run);
    hub->missionReports.Set(&run);
    hub->stuntSelection.Set(&run);
    hub->runHud.Set(&run);
  }

  ~SurferFixture() override {
    // The time scale, installed fakes and event listeners are static and outlive the fixture; left
    // alone, they would leak into the next test or point at destroyed members.
    Time::SetTimeScale(1.f);
    DeviceInfo::Install(nullptr);
    AppHost::Install(nullptr);
    for (auto* e : {&GameManager::InWaveZoneEvent, &GameManager::AirStuntEvent}) e->RemoveAllListeners();
    GameManager::OnPlayerStateEvent.RemoveAllListeners();
    GameManager::OnStuntCollectEvent.RemoveAllListeners();
  }

  /// Builds the surfer (wave, eel, holder and trails as plain objects) and wakes it in the intro.
  void MakeSurfer(int direction = 1, int agility = 0, int gender = 1) {
    // These choices are stored before the surfer wakes, so code that runs on waking already sees
    // them.
    hub->playerDirection = direction;
    data->char_details.attr.agility = agility;
    data->char_details.gender = gender;
    surferObject = CreateGameObject("Surfer");
    surferObject->SetTag("Player");
    // Kept inactive while its references, physics and animators are filled in; activating it
    // earlier would wake a half-wired machine.
    surferObject->SetActive(false);
    machine = surferObject->AddComponent<PlayerStateMachine>();
    machine->characterTransform = CreateGameObject("Holder", surferObject->transform())->transform();
    machine->surfTrails = CreateGameObject("Trails", surferObject->transform());
    machine->scoreVfx = CreateGameObject("ScoreVfx", surferObject->transform());
    machine->MovableWave = CreateGameObject("Wave")->transform();
    machine->ChasingElement = CreateGameObject("Eel")->transform();
    machine->CharacterStunt = {static_cast<int>(SoundType::Stunt_1), static_cast<int>(SoundType::Stunt_2)};
    machine->f_CharacterStunt = {static_cast<int>(SoundType::F_Stunt_1)};
    machine->fallDown = {static_cast<int>(SoundType::FallDown_2), static_cast<int>(SoundType::FallDown_3)};
    machine->f_fallDown = {static_cast<int>(SoundType::F_FallDown_1), static_cast<int>(SoundType::FallDown_2)};
    auto fake = std::make_unique<FakePhysics>(log, surferObject->transform());
    // The raw pointer is taken before the move, because the machine owns the fake afterwards. It
    // is valid only while the machine keeps that fake.
    physics = fake.get();
    machine->SetPhysics(std::move(fake));
    machine->SetAnimator(SurferAnim::Player, &playerAnim);
    machine->SetAnimator(SurferAnim::Splash, &splashAnim);
    machine->SetAnimator(SurferAnim::Shield, &shieldAnim);
    machine->useJoystickOverride = true;
    machine->onSound = [this](SoundType t, bool loop) {
      log.push_back(std::string(loop ? "loop " : "sound ") + std::to_string(static_cast<int>(t)));
    };
    surferObject->SetActive(true);
    // One frame runs before the test gets control, so lines from waking and from this frame are
    // already in the log.
    engine.Tick(kFrame);
  }

  /// Makes `state` current as its own entry does, and forgets what happened so far.
  void Enter(PlayerBaseState& state) {
    state.EnterState();
    machine->SetCurrentState(&state);
    log.clear();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Tick(kFrame);
  }

  /// Runs game time in frames of 1/60 s.
  void Seconds(float s) { Frames(static_cast<int>(s * 60.f + 0.5f)); }

  // Needs the whole line to match, and says nothing about order or how often it occurred.
  bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

  /// A solid obstacle beside the surfer, and the collision it makes with the surfer's water box.
  struct Hit {
    GameObject* object;
    BoxCollider2D* collider;
    Collision2D collision;
  };
  // The collision is filled in by hand, so its contact does not follow from the obstacle's place
  // at x = 30. Its pointers refer to the scene object and its box, not to the Hit, so returning or
  // copying the Hit keeps them valid.
  Hit MakeObstacle(const std::string& tag, const std::string& name = "Obstacle") {
    GameObject* go = CreateGameObject(name);
    go->SetTag(tag);
    go->transform()->SetPosition({30.f, 0.f, 0.f});
    auto* box = go->AddComponent<BoxCollider2D>();
    Hit h{go, box, {}};
    h.collision.gameObject = go;
    h.collision.otherCollider = box;
    h.collision.contacts.push_back({{0.5f, 0.f}, {-1.f, 0.f}});
    return h;
  }

  Engine engine;
  FakeDeviceInfo device;
  FakeAppHost host;
  // Declared before the recorders because members are built in declaration order and each recorder
  // binds a reference to it.
  Lines log;
  RecordingRun run;
  RecordingAnimator playerAnim{log, "player"};
  RecordingAnimator splashAnim{log, "splash"};
  RecordingAnimator shieldAnim{log, "shield"};
  GameManager* hub = nullptr;
  GameDataManager* data = nullptr;
  // This pointer and the two below stay null until MakeSurfer runs.
  GameObject* surferObject = nullptr;
  PlayerStateMachine* machine = nullptr;
  FakePhysics* physics = nullptr;
};

}  // namespace tl::testing
