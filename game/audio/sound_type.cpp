/*
 * Converts sound types to and from text and JSON through one table of names, in which a name's
 * position is its enum value. Writing looks up by position, and reading searches the table and
 * then falls back to a number. Both reading paths apply the same range, 0 up to but not including
 * kSoundTypeCount.
 */
#include "game/audio/sound_type.hpp"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>

namespace Quillmere::AudioPooling {

namespace {
// The order must follow the enum exactly: ButtonClick is 4, so its name stands at position 4. A
// surplus name fails to compile, but a missing one would only shift the names after it and leave
// an empty entry at the end.
constexpr std::array<std::string_view, kSoundTypeCount> kNames = {
    "None",
    "BgmNormal",
    "BgmGamePlay",
    "SurfingOnWaterAmbiance",
    "ButtonClick",
    "CoinCollection",
    "GameOver",
    "ResultScreen",
    "SurferRepairClick",
    "SurferSelectionClick",
    "ResultScreenVoice",
    "ResumeCountDown",
    "TimeOverInGameOver",
    "LevelUp",
    "CharIntro_1",
    "CharIntro_2",
    "CharIntro_3",
    "ProfileIntro_1",
    "ProfileIntro_2",
    "ProfileIntro_3",
    "IntroJetSki",
    "SurfWaveTrail",
    "PowerUpCollectionInGame",
    "CoinCollectionInGame",
    "LandRunning",
    "LandJumping",
    "LandSkateSlide",
    "WaterSplash",
    "WaterSplashSmall",
    "Stunt_1",
    "Stunt_2",
    "AlertIndicator",
    "KrakenBossSound",
    "KrakenSwing",
    "PirateShipEnter",
    "CanonHit",
    "CannonHitWater",
    "LavaEntering",
    "LavaBoom",
    "SharkBossSound",
    "SharkCrossing",
    "PufferFish",
    "PufferFishAttack",
    "StoneHit",
    "WoodHit",
    "PlasticHit",
    "CoralHit",
    "MetalHit",
    "SeagullEnter",
    "SeagullHit",
    "PowerUpMagnet",
    "PowerUpShield",
    "PowerUpMultiplier",
    "PowerUpFlyBoard",
    "SubMarine",
    "TurtleEnter",
    "ObstacleHitPlayer",
    "ProfileIntro_4",
    "ProfileIntro_5",
    "ProfileIntro_6",
    "Kraken",
    "PickWord",
    "repairBtnClick_2",
    "repairBtnClick_3",
    "SurferSelectionClick_2",
    "SurferSelectionClick_3",
    "SurferSelectionClick_4",
    "Stunt_3",
    "Stunt_4",
    "Stunt_5",
    "Stunt_6",
    "Stunt_7",
    "Stunt_8",
    "Stunt_9",
    "F_CharIntro_1",
    "F_CharIntro_2",
    "F_CharIntro_3",
    "F_ProfileIntro_1",
    "F_ProfileIntro_2",
    "F_ProfileIntro_3",
    "F_ProfileIntro_4",
    "F_RepairBtnClick_1",
    "F_RepairBtnClick_2",
    "F_RepairBtnClick_3",
    "F_SurferSelectionClick_1",
    "F_SurferSelectionClick_2",
    "F_Stunt_1",
    "F_Stunt_2",
    "F_Stunt_3",
    "FallDown_2",
    "FallDown_3",
    "F_FallDown_1",
    "F_Stunt_4",
    "F_Stunt_5",
    "F_Stunt_6",
    "RandomSurfer",
    "Electric_eel_loop",
    "Electric_eel_hit",
};
}  // namespace

std::string_view SoundTypeName(SoundType type) {
  const int index = static_cast<int>(type);
  return index >= 0 && index < kSoundTypeCount ? kNames[static_cast<std::size_t>(index)] : std::string_view{};
}

std::optional<SoundType> ParseSoundType(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    // Names are compared exactly, including case, and are tried before the text is read as a
    // number.
    if (kNames[i] == name) return static_cast<SoundType>(i);
  }
  int number = -1;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
  // The whole text must be the number: "4" gives ButtonClick, while "4x", "98" and a number too
  // large for int give nothing.
  if (ec == std::errc() && end == name.data() + name.size() && number >= 0 && number < kSoundTypeCount) {
    return static_cast<SoundType>(number);
  }
  return std::nullopt;
}

void to_json(nlohmann::json& j, SoundType type) {
  const std::string_view name = SoundTypeName(type);
  if (name.empty()) {
    // A value outside the enum has no name and is written as its bare number, which from_json
    // answers with its type error.
    j = static_cast<int>(type);
  } else {
    j = std::string(name);
  }
}

void from_json(const nlohmann::json& j, SoundType& type) {
  std::optional<SoundType> parsed;
  if (j.is_string()) parsed = ParseSoundType(j.get_ref<const std::string&>());
  if (j.is_number_integer()) {
    // Read as a 64-bit value so that the range test sees the real number; cut to 32 bits first,
    // 4294967300 would become 4 and pass as ButtonClick.
    const auto n = j.get<long long>();
    if (n >= 0 && n < kSoundTypeCount) parsed = static_cast<SoundType>(n);
  }
  // Thrown before the assignment, so the caller's value is unchanged on failure. 302 is the JSON
  // library's own id for a value of the wrong type.
  if (!parsed) throw nlohmann::json::type_error::create(302, "not a sound type: " + j.dump(), &j);
  type = *parsed;
}

}  // namespace Quillmere::AudioPooling
