/*
 * Turns a JSON sound recipe into PCM samples in two stages. Parse checks the document and flattens
 * events and note strings into one list of voices timed in seconds, so Render needs no notion of
 * beats or tracks. Render synthesises each voice sample by sample through oscillator, filters and
 * envelope, adds it into a shared mix and scales the mix to the peak level. It relies on what
 * Parse has established: voice lengths above zero and instrument names that exist in the map.
 */
#include "tools/bake/sound_recipe.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <numbers>
#include <set>
#include <sstream>

namespace tl::bake {
namespace {

using nlohmann::json;

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Checks the fields of one JSON object and puts the object's path before the field name in
// messages, as in "tracks[2].gain". It keeps references to the object and the error string, so
// both must outlive it.
class FieldReader {
 public:
  FieldReader(const json& object, std::string path, std::string& error)
      : object(object), path(std::move(path)), error(error) {}

  // Reads an optional number into `out`; false (with the error set) when present but out of range.
  template <class T>
  bool Number(const char* name, double low, double high, T& out) {
    const auto found = object.find(name);
    // An absent field leaves `out` as it was, so the caller's initial value is the default.
    if (found == object.end()) {
      return true;
    }
    if (!found->is_number() || !(found->get<double>() >= low && found->get<double>() <= high)) {
      std::ostringstream message;
      message << path << name << " must be a number from " << low << " to " << high;
      error = message.str();
      return false;
    }
    out = static_cast<T>(found->get<double>());
    return true;
  }

  // Refuses unknown names, so a misspelt field is reported instead of silently leaving its default
  // in place.
  bool OnlyFields(const std::set<std::string>& allowed) {
    for (const auto& [name, value] : object.items()) {
      if (!allowed.contains(name)) {
        error = path + name + " is not a known field";
        return false;
      }
    }
    return true;
  }

  const json& object;
  std::string path;
  std::string& error;
};

bool ReadInstrument(const std::string& name, const json& object, Instrument& out, std::string& error) {
  const std::string path = "instruments." + name + ".";
  if (!object.is_object()) {
    error = "instruments." + name + " must be an object";
    return false;
  }
  FieldReader reader(object, path, error);
  if (!reader.OnlyFields({"wave", "duty", "gain", "pan", "attack", "decay", "sustain", "release", "slide",
                          "vibratoRate", "vibratoDepth", "lowpass", "highpass", "frequency"})) {
    return false;
  }
  static const std::map<std::string, Instrument::Wave> kWaves{{"sine", Instrument::Wave::Sine},
                                                              {"square", Instrument::Wave::Square},
                                                              {"triangle", Instrument::Wave::Triangle},
                                                              {"saw", Instrument::Wave::Saw},
                                                              {"noise", Instrument::Wave::Noise}};
  if (const auto wave = object.find("wave"); wave != object.end()) {
    // A value that is not a string takes the same path as an unknown name, since get<std::string>
    // would throw on it.
    const auto found = wave->is_string() ? kWaves.find(wave->get<std::string>()) : kWaves.end();
    if (found == kWaves.end()) {
      error = path + "wave must be sine, square, triangle, saw or noise";
      return false;
    }
    out.wave = found->second;
  }
  return reader.Number("duty", 0.01, 0.99, out.duty) && reader.Number("gain", 0, 4, out.gain) &&
         reader.Number("pan", -1, 1, out.pan) && reader.Number("attack", 0, 10, out.attack) &&
         reader.Number("decay", 0, 10, out.decay) && reader.Number("sustain", 0, 1, out.sustain) &&
         reader.Number("release", 0, 10, out.release) && reader.Number("slide", -96, 96, out.slide) &&
         reader.Number("vibratoRate", 0, 50, out.vibratoRate) &&
         reader.Number("vibratoDepth", 0, 12, out.vibratoDepth) && reader.Number("lowpass", 0, 48000, out.lowpass) &&
         reader.Number("highpass", 0, 48000, out.highpass) && reader.Number("frequency", 1, 20000, out.frequency);
}

// One token of a note string: "C5:1.5", "C4+E4+G4:2", "r:1" (rest), "x:0.5" (unpitched hit).
bool ReadNoteToken(const std::string& token, const Instrument& instrument, std::vector<double>& frequencies,
                   double& beats, std::string& error) {
  const std::size_t colon = token.find(':');
  const std::string pitch = token.substr(0, colon);
  beats = 1.0;
  if (colon != std::string::npos) {
    const std::string length = token.substr(colon + 1);
    char* end = nullptr;
    beats = std::strtod(length.c_str(), &end);
    // strtod stops at the first character it cannot use, so the end check rejects "1.5x"; the
    // range test also turns away "nan" and "inf", which strtod accepts.
    if (length.empty() || end != length.c_str() + length.size() || !(beats > 0 && beats <= 64)) {
      error = "note \"" + token + "\" needs a length of beats above 0 and at most 64";
      return false;
    }
  }
  frequencies.clear();
  // A rest succeeds with no frequencies but with its beats set, so the caller only moves on in
  // time.
  if (pitch == "r") {
    return true;
  }
  std::size_t start = 0;
  // Splits at each plus sign. In "C4+E4+G4", 8 characters long, parts start at 0, 3 and 6, then
  // start becomes 9 and the loop ends. The <= lets an empty last part reach the pitch check, so
  // "C4+" is an error.
  while (start <= pitch.size()) {
    const std::size_t plus = std::min(pitch.find('+', start), pitch.size());
    const std::string part = pitch.substr(start, plus - start);
    if (part == "x") {
      frequencies.push_back(instrument.frequency);
    } else if (const auto frequency = SoundRecipe::NoteFrequency(part)) {
      frequencies.push_back(*frequency);
    } else {
      error = "note \"" + token + "\" has an unknown pitch \"" + part + "\"";
      return false;
    }
    start = plus + 1;
  }
  return true;
}

// Deterministic white noise: the same voice always hisses the same way.
class NoiseSource {
 public:
  // An xorshift state of zero would stay zero for good; the added 1 keeps seed 0, the first voice,
  // from starting there.
  explicit NoiseSource(std::uint64_t seed) : state(seed * 0x9e3779b97f4a7c15ull + 1) {}
  double Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // The top 53 bits fit a double exactly; dividing by 2^52 gives 0 up to 2, and subtracting 1
    // gives -1 up to but not including 1.
    return static_cast<double>(state >> 11) / static_cast<double>(1ull << 52) - 1.0;
  }

