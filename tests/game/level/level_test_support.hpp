#pragma once
// Scripted random draws and a headless game scene with the hub, for the world's tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/platform/fake_app_host.hpp"
#include "engine/platform/fake_device_info.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/tween/tween_system.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/level_random.hpp"

namespace tl::testing {

/// Hands out the scripted values in order; once they run out, the low end of each range.
struct ScriptedRandom : LevelRandom {
  std::deque<float> values;
  /// The 0..1 draws (coin tosses, roulette), when kept apart from the ranges.
  std::deque<float> tosses;
  std::vector<std::string> asked;
  ScriptedRandom() { LevelRandom::Install(this); }
  ~ScriptedRandom() override { LevelRandom::Install(nullptr); }
  float Next(float fallback) {
    if (values.empty()) return fallback;
    float v = values.front();
    values.pop_front();
    return v;
  }
  int Range(int a, int b) override {
    asked.push_back("int " + std::to_string(a) + ".." + std::to_string(b));
    return static_cast<int>(Next(static_cast<float>(a)));
  }
  float Range(float a, float b) override {
    char text[48];
    std::snprintf(text, sizeof text, "float %g..%g", a, b);
    asked.push_back(text);
    return Next(a);
  }
  float Value() override {
    if (tosses.empty()) return Next(0.f);
    const float v = tosses.front();
    tosses.pop_front();
    return v;
  }
};

/// The surfer as the world sees it.
struct FakeSurfer : ISurfer {
  std::vector<std::string>& log;
  explicit FakeSurfer(std::vector<std::string>& log) : log(log) {}
  PlayerState state = PlayerState::SURF;
  Stunt stunt = Stunt::NONE;
  bool acceptFlyBoard = true;
  Transform* player = nullptr;
  PlayerState CurrentPlayerState() const override { return state; }
  Stunt customStunt() const override { return stunt; }
  bool InWater() const override { return true; }
  bool FlyBoardStateSwitch() override {
    log.push_back(acceptFlyBoard ? "surfer fly board" : "surfer refuses fly board");
    return acceptFlyBoard;
  }
  void FallStateSwitch() override {
    log.push_back("surfer falls");
    state = PlayerState::FALL;
  }
  void CacheStateOnFall() override { log.push_back("surfer caches its state"); }
  void ToggleOnPowerUpCollected(PowerUpType, bool on) override {
    log.push_back(std::string("surfer magnet ") + (on ? "on" : "off"));
  }
  void SetShieldStatus(bool on) override { log.push_back(std::string("surfer shield ") + (on ? "on" : "off")); }
  Transform* playerTransform() const override { return player; }
  Transform* CharacterBaseHolder() const override { return nullptr; }
  Transform* SurfPos() const override { return nullptr; }
  void HideCharacterOnFall() override {}
  void ResetCharacterOnRespawn() override {}
  void SurfStateSwitchOnRespawn() override {}
};

struct FakeStuntBar : IStuntSelector {
  std::vector<std::string>& log;
  explicit FakeStuntBar(std::vector<std::string>& log) : log(log) {}
  float bar = 0.f;
  float EnergyBarValue() const override { return bar; }
  void OnStuntCompleted() override {}
  void DisableActiveStuntButtons() override {}
  void SetEnergySliderValue(float v) override {
    char text[32];
    std::snprintf(text, sizeof text, "bar %.2f", v);
    log.push_back(text);
  }
};

class WorldFixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.f / 60.f;

  WorldFixture() : surfer(log), bar(log) {
    PlayerPrefs::DeleteAll();
    DeviceInfo::Install(&device);
    AppHost::Install(&host);
    engine.EnsureModule<TweenSystem>(engine);
    engine.scenes().RegisterScene("game", 1, [](Scene&) {});
    engine.scenes().LoadScene("game");
    GameObject* hubObject = CreateGameObject("GameManager");
    hub = hubObject->AddComponent<GameManager>();
    hubObject->AddComponent<GameDataManager>();
    hub->playerStateMachine.Set(&surfer);
    engine.Tick(kFrame);
  }
  ~WorldFixture() override {
    GameManager::OnUpdateEvent.RemoveAllListeners();
    GameManager::OnPowerUpCollectEvent.RemoveAllListeners();
    GameManager::OnCollectableCollectEvent.RemoveAllListeners();
    GameManager::OnPlayerStateEvent.RemoveAllListeners();
    GameManager::InWaveZoneEvent.RemoveAllListeners();
    GameManager::AirStuntEvent.RemoveAllListeners();
    GameManager::ToggleStuntEvent.RemoveAllListeners();
    DeviceInfo::Install(nullptr);
    AppHost::Install(nullptr);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Tick(kFrame);
  }
  void Seconds(float s) { Frames(static_cast<int>(s * 60.f + 0.5f)); }

  std::vector<std::string> log;
  ScriptedRandom random;
  FakeDeviceInfo device;
  FakeAppHost host;
  Engine engine;
  GameManager* hub = nullptr;
  FakeSurfer surfer;
  FakeStuntBar bar;
};

}  // namespace tl::testing
