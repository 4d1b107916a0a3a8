#pragma once
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace Quillmere::AudioPooling {

/// Every sound the game asks for. The number is also the key of the manager's clip cache, and
/// scene data names sounds by these values (or by their names in documents).
enum class SoundType : std::int32_t {
  None = 0,
  BgmNormal = 1,
  BgmGamePlay = 2,
  SurfingOnWaterAmbiance = 3,
  ButtonClick = 4,
  CoinCollection = 5,
  GameOver = 6,
  ResultScreen = 7,
  SurferRepairClick = 8,
  SurferSelectionClick = 9,
  ResultScreenVoice = 10,
  ResumeCountDown = 11,
  TimeOverInGameOver = 12,
  LevelUp = 13,
  CharIntro_1 = 14,
  CharIntro_2 = 15,
  CharIntro_3 = 16,
  ProfileIntro_1 = 17,
  ProfileIntro_2 = 18,
  ProfileIntro_3 = 19,
  IntroJetSki = 20,
  SurfWaveTrail = 21,
  PowerUpCollectionInGame = 22,
  CoinCollectionInGame = 23,
  LandRunning = 24,
  LandJumping = 25,
  LandSkateSlide = 26,
  WaterSplash = 27,
  WaterSplashSmall = 28,
  Stunt_1 = 29,
  Stunt_2 = 30,
  AlertIndicator = 31,
  KrakenBossSound = 32,
  KrakenSwing = 33,
  PirateShipEnter = 34,
  CanonHit = 35,
  CannonHitWater = 36,
  LavaEntering = 37,
  LavaBoom = 38,
  SharkBossSound = 39,
  SharkCrossing = 40,
  PufferFish = 41,
  PufferFishAttack = 42,
  StoneHit = 43,
  WoodHit = 44,
  PlasticHit = 45,
  CoralHit = 46,
  MetalHit = 47,
  SeagullEnter = 48,
  SeagullHit = 49,
  PowerUpMagnet = 50,
  PowerUpShield = 51,
  PowerUpMultiplier = 52,
  PowerUpFlyBoard = 53,
  SubMarine = 54,
  TurtleEnter = 55,
  ObstacleHitPlayer = 56,
  ProfileIntro_4 = 57,
  ProfileIntro_5 = 58,
  ProfileIntro_6 = 59,
  Kraken = 60,
  PickWord = 61,
  repairBtnClick_2 = 62,
  repairBtnClick_3 = 63,
  SurferSelectionClick_2 = 64,
  SurferSelectionClick_3 = 65,
  SurferSelectionClick_4 = 66,
  Stunt_3 = 67,
  Stunt_4 = 68,
  Stunt_5 = 69,
  Stunt_6 = 70,
  Stunt_7 = 71,
  Stunt_8 = 72,
  Stunt_9 = 73,
  F_CharIntro_1 = 74,
  F_CharIntro_2 = 75,
  F_CharIntro_3 = 76,
  F_ProfileIntro_1 = 77,
  F_ProfileIntro_2 = 78,
  F_ProfileIntro_3 = 79,
  F_ProfileIntro_4 = 80,
  F_RepairBtnClick_1 = 81,
  F_RepairBtnClick_2 = 82,
  F_RepairBtnClick_3 = 83,
  F_SurferSelectionClick_1 = 84,
  F_SurferSelectionClick_2 = 85,
  F_Stunt_1 = 86,
  F_Stunt_2 = 87,
  F_Stunt_3 = 88,
  FallDown_2 = 89,
  FallDown_3 = 90,
  F_FallDown_1 = 91,
  F_Stunt_4 = 92,
  F_Stunt_5 = 93,
  F_Stunt_6 = 94,
  RandomSurfer = 95,
  Electric_eel_loop = 96,
  Electric_eel_hit = 97,
};

/// The number of sound types (one past the last value).
inline constexpr int kSoundTypeCount = 98;

/// The enumerator's name ("ButtonClick"); empty for a value outside the enum.
std::string_view SoundTypeName(SoundType type);
/// The sound type of a name, or of its number written as text; nothing for anything else.
std::optional<SoundType> ParseSoundType(std::string_view name);

/// Documents write a sound type by name; a number is read too. Anything else is a type error.
void to_json(nlohmann::json& j, SoundType type);
void from_json(const nlohmann::json& j, SoundType& type);

}  // namespace Quillmere::AudioPooling
