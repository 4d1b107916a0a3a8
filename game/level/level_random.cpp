/*
 * Draws go through a replaceable source: Get returns the installed object, which must outlive its
 * use, or else a shared engine-backed one built on first call.
 */
#include "game/level/level_random.hpp"

#include "engine/core/random.hpp"

namespace {
LevelRandom* installed = nullptr;
}

int LevelRandom::Range(int a, int b) { return tl::Random::Range(a, b); }
float LevelRandom::Range(float a, float b) { return tl::Random::Range(a, b); }
float LevelRandom::Value() { return tl::Random::value(); }

LevelRandom& LevelRandom::Get() {
  static LevelRandom engineSource;
  return installed ? *installed : engineSource;
}

void LevelRandom::Install(LevelRandom* source) { installed = source; }
