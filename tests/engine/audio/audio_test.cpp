/*
 * Tests audio from file bytes to playback. WAV data built in memory is decoded into clips, the
 * mixer is checked for its decibel arithmetic, exposed volumes and snapshot blends, and a source
 * is then played through the engine on a backend that makes no sound. In that last test the
 * engine's ticks move playback forward, so the exact frame counts and step lengths decide when the
 * clip ends.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"

namespace {

using namespace tl;

// Builds a 44-byte header followed by 16-bit samples; channels are interleaved, so samples.size()
// counts both sides of a stereo frame. The RIFF size is 36 + data because it leaves out the first
// 8 bytes of the file.
std::vector<std::uint8_t> Wav16(int rate, int channels, const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> out;
  // WAV numbers are little-endian, so the low byte goes first.
  auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i))); };
  auto u16 = [&](std::uint16_t v) { out.push_back(v & 0xFF); out.push_back(v >> 8); };
  auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
  tag("RIFF"); u32(36 + data); tag("WAVE");
  tag("fmt "); u32(16); u16(1); u16(static_cast<std::uint16_t>(channels)); u32(static_cast<std::uint32_t>(rate));
  // Byte rate, then bytes per frame, then bits per sample. For 8000 Hz stereo these are 32000, 4
  // and 16.
  u32(static_cast<std::uint32_t>(rate * channels * 2)); u16(static_cast<std::uint16_t>(channels * 2)); u16(16);
  tag("data"); u32(data);
  for (auto s : samples) u16(static_cast<std::uint16_t>(s));
  return out;
}

TEST(AudioClipTest, DecodesPcmWavAndRefusesOtherBytes) {
  // 16000 samples over 2 channels at 8000 Hz make exactly one second.
  auto bytes = Wav16(8000, 2, std::vector<std::int16_t>(8000 * 2, 1000));
  auto clip = AudioClip::FromWav(bytes, "tone");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->channels, 2);
  EXPECT_NEAR(clip->length(), 1.f, 1e-6);
  EXPECT_EQ(clip->samples[5], 1000);
  std::string error;
  // Twenty bytes end just after the fmt chunk's own header, so neither the format nor any samples
  // can be read.
  std::vector<std::uint8_t> junk(bytes.begin(), bytes.begin() + 20);
  EXPECT_EQ(AudioClip::FromWav(junk, "cut", &error), nullptr);
  EXPECT_FALSE(error.empty());
  // Long enough to hold a whole header, so it is the missing RIFF tag that counts and not the
  // length.
  std::vector<std::uint8_t> text(100, 'x');
  EXPECT_EQ(AudioClip::FromWav(text, "text"), nullptr);
  // A truncated data chunk keeps what is there.
  std::vector<std::uint8_t> shortened(bytes.begin(), bytes.end() - 4000);
  // The header still promises 32000 bytes but 28000 are left, which is 7000 frames or 0.875 s.
  auto part = AudioClip::FromWav(shortened, "part");
  ASSERT_NE(part, nullptr);
  EXPECT_LT(part->length(), 1.f);
}

TEST(AudioMixerTest, DecibelsAndGroupGains) {
  struct Case {
    float level, db;
  } cases[] = {{1.f, 0.f}, {0.5f, -6.0206f}, {0.1f, -20.f}, {0.0001f, -80.f}};
  for (auto c : cases) {
    EXPECT_NEAR(LinearToDb(c.level), c.db, 1e-3) << c.level;
  }
  // The formula would give 0.0001 here. The result must be exactly zero, so -80 dB acts as the
  // floor for silence.
  EXPECT_EQ(DbToLinear(-80.f), 0.f);

  AudioMixer mixer;
  AudioMixerGroup* music = mixer.AddGroup("Music");
  // An exposed name is just a label for a group: here "MusicVol" drives the master and "BgmVol"
  // the music group.
  mixer.ExposeVolume("MusicVol", mixer.master());
  mixer.ExposeVolume("BgmVol", music);
  EXPECT_TRUE(mixer.SetFloat("BgmVol", LinearToDb(0.5f)));
  EXPECT_TRUE(mixer.SetFloat("MusicVol", LinearToDb(0.5f)));
  // Gains multiply up the chain: 0.5 for the group times 0.5 for the master.
  EXPECT_NEAR(music->EffectiveGain(), 0.25f, 1e-5);
  EXPECT_FALSE(mixer.SetFloat("Nope", 0));
  float db = 0;
  EXPECT_TRUE(mixer.GetFloat("BgmVol", db));
  EXPECT_NEAR(db, -6.0206f, 1e-3);
}

TEST(AudioMixerTest, SnapshotsBlendOverTheirDurationAndExposedVolumesOverrideThem) {
  AudioMixer mixer;
  AudioMixerGroup* sfx = mixer.AddGroup("SFX");
  mixer.ExposeVolume("SfxVol", sfx);
  AudioMixerSnapshot* quiet = mixer.AddSnapshot("Pause", {{"SFX", -20.f}});
  quiet->TransitionTo(1.f);
  mixer.Update(0.5f);
  // Halfway through the one-second blend from 0 to -20 dB. The blend is linear in decibels, not in
  // gain.
  EXPECT_NEAR(sfx->volumeDb(), -10.f, 1e-4);
  // The total is now 1.2 s, past the end of the blend, and the volume must stop at the target
  // instead of overshooting.
  mixer.Update(0.7f);
  EXPECT_NEAR(sfx->volumeDb(), -20.f, 1e-4);
  mixer.SetFloat("SfxVol", -3.f);
  EXPECT_NEAR(sfx->volumeDb(), -3.f, 1e-4);
  // Clearing the exposed value hands the group back to the snapshot's volume.
  mixer.ClearFloat("SfxVol");
  EXPECT_NEAR(sfx->volumeDb(), -20.f, 1e-4);
}

TEST(AudioSourceTest, OnTheNullBackendASoundLastsItsClipInRealTimeAndFollowsTheMixer) {
  Engine engine;
  AudioSystem& audio = AudioSystem::Get();
  AudioMixer& mixer = audio.Mixer();
  AudioMixerGroup* sfx = mixer.AddGroup("SFX");
  mixer.ExposeVolume("SfxVol", sfx);
  auto* source = CreateGameObject("Player")->AddComponent<AudioSource>();
  source->clip = AudioClip::Silence(0.5f);
  source->outputAudioMixerGroup = sfx;
  source->volume = 0.8f;
  Time::SetTimeScale(0);  // a paused game still hears its sounds end
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  mixer.SetFloat("SfxVol", LinearToDb(0.5f));
  engine.Tick(0.1f);
  // The cast is unchecked and is valid only while the audio system runs on the null backend.
  auto& backend = static_cast<NullAudioBackend&>(audio.backend());
  EXPECT_EQ(backend.playingCount(), 1);
  source->Pause();
  // If time counted while paused, the half-second clip would be over before UnPause.
  engine.TickFrames(60);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(source->isPaused());
  source->UnPause();
  engine.TickFrames(20, 1.f / 60.f);  // 0.1 + 0.33 s
  EXPECT_TRUE(source->isPlaying());
  // 25 frames at 1/60 s plus the first 0.1 s make about 0.517 s, just past the clip's 0.5 s.
  engine.TickFrames(5, 1.f / 60.f);
  EXPECT_FALSE(source->isPlaying());
  source->loop = true;
  source->Play();
  engine.TickFrames(120);
  EXPECT_TRUE(source->isPlaying());
  source->gameObject()->SetActive(false);
  EXPECT_EQ(backend.playingCount(), 0);
  // What played is on record, with the group it was heard through.
  ASSERT_EQ(backend.played().size(), 2u);
  // Two Play calls made two records; UnPause and the repeats of the loop added none.
  EXPECT_EQ(backend.played()[0].group, "SFX");
  EXPECT_EQ(backend.played()[0].clip, source->clip->name);
}

}  // namespace
