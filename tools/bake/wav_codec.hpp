#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tl::bake {

/// Interleaved float samples, -1 to 1.
struct PcmAudio {
  int sampleRate = 44100;  ///< Hz
  int channels = 1;
  std::vector<float> samples;  ///< frames x channels, interleaved
};

/// WAV encoding and decoding in memory with libsndfile.
class WavCodec {
 public:
  /// 16-bit PCM WAV of `audio`; the same samples always give the same bytes. Empty with `error` set
  /// when libsndfile refuses.
  static std::string Encode(const PcmAudio& audio, std::string& error);

  /// The samples of any sound file libsndfile reads, or false with `error` set.
  static bool Decode(std::string_view bytes, PcmAudio& audio, std::string& error);
};

}  // namespace tl::bake
