/*
 * Sets up an Animator in Awake: the component is found or added, bound to this object's transform,
 * then given its clips and last its controller. A clip that cannot be read is skipped and the loop
 * goes on, while a missing resources service or an unreadable controller ends the setup there.
 */
#include "engine/anim/document_animator.hpp"

#include <memory>

#include "engine/anim/animator.hpp"
#include "engine/anim/animator_controller.hpp"
#include "engine/anim/transform_clip.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/storage/resources.hpp"

namespace tl {

TL_REGISTER_COMPONENT(DocumentAnimator);

void DocumentAnimator::Describe(FieldSet<DocumentAnimator>& f) {
  f.Field("controller", &DocumentAnimator::controller).Field("clips", &DocumentAnimator::clips);
}

void DocumentAnimator::Awake() {
  Animator* animator = gameObject()->GetComponent<Animator>();
  if (!animator) animator = gameObject()->AddComponent<Animator>();
  // Set ahead of the early returns below, so the animator has its target even when no document
  // loads.
  animator->SetBinding(std::make_unique<TransformBinding>(*transform()));
  const Engine* engine = Engine::TryCurrent();
  const Resources* resources = engine ? engine->Service<Resources>() : nullptr;
  if (!resources) {
    Log::Warn("DocumentAnimator on ", gameObject()->name(), ": no resources service; the animator stays empty");
    return;
  }
  for (const std::string& path : clips) {
    const std::optional<std::string> text = resources->Load(path);
    std::string error;
    // A missing resource and a malformed document both end as a null clip; whether text holds a
    // value tells them apart in the log.
    auto clip = text ? TransformClip::FromJson(*text, &error) : nullptr;
    if (!clip) {
      Log::Error("The clip ", path, " cannot be read", text ? ": " + error : std::string(" (no such resource)"));
      continue;
    }
    animator->AddClip(std::move(clip));
  }
  const std::optional<std::string> text = resources->Load(controller);
  AnimatorController::Load load = text ? AnimatorController::FromJson(*text) : AnimatorController::Load{};
  if (!load.controller) {
    Log::Error("The animator controller ", controller, " cannot be read", text ? ": " + load.message : std::string(" (no such resource)"));
    return;
  }
  animator->SetController(load.controller);
}

}  // namespace tl
