/*
 * Checks sound recipes from their JSON text to the finished samples. Parse turns a recipe into a
 * duration and a list of voices timed in seconds, Render turns those into audio, and WavCodec
 * carries the audio to a WAV and back. A failed Parse returns nothing and fills the error string,
 * which has to name the field at fault.
 */
#include "tools/bake/sound_recipe.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/bake/wav_codec.hpp"

namespace {

using tl::bake::SoundRecipe;

TEST(SoundRecipe, NoteNamesGiveEqualTemperedFrequencies) {
  // A semitone is a factor of 2 to the power 1/12, counted from A4 at 440 Hz. C4 lies nine
  // semitones lower: 440 × 2^(-9/12) = 261.6256. C#4 and Db4 are the same pitch.
  const std::pair<const char*, double> cases[] = {
      {"A4", 440.0}, {"A5", 880.0}, {"C4", 261.6256}, {"C#4", 277.1826}, {"Db4", 277.1826}, {"Bb3", 233.0819},
  };
  for (const auto& [note, hz] : cases) {
    const auto frequency = SoundRecipe::NoteFrequency(note);
    ASSERT_TRUE(frequency) << note;
    EXPECT_NEAR(*frequency, hz, 0.001) << note;
  }
  // A name is a capital letter from A to G, at most one accidental and a single octave digit. Each
  // of these breaks one part of that.
  for (const char* bad : {"", "A", "H4", "a4", "A#", "A10", "C##4"}) {
    EXPECT_FALSE(SoundRecipe::NoteFrequency(bad)) << bad;
  }
}

TEST(SoundRecipe, TracksPlaceNotesInBeatsAndBarsSetTheLength) {
  std::string error;
  const auto recipe = SoundRecipe::Parse(R"({"tempo": 120, "bars": 2, "beatsPerBar": 4, "loop": true,
      "instruments": {"lead": {"release": 0}},
      "tracks": [{"instrument": "lead", "start": 1, "repeat": 2, "notes": "C5:1 | r:0.5 C4+E4:0.5"}]})",
                                         error);
  ASSERT_TRUE(recipe) << error;
  EXPECT_DOUBLE_EQ(recipe->duration, 4.0);  // 8 beats at 0.5 s
  // One pass holds three notes, C5, C4 and E4, and is played twice. The rest and the bar mark make
  // no voice. A pass lasts 2 beats, or 1 s, so the second begins at 0.5 + 1 = 1.5 s.
  ASSERT_EQ(recipe->voices.size(), 6u);
  EXPECT_DOUBLE_EQ(recipe->voices[0].time, 0.5);
  EXPECT_DOUBLE_EQ(recipe->voices[1].time, 1.25);  // after C5 and the rest
  EXPECT_DOUBLE_EQ(recipe->voices[2].time, 1.25);  // the chord's second note
  EXPECT_DOUBLE_EQ(recipe->voices[3].time, 1.5);   // the second pass
  EXPECT_DOUBLE_EQ(recipe->voices[1].length, 0.25);
}

TEST(SoundRecipe, RenderingIsDeterministicNormalisedAndLoopsWrap) {
  std::string error;
  // One long noise hit that starts late and runs past the end: a loop wraps its tail to the start.
  const char* text = R"({"sampleRate": 8000, "duration": 1, "loop": true, "peak": 0.5,
      "instruments": {"hiss": {"wave": "noise", "attack": 0, "decay": 0, "sustain": 1, "release": 0}},
      "events": [{"instrument": "hiss", "time": 0.9, "length": 0.3}]})";
  const auto recipe = SoundRecipe::Parse(text, error);
  ASSERT_TRUE(recipe) << error;
  const auto audio = recipe->Render();
  ASSERT_EQ(audio.samples.size(), 8000u);
  // The wave is noise, so two equal renderings show that its random values repeat from run to run.
  EXPECT_EQ(recipe->Render().samples, audio.samples);
  float loudest = 0;
  for (float s : audio.samples) {
    loudest = std::max(loudest, std::fabs(s));
  }
  EXPECT_NEAR(loudest, 0.5f, 1e-6);
  // The hit lasts from 0.9 to 1.2 s, samples 7200 to 9600. The part beyond 8000 wraps to samples 0
  // to 1600, which covers index 100 but not 4000.
  EXPECT_NE(audio.samples[100], 0.0f);   // the wrapped tail
  EXPECT_EQ(audio.samples[4000], 0.0f);  // silence in the middle

  std::string encodeError;
  const std::string wav = tl::bake::WavCodec::Encode(audio, encodeError);
  EXPECT_EQ(wav, tl::bake::WavCodec::Encode(recipe->Render(), encodeError));
  tl::bake::PcmAudio decoded;
  ASSERT_TRUE(tl::bake::WavCodec::Decode(wav, decoded, encodeError)) << encodeError;
  EXPECT_EQ(decoded.sampleRate, 8000);
  EXPECT_EQ(decoded.samples.size(), audio.samples.size());
}

