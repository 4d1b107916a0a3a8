#pragma once
/// The obstacle and boss ids of the missions and of the game-over lines.
enum class Obstacles : int {
  Corals = 0,
  WaterCan = 1,
  OilCan = 2,
  Cone = 3,
  Seabuoy = 4,
  Coconut = 5,
  SeaBall = 6,
  CannonRock = 7,
  LavaRock = 8,
  Kraken = 9,
  Shark = 10,
  PufferFish = 11,
  Submarine = 12,
  Surfer = 13,
  Energy = 14,
};
