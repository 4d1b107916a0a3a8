/*
 * Turns a JSON document into a list of sound entries. Load fetches the text from the build's
 * resources and parses it, FromJson checks the outer shape, and ReadEntry fills one AudioData per
 * list item. Reading is strict: the first bad entry or field rejects the whole collection, and its
 * reason travels up through the error string to the log. WAV clips named by an entry are loaded
 * while it is being read.
 */
#include "game/audio/audio_collection.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>

#include "engine/core/engine.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/json_types.hpp"
#include "engine/storage/resources.hpp"

namespace Quillmere::AudioPooling {

namespace {

using nlohmann::json;

// Takes whole numbers from 0 to count - 1 and leaves out untouched otherwise: with a count of 3, 2
// is accepted, while 3, -1 and 2.0 are refused.
template <class E>
bool ReadEnum(const json& value, E& out, int count) {
  if (!value.is_number_integer()) return false;
  const auto n = value.get<long long>();
  if (n < 0 || n >= count) return false;
  out = static_cast<E>(n);
  return true;
}

// A name's position in the list becomes the enum value, so the list must follow the enum's order:
// "Linear" in the rolloff list gives 1, just as the number 1 does. Names are case-sensitive.
bool ReadNamedEnum(const json& value, const std::initializer_list<const char*>& names, int& out) {
  if (value.is_string()) {
    int i = 0;
    for (const char* name : names) {
      if (value.get_ref<const std::string&>() == name) {
        out = i;
        return true;
      }
      ++i;
    }
    return false;
  }
  return ReadEnum(value, out, static_cast<int>(names.size()));
}

/// Reads one entry; false with the offending field in `error`.
bool ReadEntry(const json& doc, AudioData& data, std::string& error) {
  if (!doc.is_object()) {
    error = "an entry is not an object";
    return false;
  }
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const std::string& key = it.key();
    const json& v = it.value();
    bool ok = true;
    // A get that throws on a mismatched type ends in the same error as a failed check.
    try {
      if (key == "enableAudioData") {
        data.enableAudioData = v.get<bool>();
      } else if (key == "audioClip") {
        ok = v.is_string();
        // An empty path is accepted and leaves the clip unset. A path that cannot be loaded is
        // logged by LoadResourceClip but does not fail the entry.
        if (ok && !v.get_ref<const std::string&>().empty()) data.audioClip = LoadResourceClip(v.get<std::string>());
      } else if (key == "audioClipAssetRef") {
        ok = v.is_string();
        if (ok) data.audioClipAssetRef.runtimeKey = v.get<std::string>();
      } else if (key == "soundType") {
        data.soundType = v.get<SoundType>();
      } else if (key == "preDownloadClip") {
        data.preDownloadClip = v.get<bool>();
      } else if (key == "playInLowSettings") {
        data.playInLowSettings = v.get<bool>();
      } else if (key == "volumeScale") {
        data.volumeScale = v.get<float>();
      } else if (key == "loop") {
        data.loop = v.get<bool>();
      } else if (key == "pitch") {
        data.pitch = v.get<float>();
      } else if (key == "spatialBlend") {
        data.spatialBlend = v.get<float>();
      } else if (key == "dopplerLevel") {
        data.dopplerLevel = v.get<float>();
      } else if (key == "spread") {
        data.spread = v.get<int>();
      } else if (key == "rolloffMode") {
        int mode = 0;
        ok = ReadNamedEnum(v, {"Logarithmic", "Linear", "Custom"}, mode);
        data.rolloffMode = static_cast<AudioRolloffMode>(mode);
      } else if (key == "minMaxDistance") {
        data.minMaxDistance = v.get<glm::vec2>();
      } else if (key == "transitionMode") {
        int mode = 0;
        ok = ReadNamedEnum(v, {"Swift", "LinearFade"}, mode);
        data.transitionMode = static_cast<TransitionMode>(mode);
      } else if (key == "transitionDelay") {
        data.transitionDelay = v.get<float>();
      } else if (key == "fadeDuration") {
        data.fadeDuration = v.get<float>();
      } else {
        // Unknown keys reject the entry, so a misspelt field is reported instead of silently
        // keeping its default.
        error = "unknown field \"" + key + "\"";
        return false;
      }
    } catch (const json::exception&) {
      ok = false;
    }
    if (!ok) {
      error = "field \"" + key + "\" has the wrong type or value";
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<AudioCollection> AudioCollection::FromJson(const json& doc, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<AudioCollection> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (!doc.is_object()) return fail("the collection is not a JSON object");
  auto entries = doc.find("audioEntities");
  if (entries == doc.end() || !entries->is_array()) return fail("\"audioEntities\" is missing or not a list");
  AudioCollection collection;
  for (std::size_t i = 0; i < entries->size(); ++i) {
    AudioData data;
    std::string why;
    // The index is zero-based: a bad third entry is reported as audioEntities[2].
    if (!ReadEntry((*entries)[i], data, why)) return fail("audioEntities[" + std::to_string(i) + "]: " + why);
    collection.audioEntities.push_back(std::move(data));
  }
  return collection;
}

std::shared_ptr<const AudioCollection> AudioCollection::Load(const std::string& resourcePath) {
  const tl::Engine* engine = tl::Engine::TryCurrent();
  const tl::Resources* resources = engine ? engine->Service<tl::Resources>() : nullptr;
  if (!resources) {
    tl::Log::Warn("No build resources: the sound collection \"", resourcePath, "\" is not loaded");
    return nullptr;
  }
  std::optional<std::string> text = resources->Load(resourcePath);
  if (!text) {
    tl::Log::Error("The sound collection \"", resourcePath, "\" is missing");
    return nullptr;
  }
  std::string error;
  // With exceptions off, malformed text parses to a discarded value, which is not an object, so
  // FromJson rejects it through its usual error path.
  std::optional<AudioCollection> collection = FromJson(json::parse(*text, nullptr, false), &error);
  if (!collection) {
    tl::Log::Error("The sound collection \"", resourcePath, "\" is not readable: ", error);
    return nullptr;
  }
  return std::make_shared<const AudioCollection>(std::move(*collection));
}

tl::AudioClipPtr LoadResourceClip(const std::string& path) {
  const tl::Engine* engine = tl::Engine::TryCurrent();
  const tl::Resources* resources = engine ? engine->Service<tl::Resources>() : nullptr;
  std::optional<std::string> bytes = resources ? resources->Load(path) : std::nullopt;
  tl::AudioClipPtr clip;
  if (bytes) {
    // The span only views the bytes, which stay alive in this function while FromWav reads them.
    auto data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    clip = tl::AudioClip::FromWav(std::span<const std::uint8_t>(data, bytes->size()), path);
  }
  // Reached for a missing file, for data FromWav turns down and for absent resources; in the last
  // case the logged folder is empty.
  if (!clip) {
    const std::string folder = resources ? resources->folder() : std::string();
    tl::Log::Error("AudioClip '", path, "' not found at location ", folder + "/" + path);
  }
  return clip;
}

}  // namespace Quillmere::AudioPooling
