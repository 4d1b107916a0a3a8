/*
 * Checks how sound players are lent from a shared pool and taken back, and how downloaded clips
 * are cached, released and retried. PlaySFX takes a player out of audioPool and returns a handle
 * for that one lend; once the sound has ended and the player has rested, it returns to the pool
 * and the handle tests false. The Run times are chosen to fall before or after that return. In the
 * download tests a load stays in the loader's pending queue until the test completes it, which
 * lets a test decide the order of arrival.
 */
#include <algorithm>
#include <set>

#include "tests/game/audio/audio_test_support.hpp"

namespace {

using namespace audio_testing;

class SoundPoolTest : public AudioFixture {
 protected:
  AudioManager* Make(std::vector<AudioData> effects, std::vector<AudioData> ambience, int poolSize = 3) {
    // The lists are moved out of the parameters, so the callback can fill one manager and no more.
    return MakeManager([&](AudioManager& m) {
      m.poolSize = poolSize;
      // The music list is empty so that the backend's playing count covers effects and ambience
      // alone.
      m.bgmGrp.audioCollection = Collection({});
      m.sfxGrp.audioCollection = Collection(std::move(effects));
      m.ambientGrp.audioCollection = Collection(std::move(ambience));
    });
  }
  // A player put back twice would raise the pool's size but not the size of this set, so comparing
  // both with the same number shows that no player is in the pool twice.
  static std::set<SoundEffect*> Distinct(const AudioManager& m) {
    std::set<SoundEffect*> players;
    for (auto& p : m.audioPool) players.insert(p.Get());
    return players;
  }
};

TEST_F(SoundPoolTest, FinishedAndStoppedPlayersGoBackToThePoolOnceEach) {
  struct Case {
    const char* name;
    int sounds;
    bool stopAll;  // else the sounds end by themselves
    bool gamePaused;
  } cases[] = {
      {"two sounds end", 2, false, false},
      {"five sounds grow the pool and end", 5, false, false},
      {"five sounds end under a paused game", 5, false, true},
      {"stopping all ambience", 5, true, false},
      {"stopping all ambience under a paused game", 4, true, true},
  };
  for (const Case& c : cases) {
    AudioManager* manager = Make({}, {Entry(SoundType::SurfWaveTrail, Clip("trail", 0.3f))});
    // A time scale of 0 is how the paused cases stop game time; the sounds must still end and
    // their players still come back.
    tl::Time::SetTimeScale(c.gamePaused ? 0.f : 1.f);
    std::vector<SoundEffectHandle> handles;
    for (int i = 0; i < c.sounds; ++i) handles.push_back(manager->GetAmbient().PlaySFX(SoundType::SurfWaveTrail));
    Run(0.2f);
    // At 0.2 s the 0.3 s clips are still sounding, so the count shows that the sounds play
    // together, even when five are asked of a pool of three.
    EXPECT_EQ(backend().playingCount(), c.sounds) << c.name;
    EXPECT_EQ(manager->GetAmbient().audiosActive.size(), static_cast<std::size_t>(c.sounds)) << c.name;
    if (c.stopAll) manager->GetAmbient().StopAllSFX();
    Run(3.f);
    // Players added to meet demand stay in the pool: five sounds leave max(5, 3) = 5 players,
    // while two sounds leave the original 3.
    const std::size_t expected = static_cast<std::size_t>(std::max(c.sounds, manager->poolSize));
    EXPECT_EQ(manager->audioPool.size(), expected) << c.name;
    EXPECT_EQ(Distinct(*manager).size(), expected) << c.name;
    EXPECT_TRUE(manager->GetAmbient().audiosActive.empty()) << c.name;
    EXPECT_EQ(backend().playingCount(), 0) << c.name;
    for (auto& h : handles) EXPECT_FALSE(h) << c.name << ": a handle outlived its lend";
    // The time scale is shared by the whole engine, so it is put back before the next case or test
    // runs.
    tl::Time::SetTimeScale(1.f);
    tl::Destroy(manager->gameObject());
    engine.Tick(kFrame);
  }
}

TEST_F(SoundPoolTest, AStaleHandleCannotTouchTheNextCallersSound) {
  AudioManager* manager = Make(
      {Entry(SoundType::ButtonClick, Clip("click", 0.1f)), Entry(SoundType::CoinCollection, Clip("coin", 5.f))}, {}, 1);
  SoundEffectHandle click = manager->GetSfx().PlaySFX(SoundType::ButtonClick);
  SoundEffect* player = click.Get();
  ASSERT_NE(player, nullptr);
  // This covers the 0.1 s click and the rest after it, so the single player is free again for the
  // coin.
  Run(1.5f);
  ASSERT_EQ(manager->audioPool.size(), 1u);
  SoundEffectHandle coin = manager->GetSfx().PlaySFX(SoundType::CoinCollection);
  // Both handles now concern the same player object, so its address cannot tell them apart; the
  // old handle has to know that its lend is over.
  ASSERT_EQ(coin.Get(), player) << "a pool of one hands out the same player";
  Run(0.2f);
  ASSERT_TRUE(coin.IsPlaying());
  // A stop and a play through the old handle are both tried, since either could disturb the coin
  // sound.
  click.StopSource();
  click.Play();
  EXPECT_FALSE(click.IsPlaying());
  Run(0.2f);
  EXPECT_TRUE(coin.IsPlaying());
  EXPECT_EQ(backend().playingCount(), 1);
  coin.StopSource();
  // No tick lies between the stop and these checks: stopping through a live handle silences the
  // sound and gives the player back at once, without the rest.
  EXPECT_EQ(backend().playingCount(), 0);
  EXPECT_EQ(manager->audioPool.size(), 1u);
}

TEST_F(SoundPoolTest, ATypeWithoutAnEntryPlaysNothingAndItsPlayerComesBack) {
  AudioData disabled = Entry(SoundType::LevelUp, Clip("level", 1.f));
  // A disabled entry counts as no entry at all, so the lookups below come back empty.
  disabled.enableAudioData = false;
  AudioManager* manager = Make({disabled}, {});
  EXPECT_FALSE(manager->GetSfx().GetSoundEffectFor(SoundType::LevelUp, glm::vec3(1, 2, 3)));
  EXPECT_FALSE(manager->GetSfx().GetAudioDataFor(SoundType::LevelUp));
  SoundEffectHandle nothing = manager->GetSfx().PlaySFX(SoundType::LevelUp);
  EXPECT_TRUE(nothing);
  // One of three players is out. The failed GetSoundEffectFor above therefore took none, whereas
  // PlaySFX lends a player even when it has nothing to play.
  EXPECT_EQ(manager->audioPool.size(), 2u);
  Run(0.5f);
  EXPECT_EQ(backend().playingCount(), 0);
  EXPECT_FALSE(nothing.IsPlaying());
  // The silent player is also returned through the normal wait; by 1.5 s in total the pool is full
  // again.
  Run(1.f);
  EXPECT_EQ(manager->audioPool.size(), 3u);
  EXPECT_FALSE(nothing);
}

TEST_F(SoundPoolTest, PositionalEntriesPlayFlatInLowSettingsOrTakeDefaultDistances) {
  struct Case {
    bool playInLowSettings;
    glm::vec2 distances;
    float blend, minDistance, maxDistance;
  } cases[] = {
      {true, {0, 0}, 0.f, 1.f, 500.f},
      {false, {0, 0}, 1.f, 20.f, 50.f},
      {false, {4, 9}, 1.f, 4.f, 9.f},
  };
  // An entry marked for low settings loses its spatial blend and keeps the distances 1 and 500.
  // Otherwise a zero pair is replaced by 20 and 50, and a given pair such as 4 and 9 is used as it
  // stands.
  for (const Case& c : cases) {
    AudioData splash = Entry(SoundType::WaterSplash, Clip("splash", 1.f));
    splash.spatialBlend = 1.f;
    splash.playInLowSettings = c.playInLowSettings;
    splash.minMaxDistance = c.distances;
    AudioManager* manager = Make({}, {splash});
    tl::GameObject* rock = tl::CreateGameObject("Rock");
    SoundEffectHandle handle = manager->GetAmbient().GetSoundEffectFor(SoundType::WaterSplash, rock->transform());
    ASSERT_TRUE(handle);
    // The player is moved under the given transform, so a positional sound follows that object.
    EXPECT_EQ(handle->transform()->parent(), rock->transform());
    handle.Play();
    tl::AudioSource* source = handle->audioSource.Get();
    EXPECT_FLOAT_EQ(source->spatialBlend, c.blend);
    EXPECT_FLOAT_EQ(source->minDistance, c.minDistance);
    EXPECT_FLOAT_EQ(source->maxDistance, c.maxDistance);
    // The player hangs under the rock, so the rock is destroyed along with the manager before the
    // next case.
    tl::Destroy(manager->gameObject());
    tl::Destroy(rock);
    engine.Tick(kFrame);
  }
}

TEST_F(SoundPoolTest, AmbiencePausedWithTheGameHoldsItsSoundsAndResumesThem) {
  AudioManager* manager = Make({}, {Entry(SoundType::SurfingOnWaterAmbiance, Clip("sea", 1.f))});
  SoundEffectHandle sea = manager->GetAmbient().PlaySFX(SoundType::SurfingOnWaterAmbiance);
  Run(0.5f);
  manager->PlayOnGamePauseSounds(true);
  // The wait is longer than the half second left of the clip, so a sound that kept running would
  // have ended and gone back to the pool.
  Run(3.f);
  EXPECT_EQ(sea->audioSourceState, AudioSourceState::Paused);
  EXPECT_EQ(manager->audioPool.size(), 2u);
  manager->PlayOnGamePauseSounds(false);
  // About 0.8 s of the 1 s clip has been played by now, so it is still sounding if it resumed
  // where it was held.
  Run(0.3f);
  EXPECT_TRUE(sea.IsPlaying());
  Run(3.f);
  EXPECT_EQ(manager->audioPool.size(), 3u);
}

TEST_F(SoundPoolTest, APlayerPausedDuringItsRestPlaysItsNextSound) {
  AudioManager* manager = Make(
      {},
      {Entry(SoundType::CoinCollectionInGame, Clip("coin", 0.1f)), Entry(SoundType::SurfWaveTrail, Clip("trail", 5.f))},
      1);
  manager->GetAmbient().PlaySFX(SoundType::CoinCollectionInGame);
  Run(0.4f);  // ended, resting before it goes back
  manager->PlayOnGamePauseSounds(true);
  Run(2.f);
  // The pause does not keep a resting player out of the pool: its sound had already ended.
  ASSERT_EQ(manager->audioPool.size(), 1u);
  // Ambience has not been resumed at this point. The pause that reached the player during its last
  // lend must not hold back the new sound.
  SoundEffectHandle next = manager->GetAmbient().PlaySFX(SoundType::SurfWaveTrail);
  Run(0.2f);
  EXPECT_TRUE(next.IsPlaying());
}

TEST_F(SoundPoolTest, PausedInterfaceSoundsCountAsFinished) {
  AudioManager* manager = Make({Entry(SoundType::ButtonClick, Clip("click", 5.f))}, {});
  SoundEffectHandle click = manager->GetSfx().PlaySFX(SoundType::ButtonClick);
  Run(0.3f);
  manager->SetVolumeIsOn(AudioComponentSettingType::Sfx, false);
  // Only 1.8 s of the 5 s click could have passed, so it is the switch-off that ends the lend.
  // Paused ambience, by contrast, keeps its player.
  Run(1.5f);
  EXPECT_FALSE(click);
  EXPECT_EQ(manager->audioPool.size(), 3u);
}

// Groups the tests whose entries have a key to load in place of a clip; the fixture itself adds
// nothing.
class ClipDownloadTest : public SoundPoolTest {};

TEST_F(ClipDownloadTest, TwoPlayersOfOneTypeShareTheCachedClipAndTheLaterLoadIsReleased) {
  AudioManager* manager = Make({Entry(SoundType::CharIntro_1, nullptr, "audio/voice_m_intro_01")}, {});
  SoundEffectHandle a = manager->GetSfx().PlaySFX(SoundType::CharIntro_1);
  SoundEffectHandle b = manager->GetSfx().PlaySFX(SoundType::CharIntro_1);
  EXPECT_EQ(a->audioSourceState, AudioSourceState::Downloading);
  // Neither load has arrived yet, so the second player finds no cached clip and asks for its own.
  ASSERT_EQ(loader->pending.size(), 2u);
  EXPECT_EQ(loader->pending[0].key, "audio/voice_m_intro_01");
  tl::AudioClipPtr first = Clip("first", 1.f), second = Clip("second", 1.f);
  loader->CompleteNext(first);
  loader->CompleteNext(second);
  // The first clip to arrive becomes the cached one. The second is surplus and is released, and
  // both players use the first.
  EXPECT_EQ(manager->CachedClip(SoundType::CharIntro_1), first);
  ASSERT_EQ(loader->released.size(), 1u);
  EXPECT_EQ(loader->released[0], second);
  Run(0.3f);
  EXPECT_TRUE(a.IsPlaying());
  EXPECT_TRUE(b.IsPlaying());
  EXPECT_EQ(a->audioSource->clip, first);
  EXPECT_EQ(b->audioSource->clip, first);
  Run(2.f);
  manager->GetSfx().PlaySFX(SoundType::CharIntro_1);
  EXPECT_EQ(loader->loads, 2) << "a cached clip is not downloaded again";

  manager->PlayOnMainMenuSounds();
  // Going to the main menu empties the cache and releases the clip it held.
  EXPECT_EQ(manager->CachedClip(SoundType::CharIntro_1), nullptr);
  EXPECT_EQ(loader->released.size(), 2u);
  EXPECT_EQ(loader->released[1], first);
}

TEST_F(ClipDownloadTest, AFailedDownloadIsSkippedAndNotRetriedUntilItsBackOffPassed) {
  AudioManager* manager = Make({Entry(SoundType::ProfileIntro_1, nullptr, "audio/voice_m_profile_01")}, {});
  SoundEffectHandle first = manager->GetSfx().PlaySFX(SoundType::ProfileIntro_1);
  // A null clip is how a load reports failure.
  loader->CompleteNext(nullptr);
  EXPECT_TRUE(manager->IsBackingOff(SoundType::ProfileIntro_1));
  Run(1.2f);
  EXPECT_FALSE(first) << "the skipped sound's player went back";
  EXPECT_EQ(manager->audioPool.size(), 3u);

  manager->GetSfx().PlaySFX(SoundType::ProfileIntro_1);
  EXPECT_EQ(loader->loads, 1) << "within the back-off nothing is downloaded";
  // With the 1.2 s already run, more than the first back-off has passed, so the next request may
  // load again.
  Run(AudioManager::kFirstRetrySeconds);
  manager->GetSfx().PlaySFX(SoundType::ProfileIntro_1);
  ASSERT_EQ(loader->loads, 2);
  loader->CompleteNext(nullptr);
  // This is 0.1 s beyond the first waiting time but short of twice that time. The next Run brings
  // the total to two waiting times plus 0.1 s, past the doubled back-off.
  Run(AudioManager::kFirstRetrySeconds + 0.1f);
  EXPECT_TRUE(manager->IsBackingOff(SoundType::ProfileIntro_1)) << "the second failure waits twice as long";
  Run(AudioManager::kFirstRetrySeconds);
  SoundEffectHandle later = manager->GetSfx().PlaySFX(SoundType::ProfileIntro_1);
  ASSERT_EQ(loader->loads, 3);
  loader->CompleteNext(Clip("profile", 1.f));
  // A successful load clears the back-off.
  EXPECT_FALSE(manager->IsBackingOff(SoundType::ProfileIntro_1));
  Run(0.3f);
  EXPECT_TRUE(later.IsPlaying());
}

TEST_F(ClipDownloadTest, APreDownloadThatArrivesLateKeepsThePlayersClip) {
  AudioData wave = Entry(SoundType::SurfWaveTrail, nullptr, "audio/wave");
  wave.preDownloadClip = true;
  AudioManager* manager = Make({}, {});
  manager->ambientGrp.inGameCollection = Collection({wave});
  manager->PlayOnInGameSounds();
  // The one pending load comes from entering the game, before any sound of this type was played.
  ASSERT_EQ(loader->pending.size(), 1u);
  manager->GetAmbient().PlaySFX(SoundType::SurfWaveTrail);
  ASSERT_EQ(loader->pending.size(), 2u);
  tl::AudioClipPtr players = Clip("player's", 1.f), early = Clip("pre-download", 1.f);
  std::swap(loader->pending[0], loader->pending[1]);  // the player's load lands first
  loader->CompleteNext(players);
  loader->CompleteNext(early);
  // The cache keeps whichever clip lands first, not the one asked for first, so the clip in use by
  // the player is not the one released.
  EXPECT_EQ(manager->CachedClip(SoundType::SurfWaveTrail), players);
  ASSERT_EQ(loader->released.size(), 1u);
  EXPECT_EQ(loader->released[0], early);
}

}  // namespace
