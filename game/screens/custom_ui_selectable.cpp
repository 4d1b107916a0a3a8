/*
 * Switches a control between its looks: pointer, select and interactable changes each choose a
 * sprite, an image colour and a label colour, and apply them through small Show helpers that skip
 * an absent image or label. Awake finds the image, links the control to the game manager's shared
 * cool-down and requests the sprite set, whose sprites are stored one by one as their callbacks
 * run. Derived controls override the toggle methods and RestingSprite to give the looks their own
 * meaning, and OnGlobalCoolDownAction to react to the cool-down.
 */
#include "game/screens/custom_ui_selectable.hpp"

#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/assets/addressable_manager.hpp"
#include "game/frame/cool_down_timer.hpp"
#include "game/frame/game_manager.hpp"

CoolDownTimer* CustomUISelectable::doubleClickCoolDown() const {
  // The timer is a raw pointer, so its owner's life token is checked before it is handed out, and
  // callers get null once the owner is gone. A timer set without an owner is not checked, so
  // whoever sets it must keep it alive.
  if (coolDownTracked_ && coolDownLife_.expired()) return nullptr;
  return coolDown_;
}

void CustomUISelectable::SetGlobalCoolDown(CoolDownTimer* timer, const tl::Object* owner) {
  coolDown_ = timer;
  coolDownTracked_ = owner != nullptr;
  coolDownLife_ = owner ? owner->LifeToken() : std::weak_ptr<void>();
  // Dropped before the null check, so passing a null timer also ends the link to the previous one.
  coolDownSubscription_.Reset();
  if (!timer) return;
  // Scoped, so a destroyed control no longer hears the cool-down.
  coolDownSubscription_ = timer->OnCompleteGlobalAction.Subscribe([this](bool flag) { OnGlobalCoolDownAction(flag); });
}

void CustomUISelectable::Awake() {
  if (!image) image = GetComponent<tl::UiImage>();
  if (GameManager* hub = GameManager::instance) SetGlobalCoolDown(&hub->globalCoolDownTimer, hub);
  LoadSpriteSet();
}

void CustomUISelectable::LoadSpriteSet() {
  AddressableManager* assets = AddressableManager::Instance();
  if (!assets) return;  // no gateway: the control keeps its flat colours
  // Pairing each key with a member pointer lets one loop serve the four looks and tells each
  // callback which sprite to fill.
  const std::pair<const std::string*, tl::Sprite SpriteState::*> slots[] = {
      {&selectedSpriteKey, &SpriteState::selectedSprite},
      {&pressedSpriteKey, &SpriteState::pressedSprite},
      {&highlightedSpriteKey, &SpriteState::highlightedSprite},
      {&disabledSpriteKey, &SpriteState::disabledSprite},
  };
  tl::Ref<CustomUISelectable> self(this);
  for (const auto& [key, slot] : slots) {
    if (key->empty()) continue;
    // The callback may run after the control is gone, so it holds a Ref and not `this`. `slot`
    // needs the init-capture because C++17 does not let a lambda capture a structured binding
    // directly.
    assets->GetSpriteActionForKey(*key, [self, slot = slot](const AddressableManager::SpriteHandle& handle) {
      CustomUISelectable* control = self.Get();
      if (!control || handle.Status() != tl::AsyncOperationStatus::Succeeded || !handle.Result()) return;
      control->btnSpriteState.*slot = *handle.Result();
      // Redraws the resting look, not the sprite that has just arrived: a highlighted sprite
      // landing last still leaves the selected one on an idle button.
      if (tl::UiImage* img = control->image.Get()) img->sprite = control->RestingSprite();
    });
  }
}

const tl::Sprite& CustomUISelectable::RestingSprite() const {
  const SpriteState& s = btnSpriteState;
  if (!isInteractable && s.disabledSprite) return s.disabledSprite;
  return s.selectedSprite;
}

void CustomUISelectable::OnDisable() {
  // Cleared here so that a control hidden under the pointer does not come back still marked as
  // hovered.
  isPointerEnterOnUI = false;
  ToggleGraphicsWhenHover(false);
}

