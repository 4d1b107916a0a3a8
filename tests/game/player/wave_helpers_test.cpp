// The wave around the surfer: the tube wave's slide and its scoring signal on both sides, the sprite
// brought to the front, the outline's nodes and frames, and the filled spline.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/sprite_renderer.hpp"
#include "game/player/player_base_state.hpp"
#include "game/player/spline_shape_controller.hpp"
#include "game/player/tube_ride_listener.hpp"
#include "game/player/tube_ride_wave_movement.hpp"
#include "game/player/wave_nodes_attach_move_anim.hpp"
#include "tests/game/player/player_test_support.hpp"

namespace {

class WaveHelpers : public tl::testing::SurferFixture {
 protected:
  // The player's settings pick the side on the first frame; the tests pick it after.
  WaveHelpers() { Frames(1); }
  ~WaveHelpers() override { GameManager::TubeRideEvent.RemoveAllListeners(); }

  TubeRideWaveMovement* MakeTubeWave(int direction) {
    hub->playerDirection = direction;
    tl::GameObject* wave = tl::CreateGameObject("TubeWave");
    wave->transform()->SetPosition({0.f, -1.f, 2.f});
    tl::GameObject* limiter = tl::CreateGameObject("Limiter", wave->transform());
    limiter->SetActive(false);
    auto* movement = wave->AddComponent<TubeRideWaveMovement>();
    movement->tubeRideZoneLimiter = limiter->AddComponent<tl::SpriteRenderer>();
    signal = GameManager::TubeRideEvent.Subscribe([this](bool inside) { scoring = inside; });
    return movement;
  }

