#pragma once
#include <functional>

#include "engine/assets/loaded_asset.hpp"
#include "engine/audio/audio_clip.hpp"

namespace Quillmere::AudioPooling {

/// Where the sound package gets the clips it downloads. The game's loader goes through the asset
/// gateway; tests hand clips over directly.
class AudioClipLoader {
 public:
  /// Receives the loaded clip, or null when the load failed (the loader has then let go of it).
  using Done = std::function<void(tl::AudioClipPtr)>;
  virtual ~AudioClipLoader() = default;
  /// Starts loading `reference`; `done` runs once, on the main thread, possibly before this returns.
  virtual void Load(const tl::AssetReference& reference, Done done) = 0;
  /// Gives back one successful load of `clip`.
  virtual void Release(const tl::AudioClipPtr& clip) = 0;
};

/// Loads clips through the game's asset gateway (`AddressableManager`).
class AddressableAudioClipLoader final : public AudioClipLoader {
 public:
  void Load(const tl::AssetReference& reference, Done done) override;
  void Release(const tl::AudioClipPtr& clip) override;
};

}  // namespace Quillmere::AudioPooling
