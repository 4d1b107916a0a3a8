/*
 * Ties a toolkit toggle to the shared looks and cool-down, and animates its checkmark and colours.
 * Awake records where the checkmark was laid out and builds two paused sequences, one for each
 * direction, which ToggleGraphicsWhenSelect pauses and restarts from then on. A change of the
 * toolkit toggle comes in through OnValueChanged, which updates the state, starts the look and
 * then tells listeners; SetOnWithoutNotify reaches the same look without sound, cool-down or
 * event. Positions and colours are read when the sequences are built, so changing the colour
 * blocks later does not alter the slides.
 */
#include "game/screens/custom_toggle.hpp"

#include "engine/tween/tweens.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/frame/cool_down_timer.hpp"
#include "game/screens/click_sound.hpp"

TL_REGISTER_COMPONENT(CustomToggle);

namespace {

// Moves `rect` from `from` to the anchored position it has at the time of the call, so the caller
// must put it at its destination first. The InOutBack ease runs a little past both ends.
tl::Tween MoveAnchored(tl::RectTransform* rect, glm::vec2 from, float seconds) {
  tl::Ref<tl::RectTransform> target(rect);
  return tl::Tweens::From([target] { return target ? target->anchoredPosition() : glm::vec2(0.f); },
                          [target](const glm::vec2& p) {
                            if (target) target->SetAnchoredPosition(p);
                          },
                          from, seconds)
      .SetEase(tl::Ease::InOutBack);
}

tl::Tween FadeColor(tl::UiImage* image, const tl::Color& from, const tl::Color& to, float seconds) {
  tl::Ref<tl::UiImage> target(image);
  // A From tween ends at the value found when it is built, so the destination colour is written
  // first.
  image->color = to;
  return tl::Tweens::From([target] { return target ? target->color : tl::Color::White(); },
                          [target](const tl::Color& c) {
                            if (target) target->color = c;
                          },
                          from, seconds);
}

}  // namespace

void CustomToggle::Describe(tl::FieldSet<CustomToggle>& f) {
  DescribeSelectable(f);
  f.Custom(
       "offColor", [](CustomToggle& c, const tl::json& j, std::string& error) { return tl::ReadColorBlock(j, c.offColor, error); },
       [](const CustomToggle& c) { return tl::WriteColorBlock(c.offColor); })
      .Field("onEnableSetOn", &CustomToggle::onEnableSetOn)
      .Ref("toggle", &CustomToggle::toggle)
      .Ref("toggleCheckmarkImg", &CustomToggle::toggleCheckmarkImg);
}

void CustomToggle::Awake() {
  CustomUISelectable::Awake();
  if (!toggle) toggle = GetComponent<tl::Toggle>();
  if (tl::Toggle* t = toggle.Get()) valueSubscription_ = t->onValueChanged.Subscribe([this](bool on) { OnValueChanged(on); });
  if (tl::UiImage* check = toggleCheckmarkImg.Get()) {
    toggleCheckmarkRT = dynamic_cast<tl::RectTransform*>(check->transform());
  }
  // Must be read before BuildSequences, which moves the checkmark while it builds.
  if (tl::RectTransform* rect = toggleCheckmarkRT.Get()) checkmarkRTPos = rect->anchoredPosition();
  BuildSequences();
}

void CustomToggle::BuildSequences() {
  tl::RectTransform* rect = toggleCheckmarkRT.Get();
  tl::UiImage* img = image.Get();
  tl::UiImage* check = toggleCheckmarkImg.Get();
  if (!tl::TweenManager::TryCurrent()) return;
  const glm::vec2 p = checkmarkRTPos;
  const tl::Color on = btnColor.selectedColor;
  const tl::Color off = offColor.selectedColor;
  // Each tween puts its start value in place as it is built, so after both the checkmark stands at
  // its laid-out place in the on colour.
  auto build = [&](glm::vec2 from, glm::vec2 to, const tl::Color& fromColor, const tl::Color& toColor) {
    tl::Sequence seq = tl::Tweens::NewSequence();
    if (rect) {
      rect->SetAnchoredPosition(to);
      seq.Append(MoveAnchored(rect, from, kCheckmarkSeconds));
    }
    // The fades are joined to the slide, not appended, so all start together; the image's colour
    // takes 0.6 s and goes on for 0.2 s after the checkmark has settled.
    if (img) seq.Join(FadeColor(img, fromColor, toColor, kImageColorSeconds));
    if (check) seq.Join(FadeColor(check, fromColor, toColor, kCheckmarkSeconds));
    // With auto-kill off, a finished sequence stays usable and can be restarted at the next
    // change.
    seq.SetUnscaled().SetAutoKill(false).SetLink(LifeToken());
    seq.Pause();
    return seq;
  };
  // The off place is the on place mirrored through the anchor: laid out at (20, 0), the checkmark
  // slides from (-20, 0) to (20, 0) when turned on. Building OffSeq last matters, as the other
  // order would leave the checkmark at -p in the off colour.
  OnSeq = build(-p, p, off, on);
  OffSeq = build(p, -p, on, off);
}

