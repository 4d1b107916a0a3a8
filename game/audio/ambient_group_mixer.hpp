#pragma once
#include "game/audio/base_sfs_group_mixer.hpp"

namespace Quillmere::AudioPooling {

/// The run's and the lobby's sounds. Its `audioCollection` is the lobby set, `inGameCollection` the
/// run's; switching between them empties the manager's clip cache.
class AmbientGroupMixer : public BaseSFSGroupMixer {
 public:
  std::shared_ptr<const AudioCollection> inGameCollection;

  /// Takes the lobby set and switches the group on without reading the settings.
  void Init() override;
  /// Releases every cached clip and takes the lobby set.
  void SetMainMenuCollection();
  /// Releases every cached clip, takes the run's set and starts the pre-downloads it asks for.
  void SetInGameCollection();
};

}  // namespace Quillmere::AudioPooling
