#pragma once
#include <nlohmann/json.hpp>

/// The player's settings, kept in "/usersets.dat".
struct UserSettings {
  bool Sound = true;
  bool Music = true;
  float SoundLevel = 1.f;  // 0..1
  float MusicLevel = 1.f;  // 0..1
  /// Surf side: true surfs with GameManager.playerDirection −1, false with 1.
  bool playerDirection = true;
  int graphicsQuality = 0;
  bool operator==(const UserSettings&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UserSettings, Sound, Music, SoundLevel, MusicLevel, playerDirection,
                                                graphicsQuality)