void CustomToggle::OnEnable() {
  CustomUISelectable::OnEnable();
  if (onEnableSetOn) SetOnWithoutNotify(true, false);
}

void CustomToggle::OnDestroy() {
  OnSeq.Kill();
  OffSeq.Kill();
  CustomUISelectable::OnDestroy();
}

void CustomToggle::SetIsOn(bool value) {
  // Sets only the toolkit toggle; the look and the event follow when its change notification
  // reaches OnValueChanged.
  if (tl::Toggle* t = toggle.Get()) t->SetIsOn(value);
}

void CustomToggle::SetOnWithoutNotify(bool on, bool onlyHighlight) {
  // With `onlyHighlight` the look may differ from the state: isSelectedUI and the toolkit toggle
  // keep their values, and a later hover chooses its colours from those.
  if (!onlyHighlight) {
    isSelectedUI = on;
    if (tl::Toggle* t = toggle.Get()) t->SetIsOnWithoutNotify(on);
  }
  ToggleGraphicsWhenSelect(on);
}

void CustomToggle::OnValueChanged(bool on) {
  if (on) {
    if (canPlayDefaultAudio) ClickSound::Play();
    if (CoolDownTimer* coolDown = doubleClickCoolDown()) coolDown->StartCoolDown();
  }
  // Set before the event is raised, so listeners that read isSelectedUI see the new state.
  isSelectedUI = on;
  ToggleGraphicsWhenSelect(on);
  onValueChanged.Raise(on);
}

void CustomToggle::SetInteractable(bool flag) {
  if (tl::Toggle* t = toggle.Get()) t->SetInteractable(flag);
  CustomUISelectable::SetInteractable(flag);
}

void CustomToggle::OnGlobalCoolDownAction(bool flag) {
  // Like a button, a toggle made non-interactable stays blocked when the cool-down ends.
  if (tl::Toggle* t = toggle.Get()) t->SetInteractable(flag && isInteractable);
  // Applies at both the start and the end of a cool-down: a hovered toggle that is off drops its
  // hover look and regains it only when the pointer enters again.
  if (isInteractable && !isSelectedUI && isPointerEnterOnUI) {
    isPointerEnterOnUI = false;
    ToggleGraphicsWhenHover(false);
  }
}

void CustomToggle::ToggleGraphicsWhenSelect(bool on) {
  const SpriteState& s = btnSpriteState;
  // For a toggle the pressed sprite means on and the selected sprite means off. The image colours
  // are not set here; the sequences fade them between the selected colours of btnColor and
  // offColor.
  ShowSprite(on ? s.pressedSprite : s.selectedSprite, s.selectedSprite);
  // The two slides share the checkmark and the colours: the one that starts stops the other.
  (on ? OffSeq : OnSeq).Pause();
  (on ? OnSeq : OffSeq).Restart();
  if (shouldChangeText) ShowLabelColor(on ? txtColor.pressedColor : txtColor.selectedColor);
}

// Makes the same choice as ToggleGraphicsWhenSelect, so a sprite that loads late is shown
// according to the current state.
const tl::Sprite& CustomToggle::RestingSprite() const {
  const SpriteState& s = btnSpriteState;
  return isSelectedUI && s.pressedSprite ? s.pressedSprite : s.selectedSprite;
}

void CustomToggle::ShowToggleColor(const tl::Color& color) {
  ShowImageColor(color);
  if (tl::UiImage* check = toggleCheckmarkImg.Get()) check->color = color;
}

void CustomToggle::ToggleGraphicsWhenHover(bool on) {
  const SpriteState& s = btnSpriteState;
  // A highlighted sprite decides how hover is shown. With one, both sprite and colour change;
  // without one, a toggle that is on changes only its colour, and one that is off takes the
  // disabled sprite and offColor.disabledColor while hovered.
  const bool highlight = static_cast<bool>(s.highlightedSprite);
  if (isInteractable && highlight) {
    const tl::ColorBlock& block = isSelectedUI ? btnColor : offColor;
    ShowSprite(on ? s.highlightedSprite : s.selectedSprite, s.selectedSprite);
    ShowToggleColor(on ? block.highlightedColor : block.selectedColor);
  } else if (isInteractable && isSelectedUI) {
    ShowSprite(s.selectedSprite, s.selectedSprite);
    ShowToggleColor(on ? btnColor.highlightedColor : btnColor.selectedColor);
  } else {
    ShowSprite(on ? s.disabledSprite : s.selectedSprite, s.selectedSprite);
    ShowToggleColor(on ? offColor.disabledColor : offColor.selectedColor);
  }
  if (shouldChangeText) ShowLabelColor(on ? txtColor.highlightedColor : txtColor.selectedColor);
}
