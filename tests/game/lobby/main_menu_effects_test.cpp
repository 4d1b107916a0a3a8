// The main menu's wind and dust as the shipped lobby scene wires them: the effects stand in the
// lobby set, the menu plays them when it shows and stops them for the profile and the 3D toggle.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/fake_device_info.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/recording_log_sink.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/render/render_system.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/tween/tween_system.hpp"
#include "game/frame/game_manager.hpp"
#include "game/lobby/ui_controller.hpp"
#include "game/screens/screens_manager.hpp"
#include "tests/game/screens/lobby_document.hpp"

namespace {

// Each test runs in a freshly opened engine with the lobby loaded by SetUp. The menu and effect
// pointers are borrowed from the loaded scene; nothing here owns them.
class MainMenuEffects : public lobbytest::ShippedLobbyFixture {
 protected:
  void SetUp() override {
    OpenEngine(renderer, "lobby/effects-data");
    // The content is started before the lobby loads, and the result is kept so that the checks on
    // art run only in a build that has it.
    baked = lobbytest::StartBakedContent(*engine);
    LoadLobby(2);
    menu = tl::GameObject::Find("LobbyCanvas/Screens/MainMenu")->GetComponent<UIController>();
    wind = Effect("VFX_WindFlow");
    dust = Effect("VFX_LandingDust");
  }
  /// An effect of the lobby set, by its path under the hub's landing objects.
  static tl::ParticleSystem* Effect(const std::string& path) {
    // The hub, its landing set, the child at that path and its particle system are tried in turn;
    // the first one missing gives null.
    tl::GameObject* set = GameManager::instance ? GameManager::instance->landingObjects.Get() : nullptr;
    tl::Transform* found = set ? set->transform()->Find(path) : nullptr;
    return found ? found->gameObject()->GetComponent<tl::ParticleSystem>() : nullptr;
  }


  tl::NullRenderer renderer;
  bool baked = false;
  UIController* menu = nullptr;
  tl::ParticleSystem* wind = nullptr;
  tl::ParticleSystem* dust = nullptr;
};

TEST_F(MainMenuEffects, ShowingTheMenuPlaysTheWindAndTheDustOfTheLobbySet) {
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(wind, nullptr);
  ASSERT_NE(dust, nullptr);
  EXPECT_TRUE(wind->isStopped()) << "nothing plays before the menu shows";
  EXPECT_TRUE(dust->isStopped());

  // Created only now, so the check below covers what showing the menu logs and not what loading
  // the lobby logged.
  tl::RecordingLogSink log;
  ScreensManager::instance->ShowScreen(ScreenName::MainMenu);
  // At 30 frames the dust must have burst but not yet settled; 120 more, 150 in all, and it has to
  // be over.
  Frames(30);
  EXPECT_TRUE(wind->isEmitting());
  EXPECT_TRUE(dust->isPlaying());
  EXPECT_GT(dust->particleCount(), 10) << "the dust bursts as the character lands";
  EXPECT_FALSE(log.Contains("no particle system")) << "the shipped documents name both effects";
  if (baked) {
    EXPECT_TRUE(wind->sprite) << "the streak image comes from the lobby's bundle";
    EXPECT_TRUE(dust->sprite);
  }
  // The dust settles by itself; the wind keeps blowing.
  Frames(120);
  EXPECT_TRUE(dust->isStopped());
  EXPECT_TRUE(wind->isEmitting());
  EXPECT_GT(wind->particleCount(), 0);
}

TEST_F(MainMenuEffects, TheProfileButtonAndThe3DToggleStopBothAndClearTheirParticles) {
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(wind, nullptr);
  ScreensManager::instance->ShowScreen(ScreenName::MainMenu);
  Frames(60);
  // Particles must be in the air before the button is pressed, or the zero count afterwards would
  // prove nothing.
  ASSERT_GT(wind->particleCount(), 0);
  menu->OnClickProfileBtn();
  EXPECT_TRUE(wind->isStopped());
  EXPECT_TRUE(dust->isStopped());
  // Counts cannot be negative, so a sum of zero means that both effects are empty.
  EXPECT_EQ(wind->particleCount() + dust->particleCount(), 0);

  menu->Show();
  Frames(30);
  ASSERT_TRUE(wind->isEmitting());
  // Both values of the toggle have to stop the wind. It is played again on each pass because the
  // pass before has stopped it, and without that the second check would pass on its own.
  for (bool show : {false, true}) {
    wind->Play();
    Frames(30);
    GameManager::Toggel3DObjectsEvent.Raise(show);
    EXPECT_TRUE(wind->isStopped()) << show;
    EXPECT_EQ(wind->particleCount() + dust->particleCount(), 0) << show;
  }
}

}  // namespace
