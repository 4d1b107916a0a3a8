/*
 * Compares the sound manager built from the lobby prefab with the content sources in the source
 * tree. Two tests take clip keys from the manager's groups and look them up in a map built from
 * bundles.json, so a renamed or dropped asset shows up as a missing key. The ambience answers
 * depend on which sound set was started last, so the order of calls matters there. The last test
 * checks the mixer wiring and the refusal of malformed mixer documents. No test completes a clip
 * load: keys, files and object links are compared, not playback.
 */
#include <filesystem>
#include <fstream>
#include <map>

#include "tests/game/audio/audio_test_support.hpp"

namespace {

using namespace audio_testing;

using AudioContentTest = AudioFixture;

/// Asset key → source file of every audio asset the content manifest bakes.
std::map<std::string, std::string> AudioAssetsOfTheManifest() {
  // The manifest is read from the source tree, not from the bake's output, so "baked" in these
  // tests means listed for baking.
  std::ifstream in(std::string(TL_SOURCE_DIR) + "/content/bundles.json");
  const nlohmann::json manifest = nlohmann::json::parse(in);
  std::map<std::string, std::string> keys;
  for (auto& [bundle, def] : manifest["bundles"].items()) {
    for (auto& asset : def["assets"]) {
      if (asset.value("type", "") != "audio") continue;  // entries that list a generated manifest have no type
      const std::string source = asset["source"];
      // Without an explicit key the source path is cut at its first dot, so a source
      // "audio/seagull.x" would give "audio/seagull". A path without a dot is kept whole, since
      // substr accepts npos as a length.
      std::string key = asset.value("key", source.substr(0, source.find('.')));
      // If two bundles list the same key, the later one replaces the earlier source.
      keys[key] = source;
    }
  }
  return keys;
}

TEST_F(AudioContentTest, EverySoundTheLobbyAsksForHasAnEntryWithABakedClip) {
  const SoundType lobbySounds[] = {
      SoundType::ButtonClick,
      SoundType::CoinCollection,
      SoundType::SurferSelectionClick,
      SoundType::SurferSelectionClick_2,
      SoundType::SurferSelectionClick_3,
      SoundType::SurferSelectionClick_4,
      SoundType::F_SurferSelectionClick_1,
      SoundType::F_SurferSelectionClick_2,
      SoundType::SurferRepairClick,
      SoundType::repairBtnClick_2,
      SoundType::repairBtnClick_3,
      SoundType::F_RepairBtnClick_1,
      SoundType::F_RepairBtnClick_2,
      SoundType::F_RepairBtnClick_3,
      SoundType::CharIntro_1,
      SoundType::CharIntro_2,
      SoundType::CharIntro_3,
      SoundType::F_CharIntro_1,
      SoundType::F_CharIntro_2,
      SoundType::F_CharIntro_3,
      SoundType::ProfileIntro_1,
      SoundType::ProfileIntro_2,
      SoundType::ProfileIntro_3,
      SoundType::ProfileIntro_4,
      SoundType::ProfileIntro_5,
      SoundType::ProfileIntro_6,
      SoundType::F_ProfileIntro_1,
      SoundType::F_ProfileIntro_2,
      SoundType::F_ProfileIntro_3,
      SoundType::F_ProfileIntro_4,
  };
  AudioManager* manager = MakeManager();
  const auto baked = AudioAssetsOfTheManifest();
  auto check = [&](const AudioData& data) {
    const std::string& key = data.audioClipAssetRef.runtimeKey;
    auto it = baked.find(key);
    // An ASSERT inside a lambda returns only from the lambda. It keeps the end iterator from being
    // dereferenced below, while the caller goes on to check the next sound.
    ASSERT_NE(it, baked.end()) << SoundTypeName(data.soundType) << ": \"" << key << "\" is not baked";
    EXPECT_TRUE(std::filesystem::is_regular_file(std::string(TL_SOURCE_DIR) + "/content/" + it->second)) << it->second;
  };
  for (SoundType type : lobbySounds) {
    const std::optional<AudioData> data = manager->GetSfx().GetAudioDataFor(type);
    // This ASSERT is in the test body itself, so the first sound without an entry ends the test
    // before the empty optional is dereferenced.
    ASSERT_TRUE(data) << SoundTypeName(type);
    check(*data);
  }
  BGMGroupMixer& music = manager->GetBGM();
  EXPECT_GE(music.audioNonGamingList.size(), 2u);
  EXPECT_GE(music.audioInGamingList.size(), 2u);
  for (const auto* list : {&music.audioNonGamingList, &music.audioInGamingList}) {
    for (const AudioData& track : *list) check(track);
  }
}

TEST_F(AudioContentTest, TheAmbienceHasALobbySetAndARunSetWithBakedClips) {
  AudioManager* manager = MakeManager();
  ASSERT_NE(manager, nullptr);
  const auto baked = AudioAssetsOfTheManifest();
  AmbientGroupMixer& ambience = manager->GetAmbient();
  // Gives three distinguishable answers: an empty string for no entry in the current set, the key
  // itself when it is baked, and a "not baked: " text that matches no expected key and names the
  // culprit.
  auto clipOf = [&](SoundType type) -> std::string {
    const std::optional<AudioData> data = ambience.GetAudioDataFor(type);
    if (!data) return "";
    const std::string& key = data->audioClipAssetRef.runtimeKey;
    return baked.count(key) ? key : "not baked: " + key;
  };
  // The beach at the lobby; the surf, the jet ski that tows the surfer in and the board's trail in a run.
  EXPECT_EQ(clipOf(SoundType::SurfingOnWaterAmbiance), "audio/ambience_beach");
  EXPECT_EQ(clipOf(SoundType::SeagullEnter), "audio/seagull");
  manager->PlayOnInGameSounds();
  EXPECT_EQ(clipOf(SoundType::SurfingOnWaterAmbiance), "audio/ambience_surf");
  for (SoundType type : {SoundType::IntroJetSki, SoundType::SurfWaveTrail, SoundType::WaterSplash,
                         SoundType::WaterSplashSmall}) {
    // rfind with position 0 can match only at the start, so the result is 0 exactly for keys
    // beginning with "audio/". Both the empty string and the "not baked: " text give npos and
    // fail.
    EXPECT_EQ(clipOf(type).rfind("audio/", 0), 0u) << SoundTypeName(type) << ": " << clipOf(type);
  }
  EXPECT_TRUE(ambience.GetAudioDataFor(SoundType::SurfingOnWaterAmbiance)->loop);
  manager->PlayOnMainMenuSounds();
  EXPECT_EQ(clipOf(SoundType::SurfingOnWaterAmbiance), "audio/ambience_beach");
  // The jet ski had an entry during the run, so an empty answer shows that going back to the lobby
  // drops the run's entries instead of adding to them.
  EXPECT_EQ(clipOf(SoundType::IntroJetSki), "");
}

TEST_F(AudioContentTest, TheMixerHasTheSnapshotsAndGroupsTheManagerNames) {
  AudioManager* manager = MakeManager();
  for (tl::AudioMixerSnapshot* s : {manager->MainMenuSnapShot, manager->InGameSnapShot, manager->OnGameIntroSnapShot,
                                    manager->OngamePauseSnapShot, manager->OnGameFinishSnapShot}) {
    EXPECT_NE(s, nullptr);
  }
  // The casts give the three different mixer types one common pointer type, which the braced list
  // needs to be iterated.
  for (BaseGroupMixer* g :
       {static_cast<BaseGroupMixer*>(&manager->bgmGrp), static_cast<BaseGroupMixer*>(&manager->sfxGrp),
        static_cast<BaseGroupMixer*>(&manager->ambientGrp)}) {
    EXPECT_NE(g->audioMixerGroup, nullptr) << g->id;
    ASSERT_TRUE(g->parentGO) << g->id;
    EXPECT_EQ(g->parentGO->transform()->parent(), manager->transform()) << g->id;
  }
  EXPECT_EQ(manager->gameObject()->name(), "AudioManager");
  EXPECT_EQ(manager->bgmGrp.soundEffect->gameObject()->name(), "BackgroundAudio");
  EXPECT_EQ(manager->audioPool.size(), 3u);
  EXPECT_EQ(manager->audioPool.front()->gameObject()->name().rfind("TempAudio", 0), 0u);

  // The refused documents are applied to a separate mixer, so nothing they might add could reach
  // the one the manager uses.
  tl::AudioMixer spare("Spare");
  std::string error;
  // In order: a root that is not an object, a parent group that does not exist, a parameter
  // exposed on an unknown group, and a snapshot level that is text instead of a number.
  const char* bad[] = {R"([])", R"({"groups": [{"name": "A", "parent": "Nowhere"}]})",
                       R"({"exposed": {"Vol": "Nowhere"}})", R"({"snapshots": {"S": {"Master": "loud"}}})"};
  for (const char* text : bad) {
    EXPECT_FALSE(AudioMixerDocument::Apply(nlohmann::json::parse(text), spare, &error)) << text;
  }
  EXPECT_EQ(spare.FindGroup("A"), nullptr) << "a refused document adds nothing";
}

}  // namespace
