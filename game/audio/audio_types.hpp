#pragma once
#include <cstdint>

namespace Quillmere::AudioPooling {

/// How a music track gives way to the next (copied onto tracks; playback does not read it).
enum class TransitionMode : std::int32_t { Swift = 0, LinearFade = 1 };

/// Picks a group in the manager's settings operations; any other value means the master group.
enum class AudioComponentSettingType : std::int32_t { Master = 0, Bgm = 1, Sfx = 2, Ambient = 3 };

/// Where a player is in its play routine.
enum class AudioSourceState : std::int32_t {
  Nothing = 0,
  Waiting = 1,
  Downloading = 2,
  Playing = 3,
  Paused = 4,
  PausedByLowSettings = 5,
  Stopped = 6,
};

/// The order in which the music group walks its list.
enum class BgmPlayOrder : std::int32_t { Random = 0, InOrder = 1, Reverse = 2 };

/// How a positional sound fades with distance.
enum class AudioRolloffMode : std::int32_t { Logarithmic = 0, Linear = 1, Custom = 2 };

}  // namespace Quillmere::AudioPooling
