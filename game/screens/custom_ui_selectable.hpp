#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/sprite.hpp"
#include "engine/ui/pointer_events.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
class CoolDownTimer;

/// The sprites of a control's looks; the selected sprite is the resting one. An empty sprite means
/// the set has none for that look (a control without any shows its image's flat colour).
struct SpriteState {
  tl::Sprite highlightedSprite;
  tl::Sprite pressedSprite;
  tl::Sprite selectedSprite;
  tl::Sprite disabledSprite;
};

/// Base of the game's custom controls: the resting, hover, pressed and disabled looks drawn from
/// colour blocks and a sprite set, and the shared cool-down against double taps that every control
/// follows. The sprite set is named by asset keys in content and loaded when the control is created.
class CustomUISelectable : public tl::Component,
                           public tl::IPointerDownHandler,
                           public tl::IPointerUpHandler,
                           public tl::IPointerEnterHandler,
                           public tl::IPointerExitHandler {
 public:
  tl::ColorBlock btnColor;
  SpriteState btnSpriteState;
  tl::ColorBlock txtColor;
  /// The control's image; the one on the same object when not set.
  tl::Ref<tl::UiImage> image;
  /// The control's label (may be absent).
  tl::Ref<tl::Text> text;
  bool shouldChangeText = false;
  bool canPlayDefaultAudio = true;
  bool isSelectedUI = false;
  bool isInteractable = true;
  bool isPointerEnterOnUI = false;
  /// Asset keys of the sprite set in content (empty: none for that look).
  std::string highlightedSpriteKey, pressedSpriteKey, selectedSpriteKey, disabledSpriteKey;

  /// The shared cool-down this control follows, or null before creation (or without a run hub).
  CoolDownTimer* doubleClickCoolDown() const;

  /// Follows `timer` (owned by `owner`, whose end ends the link): its notifications reach
  /// OnGlobalCoolDownAction until this control is destroyed.
  virtual void SetGlobalCoolDown(CoolDownTimer* timer, const tl::Object* owner);
  /// Told false when a cool-down starts and true when it ends.
  virtual void OnGlobalCoolDownAction(bool flag) {}
  virtual void SetInteractable(bool flag);
  /// The pressed look on or off.
  virtual void ToggleGraphicsWhenSelect(bool isOn);
  /// The hover look on or off.
  virtual void ToggleGraphicsWhenHover(bool isOn);
  void Awake() override;
  void OnEnable() override {}
  void OnDisable() override;
  void OnDestroy() override;
  void OnPointerDown(tl::PointerEventData& data) override {}
  void OnPointerUp(tl::PointerEventData& data) override {}
  void OnPointerEnter(tl::PointerEventData& data) override;
  void OnPointerExit(tl::PointerEventData& data) override;

  void SetText(const std::string& value);
  /// Replaces the sprite set; an absent sprite keeps that look's sprite. The image is not redrawn.
  void UpdateSpriteState(std::optional<tl::Sprite> selected, std::optional<tl::Sprite> pressed = std::nullopt,
                         std::optional<tl::Sprite> highlighted = std::nullopt,
                         std::optional<tl::Sprite> disabled = std::nullopt);
  bool GetIsInteractable() const { return isInteractable; }

 protected:
  template <class T>
  static void DescribeSelectable(tl::FieldSet<T>& f);
  /// Shows `sprite`, or `fallback` when the set has no sprite for the look.
  void ShowSprite(const tl::Sprite& sprite, const tl::Sprite& fallback);
  void ShowImageColor(const tl::Color& color);
  void ShowLabelColor(const tl::Color& color);
  /// The sprite of the look the control rests in (after its sprite set arrived).
  virtual const tl::Sprite& RestingSprite() const;

 private:
  /// Asks the asset gateway for the sprite set named in content; each sprite shows once it arrives.
  void LoadSpriteSet();

  CoolDownTimer* coolDown_ = nullptr;
  std::weak_ptr<void> coolDownLife_;
  bool coolDownTracked_ = false;
  tl::Subscription coolDownSubscription_;
};

template <class T>
void CustomUISelectable::DescribeSelectable(tl::FieldSet<T>& f) {
  using Base = CustomUISelectable;
  auto colorBlock = [&f](const char* name, tl::ColorBlock Base::*member) {
    f.Custom(
        name, [member](T& c, const tl::json& j, std::string& error) { return tl::ReadColorBlock(j, c.*member, error); },
        [member](const T& c) { return tl::WriteColorBlock(c.*member); });
  };
  colorBlock("btnColor", &Base::btnColor);
  colorBlock("txtColor", &Base::txtColor);
  f.Ref("image", static_cast<tl::Ref<tl::UiImage> T::*>(&Base::image))
      .Ref("text", static_cast<tl::Ref<tl::Text> T::*>(&Base::text))
      .Field("shouldChangeText", static_cast<bool T::*>(&Base::shouldChangeText))
      .Field("canPlayDefaultAudio", static_cast<bool T::*>(&Base::canPlayDefaultAudio))
      .Field("isInteractable", static_cast<bool T::*>(&Base::isInteractable))
      .Asset("highlightedSprite", static_cast<std::string T::*>(&Base::highlightedSpriteKey))
      .Asset("pressedSprite", static_cast<std::string T::*>(&Base::pressedSpriteKey))
      .Asset("selectedSprite", static_cast<std::string T::*>(&Base::selectedSpriteKey))
      .Asset("disabledSprite", static_cast<std::string T::*>(&Base::disabledSpriteKey));
}