  tl::Subscription signal;
  bool scoring = false;
};

TEST_F(WaveHelpers, TheTubeWaveSlidesOutOverTheSurferAndBackOnEitherSide) {
  for (int d : {1, -1}) {
    SCOPED_TRACE("direction " + std::to_string(d));
    TubeRideWaveMovement* wave = MakeTubeWave(d);
    tl::GameObject* limiter = wave->tubeRideZoneLimiter->gameObject();
    GameManager::OnStuntCollectEvent.Raise(Stunt::AERIAL);  // other stunts leave it still
    Frames(10);
    EXPECT_FLOAT_EQ(wave->transform()->position().x, 0.f);

    GameManager::OnStuntCollectEvent.Raise(Stunt::TUBERIDE);
    bool limiterBeforeScore = false;
    while (!scoring) {
      Frames(1);
      if (limiter->activeSelf() && !scoring) limiterBeforeScore = true;
      ASSERT_LT(wave->xPos * d, 2.5f);
    }
    EXPECT_TRUE(limiterBeforeScore);  // the limiter shows past 1, the score runs past 2
    EXPECT_GT(wave->xPos * d, 2.f);
    Seconds(12.f);
    EXPECT_NEAR(wave->transform()->position().x, 15.f * d, 0.1f);
    EXPECT_FLOAT_EQ(wave->transform()->position().y, -1.f);

    GameManager::OnStuntCollectEvent.Raise(Stunt::NONE);
    Seconds(1.f);
    EXPECT_TRUE(wave->resetWave);
    // A new ride during the return takes the wave out again and forgets the return.
    GameManager::OnStuntCollectEvent.Raise(Stunt::TUBERIDE);
    EXPECT_FALSE(wave->resetWave);
    GameManager::OnStuntCollectEvent.Raise(Stunt::NONE);
    Seconds(30.f);
    EXPECT_FALSE(wave->resetWave);
    EXPECT_FALSE(scoring);
    EXPECT_FALSE(limiter->activeSelf());
    EXPECT_EQ(wave->transform()->position(), glm::vec3(0.f, -1.f, 2.f));  // exactly at rest
    tl::Destroy(wave->gameObject());
    Frames(1);
  }
}

TEST_F(WaveHelpers, TheTubeSpriteComesToTheFrontAndGoesBackAfterTheRide) {
  tl::GameObject* sprite = tl::CreateGameObject("Lip");
  sprite->transform()->SetLocalPosition({1.f, 2.f, 0.f});
  sprite->AddComponent<tl::SpriteRenderer>();
  auto* listener = sprite->AddComponent<TubeRideListener>();
  listener->isAlphaChange = true;
  GameManager::OnStuntCollectEvent.Raise(Stunt::TUBERIDE);
  EXPECT_EQ(sprite->transform()->localPosition(), glm::vec3(1.f, 2.f, -6.f));
  Seconds(4.f);
  EXPECT_LT(sprite->GetComponent<tl::SpriteRenderer>()->color.a, 0.9f);
  GameManager::OnStuntCollectEvent.Raise(Stunt::NONE);
  Seconds(3.4f);
  EXPECT_FLOAT_EQ(sprite->transform()->localPosition().z, -6.f);
  Seconds(0.2f);
  EXPECT_FLOAT_EQ(sprite->transform()->localPosition().z, 0.f);
  Seconds(10.f);
  EXPECT_FLOAT_EQ(sprite->GetComponent<tl::SpriteRenderer>()->color.a, 1.f);
}

TEST_F(WaveHelpers, TheCrestFollowsTheOutlineAndEachMapWrapsItsFramesByItsOwnLength) {
  hub->playerDirection = -1;
  hub->aspectScaleable = 0.9f;  // a screen narrower than the layouts' 16:9
  tl::GameObject* body = tl::CreateGameObject("Body");
  auto* outline = body->AddComponent<SplineShapeController>();
  outline->points = {{0, 0}, {2, 1}, {4, 0}, {2, -3}};
  tl::GameObject* crestObject = tl::CreateGameObject("Crest", body->transform());
  auto* crest = crestObject->AddComponent<SplineShapeController>();
  crest->closed = false;
  crest->points = {{0, 0}, {0, 0}, {0, 0}};
  tl::GameObject* host = tl::CreateGameObject("Wave");
  host->SetActive(false);
  auto* anim = host->AddComponent<WaveNodesAttachMoveAnim>();
  anim->parentSSController = outline;
  anim->childSSController = crest;
  anim->animSpeed = 0.1f;
  WaveNodeBehaviourStruct still;
  still.parentIndex = 1;
  still.childIndex = 0;
  still.xyOffset = {0.5f, 0.25f};
  still.animIndexs = {0, 1, 2};
  WaveNodeBehaviourStruct bobbing;
  bobbing.parentIndex = 2;
  bobbing.childIndex = 2;
  bobbing.AnimCurve.keys = {{0.f, 1.f}, {10.f, 1.f}};
  bobbing.animIndexs = {3, 4};
  anim->nodeToNodeMaps = {still, bobbing};
  host->SetActive(true);

  // Laid out for a wave running left on a narrow screen.
  EXPECT_EQ(body->transform()->localScale(), glm::vec3(-1.f, 1.f, 1.f));
  EXPECT_FLOAT_EQ(body->transform()->position().x, -1.7f);
  EXPECT_EQ(crest->GetSpriteIndex(0), 0);
  EXPECT_EQ(crest->GetSpriteIndex(2), 3);

  // The frames each node shows in turn, over 0.7 s of frames of 0.1 s.
  std::vector<int> first{0}, third{3};
  for (int i = 0; i < 42; ++i) {
    Frames(1);
    if (crest->GetSpriteIndex(0) != first.back()) first.push_back(crest->GetSpriteIndex(0));
    if (crest->GetSpriteIndex(2) != third.back()) third.push_back(crest->GetSpriteIndex(2));
  }
  EXPECT_EQ(first, (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));
  EXPECT_EQ(third, (std::vector<int>{3, 4, 3, 4, 3, 4, 3}));
  // The bobbing node rose by curve × strength × time; the crest node sits on it plus its offset.
  EXPECT_NEAR(outline->GetPosition(2)->y, 0.1f * 0.7f, 0.02f);
  EXPECT_EQ(*crest->GetPosition(2), *outline->GetPosition(2));
  EXPECT_EQ(*crest->GetPosition(0), glm::vec3(2.5f, 1.25f, 0.f));
}

TEST(SplineShapeController, AConcaveOutlineFillsExactlyItsArea) {
  SplineShapeController shape;
  shape.smoothness = 1;  // straight between nodes, so the area is the polygon's
  shape.points = {{0, 0}, {4, 0}, {4, 3}, {2, 1}, {0, 3}};  // a notch in the top
  const auto& outline = shape.Outline();
  const auto& tris = shape.FillTriangles();
  ASSERT_EQ(tris.size() % 3, 0u);
  float area = 0.f;
  for (size_t i = 0; i < tris.size(); i += 3) {
    const glm::vec2 a = outline[tris[i]], b = outline[tris[i + 1]], c = outline[tris[i + 2]];
    const float twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    EXPECT_GT(twice, 0.f);  // every triangle turns the same way: none folds over
    area += twice / 2.f;
  }
  EXPECT_FLOAT_EQ(area, 12.f - 4.f);
  // Smoothed, the curve still passes through every node.
  shape.smoothness = 6;
  shape.SetPosition(0, {0.f, 0.f, 0.f});
  const auto& smooth = shape.Outline();
  EXPECT_EQ(smooth.size(), 30u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(smooth[i * 6], shape.points[i]);
}

}  // namespace
