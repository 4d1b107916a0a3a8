// The landing props as the shipped lobby scene wires them: every prop, point and speed in place, drawn
// behind the lobby set and the screens, and moving on their own once the lobby runs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/fake_device_info.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/tween/tween_system.hpp"
#include "engine/ui/rect_transform.hpp"
#include "game/frame/game_manager.hpp"
#include "game/scenery/landing_screen_props.hpp"
#include "tests/game/screens/lobby_document.hpp"

namespace {

// SetUp walks from the hub to the landing UI, to its "LandingProps" child and to the component,
// guarding each step. A missing link leaves `props` null, which both tests assert on first, so a
// broken scene reads as a failed check and not as a crash in SetUp.
class LobbyScenery : public lobbytest::ShippedLobbyFixture {
 protected:
  void SetUp() override {
    OpenEngine(renderer, "scenery/lobby-data");
    baked = lobbytest::StartBakedContent(*engine);
    LoadLobby(2);
    tl::GameObject* landing = GameManager::instance ? GameManager::instance->landingUIObjects.Get() : nullptr;
    tl::Transform* set = landing ? landing->transform()->Find("LandingProps") : nullptr;
    props = set ? set->gameObject()->GetComponent<LandingScreenProps>() : nullptr;
  }

  tl::NullRenderer renderer;
  bool baked = false;
  LandingScreenProps* props = nullptr;
};

TEST_F(LobbyScenery, EveryLandingPropIsWiredAndDrawnBehindTheLobbySet) {
  ASSERT_NE(props, nullptr);
  EXPECT_EQ(props->clouds.size(), 3u);
  EXPECT_EQ(props->_plant.size(), static_cast<std::size_t>(LandingScreenProps::kSwayingPlants));
  // Speeds and movers sit in separate lists, so equal lengths are what lets each ship or seagull
  // have its own entry.
  EXPECT_EQ(props->shipSpeed.size(), props->ship.size()) << "one speed per ship";
  EXPECT_EQ(props->seagulSpeed.size(), props->seagul.size()) << "one speed per seagull";
  // EXPECT, not ASSERT, inside the loop: one missing point does not stop the others from being
  // checked.
  for (auto* point : {props->cloudsTargetPoint.Get(), props->cloudsRestartPoint.Get(), props->targetPoint.Get(),
                      props->restartPoint.Get(), props->segulTargetPoint.Get(), props->seagulrestartPoint.Get(),
                      props->jetskitargetPoint.Get(), props->jetskiRestartPoint.Get(), props->parachuteTarget.Get()}) {
    EXPECT_NE(point, nullptr);
  }
  ASSERT_NE(props->jetski.Get(), nullptr);
  ASSERT_NE(props->parachute.Get(), nullptr);
  ASSERT_NE(props->blimp.Get(), nullptr);
  // Behind the character's shadows (order −1) and over the beach (−10).
  for (tl::SpriteRenderer* sprite : props->gameObject()->GetComponentsInChildren<tl::SpriteRenderer>()) {
    // Both bounds are strict, so a whole-number order has to lie from −9 to −2.
    EXPECT_LT(sprite->sortingOrder, -1) << sprite->name();
    EXPECT_GT(sprite->sortingOrder, -10) << sprite->name();
    // Sprites can only be expected to have arrived when the baked content started.
    if (baked) EXPECT_TRUE(static_cast<bool>(sprite->sprite)) << sprite->name() << " shows its art";
  }
}

TEST_F(LobbyScenery, ThePropsDriftAndThePlantsSwayOnTheirOwn) {
  ASSERT_NE(props, nullptr);
  // Copies taken before any frame runs; the checks below compare directions of travel, not
  // distances.
  const glm::vec3 ski = props->jetski->position(), cloud = props->clouds[0]->position(), gull = props->seagul[0]->position();
  engine->TickFrames(120);
  EXPECT_GT(props->jetski->position().x, ski.x) << "the jet ski heads right";
  EXPECT_LT(props->clouds[0]->position().x, cloud.x) << "the clouds drift left";
  EXPECT_GT(props->seagul[0]->position().x, gull.x);
  // For a turn about z alone, q.z = sin(a/2) and q.w = cos(a/2), so twice their atan2 gives the
  // angle back: a 10° sway has sin 5° and cos 5° and reads as 10°. The absolute value accepts a
  // lean to either side.
  const glm::quat q = props->_plant[0]->localRotation();
  EXPECT_GT(std::abs(glm::degrees(2.f * std::atan2(q.z, q.w))), 1.f);
}

}  // namespace
