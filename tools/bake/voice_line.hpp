#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/bake/wav_codec.hpp"

namespace tl::bake {

/// A spoken line, rendered by the espeak-ng program: JSON such as
/// {"text": "Great ride!", "voice": "en-us", "speed": 165, "pitch": 55}.
struct VoiceLine {
  static constexpr std::size_t kMaxTextLength = 1000;  // bytes

  std::string text;
  std::string voice = "en";  ///< an espeak-ng voice name: letters, digits, '-', '+', '_'
  int speed = 160;           ///< words per minute, 80 to 450
  int pitch = 50;            ///< 0 to 99
  int amplitude = 100;       ///< 0 to 200

  /// The line in `json`, or nothing with `error` naming the offending field.
  static std::optional<VoiceLine> Parse(std::string_view json, std::string& error);

  /// Runs `program` (found on PATH unless it holds a '/') with an argument array, never a shell;
  /// the text goes through a file in `tempDir`, so no part of it can be read as an option. False
  /// with `error` set when the program is missing, fails, or writes no readable WAV.
  bool Render(const std::string& program, const std::string& tempDir, PcmAudio& audio, std::string& error) const;
};

}  // namespace tl::bake
