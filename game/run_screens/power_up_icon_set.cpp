/*
 * Runs the slide-in, the emptying ring and the return of a power-up icon. Show starts the ring's
 * tween, whose completion calls Hide; End reaches the same Hide early, so both ways leave the icon
 * parked, empty and last in the column.
 */
#include "game/run_screens/power_up_icon_set.hpp"

#include "engine/tween/tweens.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "game/frame/game_manager.hpp"

int PowerUpIconSet::IndexOf(PowerUpType type) {
  // Power-up types count from 1: type 1 gives 0 and type 4 gives 3, while 0 gives -1 and 5 gives
  // 4, which is out of range.
  const int index = static_cast<int>(type) - 1;
  return index >= 0 && index < 4 ? index : -1;
}

tl::RectTransform* PowerUpIconSet::Icon(int index) const {
  return index >= 0 && index < static_cast<int>(icons_.size()) ? icons_[index].Get() : nullptr;
}

tl::UiImage* PowerUpIconSet::Fill(int index) const {
  return index >= 0 && index < static_cast<int>(fills_.size()) ? fills_[index].Get() : nullptr;
}

void PowerUpIconSet::Park() {
  for (std::size_t i = 0; i < icons_.size(); ++i) {
    if (icons_[i]) icons_[i]->SetAnchoredPosition(kHiddenPosition);
    if (tl::UiImage* fill = Fill(static_cast<int>(i))) fill->SetFillAmount(0.f);
  }
}

void PowerUpIconSet::Show(int index) {
  tl::RectTransform* icon = Icon(index);
  if (!icon) return;
  // Each icon sits in a slot of the panel's column; the newest power-up's slot leads.
  if (tl::Transform* slot = icon->parent()) slot->SetAsFirstSibling();
  tl::DOAnchorPos(icon, {0.f, 0.f}, kSlideSeconds);
  tl::UiImage* fill = Fill(index);
  if (!fill) return;
  // A power-up collected again restarts its timer; the old tween, left running, would hide the
  // icon too early.
  tweens_[index].Kill();
  fill->SetFillAmount(1.f);
  const GameManager* hub = GameManager::instance;
  const float seconds = hub ? static_cast<float>(hub->powerupCoolDownTime[index]) : kDefaultSeconds;
  tl::Ref<tl::RectTransform> iconRef(icon);
  tl::Ref<tl::UiImage> fillRef(fill);
  tweens_[index] = tl::DOFillAmount(fill, 0.f, seconds).SetEase(tl::Ease::Linear).OnComplete([iconRef, fillRef] {
    Hide(iconRef.Get(), fillRef.Get());
  });
}

void PowerUpIconSet::End(int index) {
  if (index < 0 || index >= 4) return;
  if (tweens_[index].IsActive()) {
    // Completing the tween runs its OnComplete, and so Hide.
    tweens_[index].Kill(true);
  } else {
    Hide(Icon(index), Fill(index));
  }
}

void PowerUpIconSet::Kill() {
  for (tl::Tween& t : tweens_) t.Kill();
}

void PowerUpIconSet::Hide(tl::RectTransform* icon, tl::UiImage* fill) {
  if (fill) fill->SetFillAmount(0.f);
  if (!icon) return;
  // A slide-in still running would pull the icon back into view after it is parked.
  tl::DOKill(icon);
  icon->SetAnchoredPosition(kHiddenPosition);
  if (tl::Transform* slot = icon->parent()) slot->SetAsLastSibling();
}
