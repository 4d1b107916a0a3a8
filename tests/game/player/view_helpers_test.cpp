// The view around the surfer: the follow camera holding still for a respawn, the obstacle depth by
// world positions on both sides, the camera mirror, the height follower and the fall's depth.
#include <gtest/gtest.h>

#include "engine/render/camera.hpp"
#include "game/player/bounds_to_camera_follow.hpp"
#include "game/player/camera_follow.hpp"
#include "game/player/check_direction_for_z_depth.hpp"
#include "game/player/h_symmetry.hpp"
#include "game/player/player_base_state.hpp"
#include "game/player/player_state_listener.hpp"
#include "tests/game/player/player_test_support.hpp"

namespace {

class ViewHelpers : public tl::testing::SurferFixture {
 protected:
  // The player's settings pick the side on the first frame; the tests pick it after.
  ViewHelpers() { Frames(1); }
};

TEST_F(ViewHelpers, TheCameraFollowsTheSurfersHeightButHoldsStillForARespawn) {
  MakeSurfer();
  tl::GameObject* go = tl::CreateGameObject("Cam");
  go->SetActive(false);
  go->AddComponent<tl::Camera>();
  auto* follow = go->AddComponent<CameraFollow>();
  follow->cameraSmoothing = {0.f, 0.1f};
  follow->minCamPos = {0.f, -1.f};
  follow->maxCamPos = {0.f, 3.f};
  go->SetActive(true);
  surferObject->transform()->SetPosition({1.5f, 2.f, 0.f});
  run.movement = MovmentCaseType::WAIT_FOR_RESPAWN;
  const float still = go->transform()->position().y;
  Seconds(1.f);
  EXPECT_FLOAT_EQ(go->transform()->position().y, still);
  run.movement = MovmentCaseType::MOVING;
  Seconds(1.f);
  EXPECT_NEAR(go->transform()->position().y, 2.f, 0.05f);
  surferObject->transform()->SetPosition({1.5f, 8.f, 0.f});
  Seconds(1.f);
  EXPECT_FLOAT_EQ(go->transform()->position().y, 3.f);  // held within the wave's bounds

  // A steep climb outruns the smoothing: the view is pulled along so the surfer stays under the HUD.
  follow->cameraSmoothing = {0.f, 0.5f};
  follow->maxCamPos = {0.f, 6.f};
  follow->maxLeadAbove = 1.f;
  GameManager::OnPlayerStateEvent.Raise(PlayerState::SURF);  // the bounds are taken up on a state change
  for (float y : {3.f, 4.5f, 6.f, 7.f}) {
    surferObject->transform()->SetPosition({1.5f, y, 0.f});
    Frames(1);
    EXPECT_GE(go->transform()->position().y, y - 1.f - 1e-4f) << y;
  }
  surferObject->transform()->SetPosition({1.5f, 9.f, 0.f});
  Frames(1);
  EXPECT_FLOAT_EQ(go->transform()->position().y, 6.f);  // the bounds still hold
}

TEST_F(ViewHelpers, AnObstacleComesInFrontOfTheSurferPassingAboveItOnEitherSide) {
  for (int d : {1, -1}) {
    SCOPED_TRACE("direction " + std::to_string(d));
    hub->playerDirection = d;
    MakeSurfer(d);
    tl::Transform* holder = machine->CharacterBaseHolder();
    // A level part scrolled far from the origin: the obstacle's own local position is (0, 0).
    tl::GameObject* part = tl::CreateGameObject("Part");
    part->transform()->SetPosition({20.f * d, -2.f, 3.f});
    if (d < 0) part->transform()->SetLocalEulerAngles({0.f, 180.f, 0.f});  // laid out for a wave running left
    tl::GameObject* obstacle = tl::CreateGameObject("Buoy", part->transform());
    auto* depth = obstacle->AddComponent<CheckDirectionForZDepth>();
    obstacle->SetActive(false);
    obstacle->SetActive(true);
    EXPECT_FLOAT_EQ(part->transform()->position().z, 0.f);

    struct Case {
      glm::vec2 surfer;  // relative to the obstacle, ahead of it along the wave's run when x < 0
      float z;
    } cases[] = {{{-1.5f, -2.f}, 0.f},   // ahead and lower: behind
                 {{-1.5f, 2.f}, -6.f},   // ahead and higher: in front
                 {{-3.f, 0.05f}, -6.f},  // straight along its axis: left as it was
                 {{-1.5f, -2.f}, 0.f},
                 {{1.5f, 2.f}, 0.f}};    // past it: left as it was
    for (const Case& c : cases) {
      holder->SetPosition({(20.f + c.surfer.x) * d, -2.f + c.surfer.y, 0.f});
      GameManager::OnUpdateEvent.Raise(10.f);
      EXPECT_FLOAT_EQ(part->transform()->position().z, c.z)
          << c.surfer.x << ", " << c.surfer.y << " distance " << depth->playerDistance;
    }
    tl::Destroy(part);
    tl::Destroy(surferObject);
    Frames(1);
  }
}

TEST_F(ViewHelpers, TheMirrorFlipsThePictureAboutItsCentreAndLetsGoWhenRemoved) {
  tl::GameObject* go = tl::CreateGameObject("Cam");
  go->transform()->SetPosition({2.f, 1.f, -10.f});
  auto* cam = go->AddComponent<tl::Camera>();
  auto* mirror = go->AddComponent<HSymmetry>();
  const glm::vec3 centre = cam->WorldToScreenPoint({2.f, 1.f, 0.f});
  const glm::vec3 right = cam->WorldToScreenPoint({3.f, 2.f, 0.f});
  mirror->SetFlipHorizontal(true);
  const glm::vec3 mirrored = cam->WorldToScreenPoint({3.f, 2.f, 0.f});
  EXPECT_NEAR(mirrored.x, 2.f * centre.x - right.x, 1e-3f);
  EXPECT_NEAR(mirrored.y, right.y, 1e-3f);
  mirror->SetFlipVertical(true);
  EXPECT_NEAR(cam->WorldToScreenPoint({3.f, 2.f, 0.f}).y, 2.f * centre.y - right.y, 1e-3f);
  mirror->SetFlipVertical(false);
  cam->rect = {0.f, 0.f, 0.5f, 1.f};  // a new aspect keeps the mirror
  Frames(1);
  EXPECT_FLOAT_EQ(cam->projectionScale.x, -1.f);
  EXPECT_FLOAT_EQ(mirror->aspectRatio, cam->aspect());
  tl::Destroy(mirror);
  Frames(1);
  EXPECT_EQ(cam->projectionScale, glm::vec2(1.f));
}

TEST_F(ViewHelpers, TheHeightFollowerMovesOnlyUpOrDownTowardItsTarget) {
  tl::GameObject* target = tl::CreateGameObject("Target");
  target->transform()->SetPosition({9.f, 4.f, 1.f});
  tl::GameObject* go = tl::CreateGameObject("Bounds");
  go->transform()->SetPosition({-3.f, 0.f, 2.f});
  auto* follow = go->AddComponent<BoundsToCameraFollow>();
  follow->target = target;
  follow->offset = {0.f, 1.f, 0.f};
  float last = 0.f;
  for (int i = 0; i < 600; ++i) {
    Frames(1);
    const float y = go->transform()->position().y;
    ASSERT_GE(y, last);
    last = y;
  }
  EXPECT_NEAR(last, 3.f, 0.05f);  // the target's y less the offset
  EXPECT_FLOAT_EQ(go->transform()->position().x, -3.f);
  EXPECT_FLOAT_EQ(go->transform()->position().z, 2.f);
}

TEST_F(ViewHelpers, TheFallSendsItsParentBehindTheSurfer) {
  tl::GameObject* parent = tl::CreateGameObject("Shark");
  tl::GameObject* go = tl::CreateGameObject("Listener", parent->transform());
  go->AddComponent<PlayerStateListener>();
  EXPECT_FLOAT_EQ(parent->transform()->position().z, -6.f);
  GameManager::OnPlayerStateEvent.Raise(PlayerState::FALL);
  EXPECT_FLOAT_EQ(parent->transform()->position().z, 0.f);
  GameManager::OnPlayerStateEvent.Raise(PlayerState::SURF);
  EXPECT_FLOAT_EQ(parent->transform()->position().z, -6.f);
}

}  // namespace
