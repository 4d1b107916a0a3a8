#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/bake/wav_codec.hpp"

namespace tl::bake {

/// How one instrument of a recipe sounds.
struct Instrument {
  enum class Wave { Sine, Square, Triangle, Saw, Noise };
  Wave wave = Wave::Sine;
  float duty = 0.5f;          ///< square: fraction of the period that is high
  float gain = 0.5f;          ///< linear, 0 to 4
  float pan = 0.0f;           ///< -1 left to 1 right (stereo recipes)
  float attack = 0.005f;      ///< s, 0 to full level
  float decay = 0.05f;        ///< s, full level to sustain
  float sustain = 0.7f;       ///< level held while the note is down, 0 to 1
  float release = 0.05f;      ///< s, from the note's end to silence
  float slide = 0.0f;         ///< semitones the pitch moves over the note's length (a kick: -24)
  float vibratoRate = 0.0f;   ///< Hz
  float vibratoDepth = 0.0f;  ///< semitones
  float lowpass = 0.0f;       ///< Hz cut-off of a one-pole low-pass; 0 for none
  float highpass = 0.0f;      ///< Hz cut-off of a one-pole high-pass; 0 for none
  float frequency = 440.0f;   ///< Hz of an unpitched hit ("x")
};

/// One sounding note, placed in seconds.
struct Voice {
  std::string instrument;
  double time = 0;    ///< s from the start
  double length = 0;  ///< s the note is held (the release follows)
  double frequency = 440;  ///< Hz
  float gain = 1.0f;
};

/// A synthesised sound: instruments and the notes they play, as JSON. Sound effects place "events"
/// in seconds; music places "tracks" of note strings in beats at a "tempo". See content/README.md
/// for the whole format.
struct SoundRecipe {
  static constexpr double kMaxSeconds = 120.0;
  static constexpr std::size_t kMaxVoices = 20000;

  int sampleRate = 44100;  ///< Hz
  int channels = 1;
  float peak = 0.9f;      ///< the mix is scaled so its loudest sample has this level
  double duration = 0;    ///< s
  bool loop = false;      ///< sound that runs past the end wraps to the start, for seamless loops
  std::map<std::string, Instrument> instruments;
  std::vector<Voice> voices;

  /// The recipe in `text`, or nothing with `error` naming the offending field.
  static std::optional<SoundRecipe> Parse(std::string_view text, std::string& error);

  /// The frequency of a note name such as "A4" (440 Hz), "C#5" or "Bb3"; nothing for anything else.
  static std::optional<double> NoteFrequency(std::string_view note);

  /// Renders the recipe; the same recipe always gives the same samples.
  PcmAudio Render() const;
};

}  // namespace tl::bake
