#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tl {

/// Decoded sound: interleaved 16-bit samples. Shared by the cache and the sources that play it.
struct AudioClip {
  std::string name;
  int sampleRate = 44100;  ///< Hz
  int channels = 1;
  std::vector<std::int16_t> samples;  ///< interleaved
  std::vector<std::uint8_t> encoded;  ///< the WAV bytes it came from (backends may want them)

  std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  /// Seconds.
  float length() const { return sampleRate > 0 ? static_cast<float>(frames()) / static_cast<float>(sampleRate) : 0.f; }

  /// Decodes a RIFF/WAVE file of 8/16/24/32-bit PCM or 32-bit float; nothing for anything else.
  static std::shared_ptr<AudioClip> FromWav(std::span<const std::uint8_t> bytes, std::string name, std::string* error = nullptr);
  /// A clip of silence (tests, placeholders for a clip that failed to load).
  static std::shared_ptr<AudioClip> Silence(float seconds, int sampleRate = 22050);
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace tl
