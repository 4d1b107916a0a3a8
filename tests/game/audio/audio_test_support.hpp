#pragma once
// A headless engine on the null audio backend with the sound manager of the lobby's prefab, a clip
// loader that the test completes by hand, and short silent clips.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/storage/resources.hpp"
#include "game/audio/audio_manager.hpp"
#include "game/audio/audio_mixer_document.hpp"
#include "game/frame/game_data_manager.hpp"

namespace audio_testing {

using namespace Quillmere::AudioPooling;

/// Loads nothing by itself: the test completes each load with a clip or with a failure.
class ManualClipLoader : public AudioClipLoader {
 public:
  struct Pending {
    std::string key;
    Done done;
  };
  std::vector<Pending> pending;
  std::vector<tl::AudioClipPtr> released;
  int loads = 0;

  void Load(const tl::AssetReference& reference, Done done) override {
    ++loads;
    pending.push_back({reference.runtimeKey, std::move(done)});
  }
  void Release(const tl::AudioClipPtr& clip) override { released.push_back(clip); }
  /// Completes the oldest waiting load.
  void CompleteNext(tl::AudioClipPtr clip) {
    ASSERT_FALSE(pending.empty());
    Pending p = std::move(pending.front());
    pending.erase(pending.begin());
    p.done(std::move(clip));
  }
};

inline tl::AudioClipPtr Clip(const std::string& name, float seconds) {
  auto clip = tl::AudioClip::Silence(seconds);
  clip->name = name;
  return clip;
}

inline AudioData Entry(SoundType type, tl::AudioClipPtr clip = nullptr, const std::string& key = {}) {
  AudioData data;
  data.soundType = type;
  data.audioClip = std::move(clip);
  data.audioClipAssetRef.runtimeKey = key;
  return data;
}

inline std::shared_ptr<const AudioCollection> Collection(std::vector<AudioData> entries) {
  return std::make_shared<const AudioCollection>(AudioCollection{std::move(entries)});
}

class AudioFixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 0.05f;  // s per test frame

  AudioFixture() : resources(std::string(TL_SOURCE_DIR) + "/content/resources") {
    engine.SetService<tl::Resources>(&resources);
    engine.scenes().RegisterScene("lobby", 0, [](tl::Scene&) {});
    engine.scenes().LoadScene("lobby");
    data = tl::CreateGameObject("GameDataManager")->AddComponent<GameDataManager>();
    engine.Tick(kFrame);  // its Start reads the (absent) files; the test sets the settings after it
  }
  ~AudioFixture() override { engine.Shutdown(); }

  /// The lobby's sound manager; `configure` runs after it woke and before it starts.
  AudioManager* MakeManager(const std::function<void(AudioManager&)>& configure = {}) {
    const std::optional<std::string> text = resources.Load("prefabs/audio/audio_manager");
    EXPECT_TRUE(text.has_value());
    std::vector<std::string> errors;
    tl::GameObject* go = tl::Instantiate(nlohmann::json::parse(text.value_or("{}")), nullptr, &errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    tl::Ref<AudioManager> manager = go->GetComponent<AudioManager>();
    if (manager && !go->IsDestroying()) {
      manager->SetClipLoader(loader);
      if (configure) configure(*manager);
    }
    engine.Tick(kFrame);
    return manager.Get();  // null for a second manager, which removed itself
  }

  /// Runs frames for `seconds` of real time.
  void Run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) engine.Tick(kFrame);
  }

  tl::NullAudioBackend& backend() { return static_cast<tl::NullAudioBackend&>(tl::AudioSystem::Get().backend()); }
  tl::AudioMixer& mixer() { return tl::AudioSystem::Get().Mixer("Main"); }
  float Db(const std::string& parameter) {
    float db = 1.f;
    EXPECT_TRUE(mixer().GetFloat(parameter, db)) << parameter;
    return db;
  }

  tl::Engine engine;
  tl::Resources resources;
  GameDataManager* data = nullptr;
  std::shared_ptr<ManualClipLoader> loader = std::make_shared<ManualClipLoader>();
};

}  // namespace audio_testing