void CustomUISelectable::OnDestroy() { coolDownSubscription_.Reset(); }

void CustomUISelectable::ShowSprite(const tl::Sprite& sprite, const tl::Sprite& fallback) {
  tl::UiImage* img = image.Get();
  // A control without a sprite set keeps the sprite its image was given (by the scene or its art);
  // clearing it would leave a bare white box.
  if (!img || (!sprite && !fallback)) return;
  img->sprite = sprite ? sprite : fallback;
}

void CustomUISelectable::ShowImageColor(const tl::Color& color) {
  if (tl::UiImage* img = image.Get()) img->color = color;
}

void CustomUISelectable::ShowLabelColor(const tl::Color& color) {
  if (tl::Text* label = text.Get()) label->color = color;
}

// Sets the label colour whatever shouldChangeText says; that flag governs only the hover and
// select looks. Enabling goes to the resting look even if the pointer is over the control.
void CustomUISelectable::SetInteractable(bool flag) {
  isInteractable = flag;
  const SpriteState& s = btnSpriteState;
  if (isInteractable) {
    ShowSprite(s.selectedSprite, s.selectedSprite);
    ShowImageColor(btnColor.selectedColor);
    ShowLabelColor(txtColor.selectedColor);
  } else {
    ShowSprite(s.disabledSprite, s.selectedSprite);
    ShowImageColor(btnColor.disabledColor);
    ShowLabelColor(txtColor.disabledColor);
  }
}

void CustomUISelectable::ToggleGraphicsWhenHover(bool isOn) {
  const SpriteState& s = btnSpriteState;
  if (isOn && isInteractable) {
    ShowSprite(s.highlightedSprite, s.selectedSprite);
    ShowImageColor(btnColor.highlightedColor);
    if (shouldChangeText) ShowLabelColor(txtColor.highlightedColor);
    return;
  }
  // Only turning hover on depends on isInteractable; turning it off goes on to the resting look
  // either way.
  if (isOn) return;
  ShowSprite(s.selectedSprite, s.selectedSprite);
  ShowImageColor(btnColor.selectedColor);
  if (shouldChangeText) ShowLabelColor(txtColor.selectedColor);
}

void CustomUISelectable::ToggleGraphicsWhenSelect(bool isOn) {
  const SpriteState& s = btnSpriteState;
  ShowSprite(isOn ? s.pressedSprite : s.selectedSprite, s.selectedSprite);
  ShowImageColor(isOn ? btnColor.pressedColor : btnColor.selectedColor);
  if (shouldChangeText) ShowLabelColor(isOn ? txtColor.pressedColor : txtColor.selectedColor);
}

void CustomUISelectable::OnPointerEnter(tl::PointerEventData&) {
  if (!isInteractable) return;
  isPointerEnterOnUI = true;
  ToggleGraphicsWhenHover(true);
}

void CustomUISelectable::OnPointerExit(tl::PointerEventData&) {
  // Keeps the disabled look in place, since ToggleGraphicsWhenHover(false) would paint the resting
  // one over it.
  if (!isInteractable) return;
  isPointerEnterOnUI = false;
  ToggleGraphicsWhenHover(false);
}

void CustomUISelectable::SetText(const std::string& value) {
  if (tl::Text* label = text.Get()) label->text = value;
}

void CustomUISelectable::UpdateSpriteState(std::optional<tl::Sprite> selected, std::optional<tl::Sprite> pressed,
                                           std::optional<tl::Sprite> highlighted,
                                           std::optional<tl::Sprite> disabled) {
  // An absent value keeps the slot, but an optional holding an empty sprite clears it. A sprite
  // still being loaded by LoadSpriteSet overwrites the one given here when it arrives.
  if (selected) btnSpriteState.selectedSprite = *selected;
  if (pressed) btnSpriteState.pressedSprite = *pressed;
  if (highlighted) btnSpriteState.highlightedSprite = *highlighted;
  if (disabled) btnSpriteState.disabledSprite = *disabled;
}
