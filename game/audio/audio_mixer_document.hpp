#pragma once
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/audio/audio_mixer.hpp"

namespace Quillmere::AudioPooling {

/// The mixer as a JSON document among the build's resources:
///   {"name": "Main",
///    "groups": [{"name": "Music"}, {"name": "MusicMix", "parent": "Music"}],
///    "exposed": {"MusicVolume": "Music"},
///    "snapshots": {"MainMenu": {"MusicMix": 0}, "OnGamePause": {"MusicMix": -12}}}
/// Groups are listed parents first ("Master" exists already); snapshot values are dB.
struct AudioMixerDocument {
  /// Adds the document's groups, exposed volumes and snapshots to `mixer` (snapshots it already has
  /// are kept). False, with the reason in `error`, for a malformed document; nothing is added then.
  static bool Apply(const nlohmann::json& doc, tl::AudioMixer& mixer, std::string* error);
  /// The audio system's mixer named by the document at `resourcePath`, with the document applied;
  /// null (logged) when the document is missing or malformed.
  static tl::AudioMixer* Load(const std::string& resourcePath);
};

}  // namespace Quillmere::AudioPooling
