/*
 * Plays short clips through an AudioManager and checks which music tracks are heard, in what order
 * and with what gaps. Make builds the manager with a lobby list and a run list, Listen ticks the
 * engine and notes the moments when music goes from silent to playing, and Names drops the times
 * when the order alone matters. Engine time moves only while a test ticks it, so a second Listen
 * carries on from where the first one stopped. Tests that loop over several managers destroy the
 * old one and tick before making the next.
 */
#include <set>

#include "engine/core/random.hpp"
#include "tests/game/audio/audio_test_support.hpp"

namespace {

using namespace audio_testing;

constexpr float kTrackSeconds = 0.5f;

class MusicTest : public AudioFixture {
 protected:
  /// A manager whose music has `lobby` lobby tracks ("lobby0"...) and `run` run tracks ("run0"...).
  AudioManager* Make(int lobby, int run, float transitionDelay = 0.f) {
    std::vector<AudioData> tracks;
    for (int i = 0; i < lobby; ++i)
      tracks.push_back(Entry(SoundType::BgmNormal, Clip("lobby" + std::to_string(i), kTrackSeconds)));
    for (int i = 0; i < run; ++i)
      tracks.push_back(Entry(SoundType::BgmGamePlay, Clip("run" + std::to_string(i), kTrackSeconds)));
    // The callback borrows the local track list and the delay by reference, so it has to run
    // before Make returns.
    return MakeManager([&](AudioManager& m) {
      m.bgmGrp.audioCollection = Collection(tracks);
      m.bgmGrp.transitionDelay = transitionDelay;
    });
  }
  /// The names of the next `count` tracks heard, with the time each started (s from now).
  std::vector<std::pair<std::string, float>> Listen(AudioManager& m, int count, float limit = 60.f) {
    std::vector<std::pair<std::string, float>> heard;
    // Starting from false means that a track already sounding at the call is recorded at time 0.
    // Tests that expect silence rely on this to notice music that did not stop.
    bool wasPlaying = false;
    // The limit ends the wait when nothing plays; the caller then gets fewer entries than it asked
    // for.
    for (float t = 0; t < limit && static_cast<int>(heard.size()) < count; t += kFrame) {
      const bool playing = m.IsMusicPlaying();
      // A start is seen as a change from silence, so two tracks are told apart by at least one
      // silent sample between them.
      if (playing && !wasPlaying) heard.emplace_back(m.CurrentMusicClip()->name, t);
      wasPlaying = playing;
      engine.Tick(kFrame);
    }
    return heard;
  }
  static std::vector<std::string> Names(const std::vector<std::pair<std::string, float>>& heard) {
    std::vector<std::string> names;
    for (auto& h : heard) names.push_back(h.first);
    return names;
  }
};

TEST_F(MusicTest, TracksFollowEachOtherInThePlayOrder) {
  struct Case {
    BgmPlayOrder order;
    bool run;
    std::vector<std::string> expected;
  } cases[] = {
      {BgmPlayOrder::InOrder, false, {"lobby0", "lobby1", "lobby2", "lobby0", "lobby1"}},
      {BgmPlayOrder::Reverse, false, {"lobby1", "lobby0", "lobby2", "lobby1", "lobby0"}},
      {BgmPlayOrder::InOrder, true, {"run0", "run1", "run0"}},
  };
  // With three lobby tracks the reverse order opens on lobby1 and goes 1, 0, 2, 1, 0, wrapping
  // from the first track to the last.
  for (const Case& c : cases) {
    AudioManager* manager = Make(3, 2);
    manager->GetBGM().PlayBGM(c.order, c.run);
    EXPECT_EQ(Names(Listen(*manager, static_cast<int>(c.expected.size()))), c.expected);
    tl::Destroy(manager->gameObject());
    engine.Tick(kFrame);
  }
}

TEST_F(MusicTest, RandomOrderCanStartOnAnyTrack) {
  struct Case {
    BgmPlayOrder order;
    int current, count;
    int next;
  } cases[] = {{BgmPlayOrder::InOrder, -1, 3, 0}, {BgmPlayOrder::InOrder, 2, 3, 0}, {BgmPlayOrder::Reverse, 0, 3, 2},
               {BgmPlayOrder::Reverse, -1, 1, 0}, {BgmPlayOrder::InOrder, 5, 3, 0}, {BgmPlayOrder::Random, 0, 0, -1}};
  // A current index of -1 stands for nothing played yet, and an empty list gives -1 as the result.
  // Stepping back from 0 in a list of three wraps to 2.
  for (const Case& c : cases) EXPECT_EQ(BGMGroupMixer::NextIndex(c.order, c.current, c.count), c.next);

  std::set<int> firsts;
  for (int i = 0; i < 200; ++i) {
    const int n = BGMGroupMixer::NextIndex(BgmPlayOrder::Random, -1, 3);
    // The range check comes before the insert because 0, 1 and 3 would also make a set of three.
    ASSERT_TRUE(n >= 0 && n < 3) << n;
    firsts.insert(n);
  }
  EXPECT_EQ(firsts.size(), 3u);
}

TEST_F(MusicTest, TheLobbyAndRunSetsPlayTheirOwnLists) {
  AudioManager* manager = Make(2, 3);
  manager->PlayOnMainMenuSounds();
  EXPECT_EQ(Names(Listen(*manager, 2)), (std::vector<std::string>{"lobby0", "lobby1"}));
  manager->PlayOnInGameSounds();
  // The first Listen returned while lobby1 was sounding, so this one also shows that the switch
  // cut it off.
  const auto heard = Names(Listen(*manager, 4));
  ASSERT_EQ(heard.size(), 4u);
  // Searching backwards from position 0 can match only at the start of the name. The order of the
  // run tracks is left open.
  for (const std::string& name : heard) EXPECT_EQ(name.rfind("run", 0), 0u) << name;
  EXPECT_TRUE(manager->GetBGM().isGamePlayBGM);
}

TEST_F(MusicTest, AnEmptyListPlaysNothing) {
  AudioManager* manager = Make(2, 0);
  manager->GetBGM().PlayBGM(BgmPlayOrder::Random, true);
  EXPECT_TRUE(Listen(*manager, 1, 5.f).empty());
  EXPECT_EQ(backend().playingCount(), 0);
  // The manager still has to play its filled lobby list after a request for the empty run list.
  manager->PlayOnMainMenuSounds();
  EXPECT_EQ(Names(Listen(*manager, 1)), std::vector<std::string>{"lobby0"});
}

TEST_F(MusicTest, MusicAskedForWhileSwitchedOffStartsWhenSwitchedOn) {
  // The setting is off before the manager is made, so the request for music arrives while music is
  // off.
  data->userSettings().Music = false;
  AudioManager* manager = Make(2, 0);
  manager->PlayOnMainMenuSounds();
  EXPECT_TRUE(Listen(*manager, 1, 3.f).empty());
  manager->SetVolumeIsOn(AudioComponentSettingType::Bgm, true);
  EXPECT_EQ(Names(Listen(*manager, 2)), (std::vector<std::string>{"lobby0", "lobby1"}));
  // Switching off mid-track holds it; switching on goes on with the same track.
  Run(0.2f);
  manager->SetVolumeIsOn(AudioComponentSettingType::Bgm, false);
  // Three seconds exceed the rest of the half-second track plus the 1.1 s gap, so a track that was
  // merely muted would have given way to another.
  Run(3.f);
  EXPECT_FALSE(manager->IsMusicPlaying());
  EXPECT_EQ(manager->CurrentMusicClip()->name, "lobby1");
  manager->SetVolumeIsOn(AudioComponentSettingType::Bgm, true);
  EXPECT_TRUE(manager->IsMusicPlaying());
}

TEST_F(MusicTest, TheNextTrackStartsAfterTheDelayTheRestAndTheStartWait) {
  struct Case {
    float transitionDelay;
    float gap;  // s from the end of one track to the start of the next
  } cases[] = {{0.f, 1.1f}, {0.05f, 1.1f}, {2.f, 3.1f}};
  // A delay of 0.05 s leaves the gap at 1.1 s, as with no delay, while 2 s is added in full: 2 +
  // 1.1 = 3.1 s.
  for (const Case& c : cases) {
    AudioManager* manager = Make(2, 0, c.transitionDelay);
    manager->GetBGM().PlayBGM(BgmPlayOrder::InOrder, false);
    const auto heard = Listen(*manager, 2);
    ASSERT_EQ(heard.size(), 2u);
    // Both times are starts, so the track's own length is added: the last case expects 0.5 + 3.1 =
    // 3.6 s. Listen samples once a frame, hence the tolerance of two frames.
    EXPECT_NEAR(heard[1].second - heard[0].second, kTrackSeconds + c.gap, 2 * kFrame) << c.transitionDelay;
    tl::Destroy(manager->gameObject());
    engine.Tick(kFrame);
  }
}

TEST_F(MusicTest, StoppingTheMusicDoesNotChainToTheNextTrack) {
  AudioManager* manager = Make(2, 0);
  manager->PlayOnMainMenuSounds();
  ASSERT_EQ(Listen(*manager, 1).size(), 1u);
  manager->JustStopSounds();
  // Five seconds is well past the usual 1.1 s gap, so a chained track would have been heard.
  EXPECT_TRUE(Listen(*manager, 1, 5.f).empty());
}

}  // namespace
