#pragma once
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/audio/audio_data.hpp"

namespace Quillmere::AudioPooling {

/// A set of sounds, kept as a JSON document among the build's resources:
///   {"audioEntities": [{"soundType": "ButtonClick", "audioClipAssetRef": "audio/click", "volumeScale": 0.8}]}
/// Every `AudioData` field may be given under its own name; missing ones keep their defaults.
/// `audioClipAssetRef` is an asset key; `audioClip` is the resource path of a WAV file shipped with
/// the build; `minMaxDistance` is [min, max]; enums are written by name or number.
struct AudioCollection {
  std::vector<AudioData> audioEntities;

  /// Reads a collection; nothing, with the reason (and the entry's index) in `error`, when the
  /// document is not of this shape.
  static std::optional<AudioCollection> FromJson(const nlohmann::json& doc, std::string* error);
  /// Reads the collection at a resource path ("audio/sfx_collection"). Nothing (logged) when the
  /// engine has no resources or the document is missing or malformed.
  static std::shared_ptr<const AudioCollection> Load(const std::string& resourcePath);
};

/// A WAV clip among the build's resources, or nothing with the error logged.
tl::AudioClipPtr LoadResourceClip(const std::string& path);

}  // namespace Quillmere::AudioPooling