 private:
  std::uint64_t state;
};

// Smooths the jump of a square or saw wave over one sample, which keeps high notes from aliasing.
double PolyBlep(double phase, double step) {
  // Treats a jump at phase 0. The correction climbs from 0 to 1 in the last step before the wrap,
  // then from -1 back to 0 in the first step after it, so adding it to a rise from -1 to 1 takes
  // the wave through 0. step must stay below 0.5 or the two ranges overlap.
  if (phase < step) {
    const double t = phase / step;
    return t + t - t * t - 1.0;
  }
  if (phase > 1.0 - step) {
    const double t = (phase - 1.0) / step;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// Level from 0 to 1 at t seconds into a note held for length seconds. The release starts from
// whatever level was reached: with attack 0.1 and length 0.05 it fades from 0.5, not from sustain,
// so a short note has no jump.
double Envelope(const Instrument& in, double t, double length) {
  auto held = [&](double at) {
    // A zero attack or decay makes its own comparison false, so neither division is by zero.
    if (at < in.attack) {
      return at / in.attack;
    }
    if (at < in.attack + in.decay) {
      return 1.0 - (1.0 - in.sustain) * (at - in.attack) / in.decay;
    }
    return static_cast<double>(in.sustain);
  };
  if (t < length) {
    return held(t);
  }
  if (in.release <= 0) {
    return 0.0;
  }
  return std::max(0.0, held(length) * (1.0 - (t - length) / in.release));
}

}  // namespace

std::optional<double> SoundRecipe::NoteFrequency(std::string_view note) {
  static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') {
    return std::nullopt;
  }
  int semitone = kSemitones[note[0] - 'A'];
  std::size_t i = 1;
  if (note[i] == '#') {
    ++semitone;
    ++i;
  } else if (note[i] == 'b') {
    --semitone;
    ++i;
  }
  // The length is tested before note[i] is read, so "A#", where i is already 2, is refused without
  // reading past the end.
  if (i + 1 != note.size() || note[i] < '0' || note[i] > '9') {
    return std::nullopt;
  }
  // "A4" gives 12 * 5 + 9 = 69, which is 440 Hz, and "C4" gives 60, about 261.6 Hz. "Cb4" has
  // semitone -1 and gives 59, the same note as "B3".
  const int midi = 12 * (note[i] - '0' + 1) + semitone;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

std::optional<SoundRecipe> SoundRecipe::Parse(std::string_view text, std::string& error) {
  const auto doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "sound recipe is not a JSON object";
    return std::nullopt;
  }
  SoundRecipe recipe;
  FieldReader reader(doc, "", error);
  double tempo = 0;
  double bars = 0;
  double beatsPerBar = 4;
  if (!reader.OnlyFields({"sampleRate", "channels", "peak", "duration", "tempo", "bars", "beatsPerBar", "loop",
                          "instruments", "events", "tracks"}) ||
      !reader.Number("sampleRate", 8000, 96000, recipe.sampleRate) || !reader.Number("channels", 1, 2, recipe.channels) ||
      !reader.Number("peak", 0.01, 1, recipe.peak) || !reader.Number("duration", 0.001, kMaxSeconds, recipe.duration) ||
      !reader.Number("tempo", 20, 400, tempo) || !reader.Number("bars", 1, 256, bars) ||
      !reader.Number("beatsPerBar", 1, 16, beatsPerBar)) {
    return std::nullopt;
  }
  if (doc.contains("loop")) {
    if (!doc["loop"].is_boolean()) {
      error = "loop must be true or false";
      return std::nullopt;
    }
    recipe.loop = doc["loop"].get<bool>();
  }
  const double beatSeconds = tempo > 0 ? 60.0 / tempo : 0.0;
  if (bars > 0) {
    if (tempo <= 0 || doc.contains("duration")) {
      error = "bars need a tempo and replace the duration";
      return std::nullopt;
    }
    // 8 bars of 4 beats at tempo 120 last 8 * 4 * 0.5 = 16 s. The limit is tested here because
    // this product never went through Number's range check.
    recipe.duration = bars * beatsPerBar * beatSeconds;
    if (recipe.duration > kMaxSeconds) {
      error = "the bars last longer than the longest sound";
      return std::nullopt;
    }
  }

  if (!doc.contains("instruments") || !doc["instruments"].is_object() || doc["instruments"].empty()) {
    error = "instruments must be an object of named instruments";
    return std::nullopt;
  }
  for (const auto& [name, value] : doc["instruments"].items()) {
    Instrument instrument;
    if (!ReadInstrument(name, value, instrument, error)) {
      return std::nullopt;
    }
    recipe.instruments.emplace(name, instrument);
  }
  // The pointer goes into recipe.instruments, which is complete by now and not changed again in
  // Parse. A non-null result also proves that the field is a string, which later reads of
  // "instrument" depend on.
  auto instrumentOf = [&](const json& object, const std::string& path) -> const Instrument* {
    const auto name = object.find("instrument");
    if (name == object.end() || !name->is_string() || !recipe.instruments.contains(name->get<std::string>())) {
      error = path + ".instrument must name one of the instruments";
      return nullptr;
    }
    return &recipe.instruments.at(name->get<std::string>());
  };

  if (const auto events = doc.find("events"); events != doc.end()) {
    if (!events->is_array()) {
      error = "events must be an array";
      return std::nullopt;
    }
    for (std::size_t i = 0; i < events->size(); ++i) {
      const json& event = (*events)[i];
      const std::string path = "events[" + std::to_string(i) + "]";
      if (!event.is_object()) {
        error = path + " must be an object";
        return std::nullopt;
      }
      const Instrument* instrument = instrumentOf(event, path);
      if (instrument == nullptr) {
        return std::nullopt;
      }
      Voice voice;
      voice.instrument = event["instrument"].get<std::string>();
      // Pitch is settled in order of rising priority: the instrument's frequency, then the event's
      // own, then its note.
      voice.frequency = instrument->frequency;
      FieldReader eventReader(event, path + ".", error);
      if (!eventReader.OnlyFields({"instrument", "time", "length", "note", "frequency", "gain"}) ||
          !eventReader.Number("time", 0, kMaxSeconds, voice.time) ||
          !eventReader.Number("length", 0.0001, kMaxSeconds, voice.length) ||
          !eventReader.Number("frequency", 1, 20000, voice.frequency) || !eventReader.Number("gain", 0, 4, voice.gain)) {
        return std::nullopt;
      }
      // Number accepts a missing field, so this test is what keeps an event from having length 0,
      // by which Render divides.
      if (!event.contains("length")) {
        error = path + ".length is needed";
        return std::nullopt;
      }
      if (event.contains("note")) {
        const auto frequency =
            event["note"].is_string() ? NoteFrequency(event["note"].get<std::string>()) : std::nullopt;
        if (!frequency) {
          error = path + ".note must be a note name such as \"A4\"";
          return std::nullopt;
        }
        voice.frequency = *frequency;
      }
      recipe.voices.push_back(voice);
    }
  }

  if (const auto tracks = doc.find("tracks"); tracks != doc.end()) {
    if (!tracks->is_array() || beatSeconds <= 0) {
      error = "tracks must be an array, and need a tempo";
      return std::nullopt;
    }
    for (std::size_t i = 0; i < tracks->size(); ++i) {
      const json& track = (*tracks)[i];
      const std::string path = "tracks[" + std::to_string(i) + "]";
      if (!track.is_object()) {
        error = path + " must be an object";
        return std::nullopt;
      }
      const Instrument* instrument = instrumentOf(track, path);
      if (instrument == nullptr) {
        return std::nullopt;
      }
      FieldReader trackReader(track, path + ".", error);
      double startBeat = 0;
      int repeat = 1;
      float gain = 1.0f;
      if (!trackReader.OnlyFields({"instrument", "start", "repeat", "gain", "notes"}) ||
          !trackReader.Number("start", 0, 4096, startBeat) || !trackReader.Number("repeat", 1, 256, repeat) ||
          !trackReader.Number("gain", 0, 4, gain)) {
        return std::nullopt;
      }
      if (!track.contains("notes") || !track["notes"].is_string()) {
        error = path + ".notes must be a string of notes such as \"C5:1 E5:0.5 r:0.5\"";
        return std::nullopt;
      }
      // beat carries on across passes, so repeats follow each other. From start 0 at tempo 120,
      // "C5:1 E5:0.5 r:0.5" puts C5 at 0 s and E5 at 0.5 s, and the second pass begins at 1 s.
      double beat = startBeat;
      for (int pass = 0; pass < repeat; ++pass) {
        std::istringstream tokens(track["notes"].get<std::string>());
        std::string token;
        std::vector<double> frequencies;
        while (tokens >> token) {
          if (token == "|") {
            continue;  // bar lines are for the reader
          }
          double beats = 0;
          if (!ReadNoteToken(token, *instrument, frequencies, beats, error)) {
            error = path + ": " + error;
            return std::nullopt;
          }
          for (double frequency : frequencies) {
            // Tested before each push, so a long note string with a high repeat count stops at the
            // limit rather than filling memory first.
            if (recipe.voices.size() >= kMaxVoices) {
              error = "more than " + std::to_string(kMaxVoices) + " notes";
              return std::nullopt;
            }
            recipe.voices.push_back(
                Voice{track["instrument"].get<std::string>(), beat * beatSeconds, beats * beatSeconds, frequency, gain});
          }
          beat += beats;
        }
      }
    }
  }
  // Events are not counted while they are read, so the upper limit is tested here too.
  if (recipe.voices.empty() || recipe.voices.size() > kMaxVoices) {
    error = "a sound needs between 1 and " + std::to_string(kMaxVoices) + " notes or events";
    return std::nullopt;
  }
  if (recipe.duration <= 0) {
    // Without a duration the sound lasts until its last note has faded out.
    for (const auto& voice : recipe.voices) {
      recipe.duration = std::max(recipe.duration, voice.time + voice.length + recipe.instruments.at(voice.instrument).release);
    }
    if (recipe.duration > kMaxSeconds) {
      error = "the notes last longer than the longest sound";
      return std::nullopt;
    }
  }
  return recipe;
}

PcmAudio SoundRecipe::Render() const {
  PcmAudio audio;
  audio.sampleRate = sampleRate;
  audio.channels = channels;
  const auto frames = static_cast<std::size_t>(std::llround(duration * sampleRate));
  // At least one frame is kept, so the modulo by totalFrames below never divides by zero. Stereo
  // samples are interleaved, left first.
  std::vector<double> mix(std::max<std::size_t>(frames, 1) * static_cast<std::size_t>(channels), 0.0);
  const std::size_t totalFrames = mix.size() / static_cast<std::size_t>(channels);

  for (std::size_t v = 0; v < voices.size(); ++v) {
    const Voice& voice = voices[v];
    const Instrument& in = instruments.at(voice.instrument);
    const auto first = static_cast<std::size_t>(std::llround(voice.time * sampleRate));
    const auto count = static_cast<std::size_t>(std::ceil((voice.length + in.release) * sampleRate));
    // Maps pan -1 to 1 onto 0 to a quarter turn, so the squares of left and right add up to 1 and
    // the power stays even: the centre gives about 0.707 on both sides.
    const double angle = (in.pan + 1.0) * std::numbers::pi / 4.0;
    const double left = channels == 2 ? std::cos(angle) : 1.0;
    const double right = std::sin(angle);
    // The share of the distance to the input that the filter covers per sample: 1000 Hz at 44100
    // gives about 0.133. A value of 1 passes the input unchanged.
    const double lowA = in.lowpass > 0 ? 1.0 - std::exp(-kTwoPi * in.lowpass / sampleRate) : 1.0;
    const double highA = in.highpass > 0 ? 1.0 - std::exp(-kTwoPi * in.highpass / sampleRate) : 0.0;
    NoiseSource noise(v);
    double phase = 0;
    double low = 0;
    double highState = 0;
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t frame = first + i;
      if (frame >= totalFrames) {
        if (!loop) {
          break;
        }
        // The tail is folded onto the start: in a loop of 44100 frames, frame 45000 adds into
        // frame 900.
        frame %= totalFrames;
      }
      const double t = static_cast<double>(i) / sampleRate;
      // The slide reaches its full value at the end of the held part, and min keeps it there
      // during the release. With -24 the pitch is one octave down halfway and two at the end.
      double semitones = in.slide * std::min(1.0, t / voice.length);
      if (in.vibratoDepth > 0) {
        semitones += in.vibratoDepth * std::sin(kTwoPi * in.vibratoRate * t);
      }
      // step is the part of a period covered per sample. The 0.49 cap keeps it under half a
      // period, the highest pitch the sample rate can carry, and keeps PolyBlep's two ranges
      // apart.
      const double step = std::min(0.49, voice.frequency * std::pow(2.0, semitones / 12.0) / sampleRate);
      double sample = 0;
      switch (in.wave) {
        case Instrument::Wave::Sine:
          sample = std::sin(kTwoPi * phase);
          break;
        case Instrument::Wave::Square: {
          sample = phase < in.duty ? 1.0 : -1.0;
          sample += PolyBlep(phase, step);
          // Shifts the phase so that the falling edge at duty lands on 0, where PolyBlep expects
          // its jump; it is subtracted because this edge goes down.
          sample -= PolyBlep(std::fmod(phase + 1.0 - in.duty, 1.0), step);
          break;
        }
        case Instrument::Wave::Triangle:
          sample = 1.0 - 4.0 * std::fabs(phase - 0.5);
          break;
        case Instrument::Wave::Saw:
          sample = 2.0 * phase - 1.0 - PolyBlep(phase, step);
          break;
        case Instrument::Wave::Noise:
          sample = noise.Next();
          break;
      }
      // The phase is accumulated rather than computed from t, so slide and vibrato bend the pitch
      // without a jump in the waveform.
      phase = std::fmod(phase + step, 1.0);
      low += lowA * (sample - low);
      sample = low;
      if (highA > 0) {
        highState += highA * (sample - highState);
        sample -= highState;
      }
      // The envelope comes after the filters, so their stored state cannot sound on past the end
      // of the fade.
      sample *= Envelope(in, t, voice.length) * in.gain * voice.gain;
      if (channels == 2) {
        mix[2 * frame] += sample * left;
        mix[2 * frame + 1] += sample * right;
      } else {
        mix[frame] += sample;
      }
    }
  }

  double loudest = 0;
  for (double sample : mix) {
    loudest = std::max(loudest, std::fabs(sample));
  }
  // Gains thus set only the balance between voices: a mix that reaches 3.0 with peak 0.9 is
  // multiplied by 0.3, and a quiet one is raised. Silence gets scale 0 instead of a division by
  // zero.
  const double scale = loudest > 0 ? peak / loudest : 0.0;
  audio.samples.resize(mix.size());
  for (std::size_t i = 0; i < mix.size(); ++i) {
    audio.samples[i] = static_cast<float>(mix[i] * scale);
  }
  return audio;
}

}  // namespace tl::bake
