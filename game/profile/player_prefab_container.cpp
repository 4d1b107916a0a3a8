/*
 * Drives one row of the character list. Init requests the portrait, joins the toggle to its group
 * and subscribes to it; from then on a toggle change runs ChangeUI, which swaps the two looks and
 * starts the rays, and switching on also reports the row's index to the caller.
 */
#include "game/profile/player_prefab_container.hpp"

#include "engine/core/game_object.hpp"
#include "engine/tween/tween_manager.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/toggle.hpp"
#include "engine/ui/toggle_group.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/frame/game_manager.hpp"

TL_REGISTER_COMPONENT(Player_PrefabContainer);

void Player_PrefabContainer::Describe(tl::FieldSet<Player_PrefabContainer>& f) {
  f.Ref("godRays", &Player_PrefabContainer::godRays)
      .Ref("nonSelected", &Player_PrefabContainer::nonSelected)
      .Ref("selction", &Player_PrefabContainer::selction)
      .Ref("playerImg", &Player_PrefabContainer::playerImg)
      .Ref("batchIconImg", &Player_PrefabContainer::batchIconImg)
      .Ref("frameImage", &Player_PrefabContainer::frameImage)
      .Ref("playerTog", &Player_PrefabContainer::playerTog);
}

void Player_PrefabContainer::Init(int index, const std::string& playerIcon, tl::ToggleGroup* parentGrp,
                                  std::function<void(int)> onPlayerSelected, int) {
  if (GameManager* hub = GameManager::instance; hub && !playerIcon.empty()) {
    // The portrait can arrive after the row was destroyed, so the callback holds a Ref and tests
    // it instead of using `this`.
    tl::Ref<Player_PrefabContainer> self(this);
    hub->GetSpriteFromServer(
        playerIcon,
        [self](bool ok, std::shared_ptr<tl::Sprite> sprite) {
          if (!self || !ok || !sprite) return;  // a portrait that fails keeps the template's image
          tl::UiImage* image = self->playerImg.Get();
          if (!image) return;
          // The downloaded texture lives as long as its sprite: the row keeps it while it shows it.
          self->portrait_ = std::move(sprite);
          image->sprite = *self->portrait_;
          image->color = tl::Color::White();
        },
        true);
  }
  tl::Toggle* toggle = playerTog.Get();
  if (toggle) toggle->SetGroup(parentGrp);
  if (tl::GameObject* off = nonSelected.Get()) off->SetActive(true);
  if (tl::GameObject* on = selction.Get()) on->SetActive(false);
  if (!toggle) return;
  // This handler does capture `this`, so its subscription is a member and goes away with the row.
  toggleSub_ = toggle->onValueChanged.Subscribe([this, index, onPlayerSelected = std::move(onPlayerSelected)](bool on) {
    ChangeUI(on);
    if (on && onPlayerSelected) onPlayerSelected(index);
  });
}

// With no event raised, ChangeUI has to be called by hand, and `onPlayerSelected` does not run.
void Player_PrefabContainer::SetIsOnWithoutNotify() {
  if (tl::Toggle* toggle = playerTog.Get()) toggle->SetIsOnWithoutNotify(true);
  ChangeUI(true);
}

void Player_PrefabContainer::ChangeUI(bool on) {
  if (tl::GameObject* off = nonSelected.Get()) off->SetActive(!on);
  if (tl::GameObject* look = selction.Get()) look->SetActive(on);
  // One endless turn for the row's life, however often it is selected.
  tl::RectTransform* rays = godRays.Get();
  if (!rays || godRaysTurn_.IsActive() || !tl::TweenManager::TryCurrent()) return;
  tl::Ref<tl::RectTransform> target(rays);
  // Runs 0 to 360 at an even 72 degrees a second; as 360 and 0 are the same angle, the restart
  // shows no jump. The link to the rays' life token ends the tween with them.
  godRaysTurn_ = tl::Tweens::To([] { return 0.f; },
                                [target](float degrees) {
                                  if (target) target->SetLocalEulerAngles({0.f, 0.f, -degrees});
                                },
                                360.f, kGodRaysTurnSeconds)
                     .SetEase(tl::Ease::Linear)
                     .SetLoops(-1, tl::LoopType::Restart)
                     .SetLink(rays->LifeToken());
}
