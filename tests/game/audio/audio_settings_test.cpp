/*
 * Follows sound settings from the user's switches and levels to the decibel values on the mixer,
 * and sound sets to their snapshots. Most tests build a manager with MakeManager, call its setters
 * or sound-set methods, and read the result back through the mixer's exposed parameters or group
 * volumes. A group holds its on/off state and its level separately, and both together decide the
 * decibels written. The manager is a single instance, so a test that needs a fresh one must
 * destroy the old one and run a frame first. The last test covers the parsing of sound collections
 * and needs no engine.
 */
#include <cmath>
#include <limits>

#include "tests/game/audio/audio_test_support.hpp"

namespace {

using namespace audio_testing;

using AudioSettingsTest = AudioFixture;

TEST_F(AudioSettingsTest, LevelsBecomeDecibelsOnTheExposedParameters) {
  struct Case {
    AudioComponentSettingType type;
    const char* parameter;
    bool on;
    float level;
    // Expected value is 20 * log10(level): 0.5 gives about -6.02, 0.1 gives -20 and the lowest
    // level 0.0001 gives -80. A group that is off gets the same -80 whatever its level.
    float db;
  } cases[] = {
      {AudioComponentSettingType::Bgm, "MusicVolume", true, 0.5f, -6.0206f},
      {AudioComponentSettingType::Sfx, "SfxVolume", true, 1.f, 0.f},
      {AudioComponentSettingType::Ambient, "AmbientVolume", true, 0.1f, -20.f},
      {AudioComponentSettingType::Bgm, "MusicVolume", false, 0.5f, -80.f},
      {AudioComponentSettingType::Sfx, "SfxVolume", true, 0.0001f, -80.f},
      // Out-of-range levels are clamped to 0.0001..1 before the conversion.
      {AudioComponentSettingType::Sfx, "SfxVolume", true, 0.f, -80.f},
      {AudioComponentSettingType::Bgm, "MusicVolume", true, 4.f, 0.f},
      {AudioComponentSettingType::Bgm, "MusicVolume", true, std::numeric_limits<float>::quiet_NaN(), -80.f},
  };
  AudioManager* manager = MakeManager();
  for (const Case& c : cases) {
    // One manager serves all cases, so a group may still be off from an earlier one. It is
    // switched on before the level is set, and the case's own state comes last, so an off case
    // really switches from on to off.
    manager->SetVolumeIsOn(c.type, true);
    manager->SetVolumeLevelSetting(c.type, c.level);
    manager->SetVolumeIsOn(c.type, c.on);
    EXPECT_NEAR(Db(c.parameter), c.db, 1e-3) << c.parameter << " at " << c.level << (c.on ? " on" : " off");
    const float stored = manager->GetVolumeLevelSetting(c.type);
    // Written as two comparisons that must hold, so a stored NaN would fail too: every ordered
    // comparison with NaN is false.
    EXPECT_TRUE(stored >= BaseGroupMixer::kMinLevel && stored <= BaseGroupMixer::kMaxLevel) << stored;
  }
}

TEST_F(AudioSettingsTest, ALevelSetWhileOffIsWrittenWhenTheGroupIsSwitchedOn) {
  AudioManager* manager = MakeManager();
  manager->SetVolumeIsOn(AudioComponentSettingType::Bgm, false);
  manager->SetVolumeLevelSetting(AudioComponentSettingType::Bgm, 0.5f);
  // The level set while off must not leak through to the mixer; it only shows after the switch
  // below, as 20 * log10(0.5).
  EXPECT_FLOAT_EQ(Db("MusicVolume"), -80.f);
  manager->SetVolumeIsOn(AudioComponentSettingType::Bgm, true);
  EXPECT_NEAR(Db("MusicVolume"), -6.0206f, 1e-3);
}

TEST_F(AudioSettingsTest, GroupsTakeTheirFirstStateFromTheUserSettingsAndHoldIt) {
  struct Case {
    bool music, sound;
    float musicLevel, soundLevel;
  } cases[] = {{true, true, 1.f, 1.f}, {false, true, 0.5f, 0.25f}, {true, false, 0.1f, 1.f}};
  for (const Case& c : cases) {
    // Resetting the whole struct keeps the changes made at the end of the previous case out of
    // this one.
    data->userSettings() = UserSettings{};
    data->userSettings().Music = c.music;
    data->userSettings().Sound = c.sound;
    data->userSettings().MusicLevel = c.musicLevel;
    data->userSettings().SoundLevel = c.soundLevel;
    // The settings have to be in place before this call, because the groups read them while the
    // manager is set up.
    AudioManager* manager = MakeManager();
    EXPECT_EQ(manager->IsMusicOn(), c.music);
    EXPECT_EQ(manager->IsSoundOn(), c.sound);
    EXPECT_FLOAT_EQ(manager->MusicVolume(), c.musicLevel);
    EXPECT_FLOAT_EQ(manager->SoundVolume(), c.soundLevel);
    // The ambience has no level of its own in the settings and starts from the effects level.
    EXPECT_FLOAT_EQ(manager->GetVolumeLevelSetting(AudioComponentSettingType::Ambient), c.soundLevel);
    EXPECT_TRUE(manager->IsMasterMute());
    // Set-up wrote the music and effects volumes; the ambience is switched on without the settings.
    EXPECT_NEAR(Db("MusicVolume"), c.music ? 20.f * std::log10(c.musicLevel) : -80.f, 1e-3);
    // In the second case the sound level 0.25 gives about -12.04 dB, while the music is off and
    // sits at -80 although MusicVolume() still reports 0.5.
    EXPECT_NEAR(Db("SfxVolume"), c.sound ? 20.f * std::log10(c.soundLevel) : -80.f, 1e-3);
    EXPECT_TRUE(manager->GetVolumeIsOn(AudioComponentSettingType::Ambient));

    data->userSettings().Music = !c.music;
    data->userSettings().MusicLevel = 0.3f;
    EXPECT_EQ(manager->IsMusicOn(), c.music) << "later settings reach a group only through its setters";
    EXPECT_FLOAT_EQ(manager->MusicVolume(), c.musicLevel);
    // The old manager must be gone before the next case, or the new one would count as a second
    // instance and remove itself. The frame lets the destruction take effect.
    tl::Destroy(manager->gameObject());
    engine.Tick(kFrame);
  }
}

TEST_F(AudioSettingsTest, ASecondManagerRemovesItselfAndTheFirstKeepsPlaying) {
  AudioManager* first = MakeManager([](AudioManager& m) {
    // The clip is given directly, so no load has to be completed, and its 5 seconds outlast the
    // roughly 0.6 seconds of frames plus the set-up frame of the second manager.
    m.sfxGrp.audioCollection = Collection({Entry(SoundType::ButtonClick, Clip("click", 5.f))});
  });
  SoundEffectHandle click = first->GetSfx().PlaySFX(SoundType::ButtonClick);
  Run(0.5f);
  ASSERT_TRUE(click.IsPlaying());
  // Held in a Ref, which turns false once its object is destroyed, so the check below is valid
  // even if the removal happens late.
  tl::Ref<AudioManager> second = MakeManager();
  Run(0.1f);
  EXPECT_FALSE(second);
  EXPECT_EQ(AudioManager::Instance(), first);
  EXPECT_TRUE(click.IsPlaying());
}

TEST_F(AudioSettingsTest, SoundSetsBlendToTheirSnapshotOverTheirDuration) {
  struct Case {
    const char* name;
    std::function<void(AudioManager&)> call;
    const char* snapshot;
    float seconds;
  } cases[] = {
      {"lobby", [](AudioManager& m) { m.PlayOnMainMenuSounds(); }, "MainMenu", 3.f},
      {"run", [](AudioManager& m) { m.PlayOnInGameSounds(); }, "InGame", 1.5f},
      {"pause", [](AudioManager& m) { m.PlayOnGamePauseSounds(true); }, "OnGamePause", 0.5f},
      {"resume", [](AudioManager& m) { m.PlayOnGamePauseSounds(false); }, "InGame", 0.25f},
      {"finish", [](AudioManager& m) { m.PlayOnGameFinishSounds(); }, "OnGameFinish", 1.5f},
      {"intro", [](AudioManager& m) { m.PlayOnGameIntroSounds(); }, "OnGameIntro", 0.5f},
  };
  AudioManager* manager = MakeManager();
  // An extra snapshot with a known level of -40 dB gives every blend the same starting point.
  tl::AudioMixerSnapshot* start = mixer().AddSnapshot("TestStart", {{"MusicMix", -40.f}, {"AmbientMix", -40.f}});
  tl::AudioMixerGroup* music = mixer().FindGroup("MusicMix");
  for (const Case& c : cases) {
    // A zero-length transition jumps back to -40 dB. Without it each case would start where the
    // previous one ended, and the halfway value would not fit.
    start->TransitionTo(0.f);
    c.call(*manager);
    const tl::AudioMixerSnapshot* target = mixer().currentSnapshot();
    ASSERT_NE(target, nullptr) << c.name;
    EXPECT_EQ(target->name, c.snapshot) << c.name;
    const float end = target->groupDb.at("MusicMix");
    // The mixer is advanced directly, so exactly half the blend passes. The blend is linear in
    // decibels: towards an end level of 0 dB the halfway value is (-40 + 0) / 2 = -20.
    mixer().Update(c.seconds / 2);
    EXPECT_NEAR(music->volumeDb(), (-40.f + end) / 2, 1e-3) << c.name;
    mixer().Update(c.seconds / 2);
    EXPECT_NEAR(music->volumeDb(), end, 1e-3) << c.name;
  }
}

TEST(AudioCollectionTest, ReadsEntriesAndRefusesMalformedDocuments) {
  std::string error;
  auto good = AudioCollection::FromJson(nlohmann::json::parse(R"({"audioEntities": [
      {"soundType": "CharIntro_2", "audioClipAssetRef": "audio/voice_m_intro_02", "volumeScale": 0.5,
       "loop": true, "minMaxDistance": [3, 9], "rolloffMode": "Linear", "transitionMode": 1},
      {"soundType": 62, "enableAudioData": false}]})"),
                                        &error);
  ASSERT_TRUE(good) << error;
  ASSERT_EQ(good->audioEntities.size(), 2u);
  const AudioData& first = good->audioEntities[0];
  EXPECT_EQ(first.soundType, SoundType::CharIntro_2);
  EXPECT_EQ(first.audioClipAssetRef.runtimeKey, "audio/voice_m_intro_02");
  EXPECT_FLOAT_EQ(first.volumeScale, 0.5f);
  EXPECT_TRUE(first.loop);
  EXPECT_EQ(first.minMaxDistance, glm::vec2(3, 9));
  EXPECT_EQ(first.rolloffMode, AudioRolloffMode::Linear);
  EXPECT_EQ(first.transitionMode, TransitionMode::LinearFade);
  // The document leaves this field out, so its default of true has to survive parsing.
  EXPECT_TRUE(first.playInLowSettings);
  // The second entry gives its sound type as the number 62, which must resolve to the same enum
  // value as the name would.
  EXPECT_EQ(good->audioEntities[1].soundType, SoundType::repairBtnClick_2);
  EXPECT_FALSE(good->audioEntities[1].enableAudioData);

  // Each document breaks one rule: root not an object, missing "audioEntities", unknown sound
  // name, unaccepted sound number, unknown field "volume", wrong value type, a distance pair with
  // one number, and an unknown rolloff name.
  const char* bad[] = {
      R"([])",
      R"({"entries": []})",
      R"({"audioEntities": [{"soundType": "NoSuchSound"}]})",
      R"({"audioEntities": [{"soundType": 98}]})",
      R"({"audioEntities": [{"soundType": "ButtonClick", "volume": 1}]})",
      R"({"audioEntities": [{"soundType": "ButtonClick", "loop": "yes"}]})",
      R"({"audioEntities": [{"soundType": "ButtonClick", "minMaxDistance": [1]}]})",
      R"({"audioEntities": [{"rolloffMode": "Sideways"}]})",
  };
  for (const char* text : bad) {
    // Cleared each time so that a message left by the previous document cannot satisfy the check
    // for this one.
    error.clear();
    EXPECT_FALSE(AudioCollection::FromJson(nlohmann::json::parse(text), &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace
