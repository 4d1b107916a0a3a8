#pragma once
// A headless engine with the lobby scene loaded, for the frame's component tests.
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/storage/player_prefs.hpp"

namespace tl::testing {

class LobbyFixture : public ::testing::Test {
 protected:
  LobbyFixture() {
    PlayerPrefs::DeleteAll();  // the in-memory store outlives each test
    engine.scenes().RegisterScene("lobby", 0, [](Scene&) {});
    engine.scenes().RegisterScene("game", 1, [](Scene&) {});
    lobby = engine.scenes().LoadScene("lobby");
  }

  Engine engine;
  Scene* lobby = nullptr;
};

}  // namespace tl::testing
