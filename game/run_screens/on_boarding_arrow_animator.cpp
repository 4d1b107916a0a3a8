/*
 * Swings a pointer sideways without end: the tween starts with the component, needs a
 * RectTransform as its transform, and is killed on destruction because an endless loop has no
 * finish of its own.
 */
#include "game/run_screens/on_boarding_arrow_animator.hpp"

#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_tweens.hpp"

TL_REGISTER_COMPONENT(OnBoardingArrowAnimator);

void OnBoardingArrowAnimator::Describe(tl::FieldSet<OnBoardingArrowAnimator>&) {}

void OnBoardingArrowAnimator::Start() {
  auto* rect = dynamic_cast<tl::RectTransform*>(transform());
  if (!rect) return;
  // Unscaled: the panels it points on wait with the run frozen.
  bounce_ = tl::DOAnchorPosX(rect, kTurnX, kSeconds).SetUnscaled().SetLoops(-1, tl::LoopType::Yoyo);
}

void OnBoardingArrowAnimator::OnDestroy() { bounce_.Kill(); }
