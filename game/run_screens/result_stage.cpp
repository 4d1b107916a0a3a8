/*
 * Keeps a world-space stage lined up with a UI rectangle and draws the character on it above the
 * backdrop. Open stores the rectangle, then LateUpdate moves, scales and lifts again on each call.
 * LiftCharacter fills `lifted_` with the original sorting orders, which Close needs to put them
 * back.
 */
#include "game/run_screens/result_stage.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_component.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/rect_transform_utility.hpp"
#include "game/frame/game_manager.hpp"

void ResultStage::Describe(tl::FieldSet<ResultStage>& f) {
  f.Ref("podium", &ResultStage::podium)
      .Ref("characterParent", &ResultStage::characterParent)
      .Ref("godRays", &ResultStage::godRays);
}
TL_REGISTER_COMPONENT(ResultStage);

ResultStage* ResultStage::OfGameCamera() {
  GameManager* hub = GameManager::instance;
  tl::GameObject* camera = hub ? hub->gamePlayCamera.Get() : nullptr;
  return camera ? camera->GetComponentInChildren<ResultStage>(true) : nullptr;
}

void ResultStage::Open(tl::RectTransform* spot) {
  spot_ = spot;
  gameObject()->SetActive(true);
  FollowSpot();
}

void ResultStage::Close() {
  for (const Lifted& l : lifted_) {
    // A renderer destroyed while the stage was up yields null here and is skipped.
    if (tl::RenderComponent* r = l.renderer.Get()) r->sortingOrder = l.order;
  }
  // Emptied so that the next Open records current orders instead of restoring old ones.
  lifted_.clear();
  spot_ = nullptr;
  gameObject()->SetActive(false);
}

void ResultStage::LateUpdate() {
  FollowSpot();
  LiftCharacter();
}

void ResultStage::FollowSpot() {
  tl::RectTransform* spot = spot_.Get();
  auto* camera = transform()->parent() ? transform()->parent()->gameObject()->GetComponent<tl::Camera>() : nullptr;
  if (!spot || !camera) return;
  const glm::vec2 screen = tl::RectTransformUtility::ScreenCenter(*spot);
  const glm::vec3 here = transform()->position();
  // The z passed is the stage's distance in front of the camera; only x and y are used, so the
  // stage's depth never drifts.
  const glm::vec3 world = camera->ScreenToWorldPoint({screen.x, screen.y, here.z - camera->transform()->position().z});
  transform()->SetPosition({world.x, world.y, here.z});
  // The stage keeps its size on screen however far the camera has zoomed.
  const float s = camera->orthographicSize / kReferenceSize;
  // A half height of 8.1 gives 8.1 / 5.4 = 1.5.
  transform()->SetLocalScale({s, s, 1.f});
}

void ResultStage::LiftCharacter() {
  // The character keeps the run's drawing order elsewhere; on the stage it stands over the backdrop.
  tl::Transform* parent = characterParent.Get();
  if (!parent) return;
  for (tl::RenderComponent* r : parent->gameObject()->GetComponentsInChildren<tl::RenderComponent>()) {
    if (r->sortingOrder == kCharacterOrder) continue;
    const bool known = std::any_of(lifted_.begin(), lifted_.end(), [r](const Lifted& l) { return l.renderer.Get() == r; });
    // Only the first order seen is kept: a renderer at 20 is stored once, so Close returns it to
    // 20 even if it was lifted twice.
    if (!known) lifted_.push_back({r, r->sortingOrder});
    r->sortingOrder = kCharacterOrder;
  }
}