TEST(SoundRecipe, WithoutADurationTheSoundEndsWhenItsLastNoteFades) {
  std::string error;
  const auto recipe = SoundRecipe::Parse(R"({"instruments": {"a": {"release": 0.25}},
      "events": [{"instrument": "a", "time": 0.5, "length": 0.25}, {"instrument": "a", "length": 0.1}]})",
                                         error);
  ASSERT_TRUE(recipe) << error;
  // The first note ends at 0.5 + 0.25 and fades for 0.25 more, giving 1.0 s. The second is over at
  // 0.35 s, so the latest end counts and not the last entry in the list.
  EXPECT_DOUBLE_EQ(recipe->duration, 1.0);
}

TEST(SoundRecipe, RefusesMalformedRecipesNamingTheField) {
  // Each recipe is paired with a part of its error. In the first case about length, a beat at
  // tempo 20 lasts 3 s, so 256 bars of 16 beats come to 12288 s. In the second, a start at 100 s
  // plus a length of 100 s gives 200 s without any bars.
  const std::pair<const char*, const char*> cases[] = {
      {"nope", "not a JSON object"},
      {R"({"events": []})", "instruments"},
      {R"({"instruments": {"a": {}}})", "between 1 and"},
      {R"({"instruments": {"a": {"wave": "organ"}}, "events": []})", "instruments.a.wave"},
      {R"({"instruments": {"a": {"gain": 99}}, "events": []})", "instruments.a.gain"},
      {R"({"instruments": {"a": {"volume": 1}}, "events": []})", "instruments.a.volume is not a known field"},
      {R"({"sampleRate": 100, "instruments": {"a": {}}})", "sampleRate"},
      {R"({"instruments": {"a": {}}, "events": [{"instrument": "b", "length": 1}]})", "events[0].instrument"},
      {R"({"instruments": {"a": {}}, "events": [{"instrument": "a"}]})", "events[0].length"},
      {R"({"instruments": {"a": {}}, "events": [{"instrument": "a", "length": 1, "time": -1}]})", "events[0].time"},
      {R"({"instruments": {"a": {}}, "tracks": [{"instrument": "a", "notes": "C5"}]})", "need a tempo"},
      {R"({"tempo": 100, "instruments": {"a": {}}, "tracks": [{"instrument": "a", "notes": "C5:0"}]})", "tracks[0]"},
      {R"({"tempo": 100, "instruments": {"a": {}}, "tracks": [{"instrument": "a", "notes": "Q5:1"}]})", "unknown pitch"},
      {R"({"tempo": 100, "instruments": {"a": {}}, "tracks": [{"instrument": "a", "notes": 5}]})", "tracks[0].notes"},
      {R"({"bars": 4, "instruments": {"a": {}}, "events": [{"instrument": "a", "length": 1}]})", "bars need a tempo"},
      {R"({"tempo": 20, "bars": 256, "beatsPerBar": 16, "instruments": {"a": {}},
           "events": [{"instrument": "a", "length": 1}]})",
       "longer than the longest sound"},
      {R"({"instruments": {"a": {}}, "events": [{"instrument": "a", "length": 100, "time": 100}]})",
       "longer than the longest sound"},
  };
  for (const auto& [text, expected] : cases) {
    std::string error;
    EXPECT_FALSE(SoundRecipe::Parse(text, error)) << text;
    EXPECT_NE(error.find(expected), std::string::npos) << text << "\n got: " << error;
  }
}

}  // namespace
