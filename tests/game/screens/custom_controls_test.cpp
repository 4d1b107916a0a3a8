/*
 * Drives buttons and toggles with simulated pointer input and direct calls, and checks how clicks,
 * looks and animations respond. The fixture places each control on one canvas and joins it to a
 * single cool-down timer, so an accepted click on one control also blocks the others for a while.
 * Click sounds are counted through a static hook that the fixture installs and clears. Tests let
 * simulated time pass between steps, because cool-downs and tweens finish only as frames run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tween/tween_system.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/toggle.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/frame/cool_down_timer.hpp"
#include "game/screens/click_sound.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/custom_toggle.hpp"
#include "game/screens/progress_anim_button.hpp"
#include "tests/engine/ui/ui_test_util.hpp"

namespace {

// The texture id is what the tests compare, so each number stands for a distinct picture; no real
// texture is loaded.
tl::Sprite SpriteNumbered(std::uint32_t id) {
  tl::Sprite s;
  s.texture.id = id;
  s.textureSize = {16, 16};
  s.rect = {0, 0, 16, 16};
  return s;
}

const tl::Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kGrey{0.5f, 0.5f, 0.5f, 1}, kBlack{0, 0, 0, 1};

/// Controls on a canvas, clicked through the UI's event system, sharing one cool-down.
class ControlsTest : public tl::test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The base set-up comes first because the tween system is built on its engine.
    tweens = std::make_unique<tl::TweenSystem>(engine);
    canvas = MakeCanvas();
    // MakeControl passes this same canvas to each control, so the timer and the controls share one
    // context.
    coolDown.GlobalContext = canvas;
    // The hook is static and captures this fixture, so TearDown has to clear it before the fixture
    // goes away.
    ClickSound::play = [this] { ++sounds; };
  }
  void TearDown() override {
    ClickSound::play = nullptr;
    UiTest::TearDown();
    // Released after the base tear-down, so the tween system is still there while that runs.
    tweens.reset();
  }

  // Builds a control of type T in an order that matters: the image and the toggle or button it
  // works on are added first, then the control and its colours, all while the object is inactive.
  // Activation then finds everything in place, and the cool-down is joined last.
  template <class T>
  T* MakeControl(const std::string& name, glm::vec2 position) {
    tl::RectTransform* rt = MakeRect(name, RectOf(canvas), position, {160, 60});
    rt->gameObject()->SetActive(false);
    rt->gameObject()->AddComponent<tl::UiImage>();
    // Decided at compile time: CustomToggle and types derived from it get a toggle, everything
    // else, such as ProgressAnimButton, gets a button.
    if constexpr (std::is_base_of_v<CustomToggle, T>) {
      auto* t = rt->gameObject()->AddComponent<tl::Toggle>();
      // Toggles begin switched off, so the first click in a test turns them on.
      t->SetIsOnWithoutNotify(false);
    } else {
      rt->gameObject()->AddComponent<tl::Button>();
    }
    T* control = rt->gameObject()->template AddComponent<T>();
    control->btnColor.selectedColor = kGreen;
    control->btnColor.highlightedColor = kBlue;
    control->btnColor.pressedColor = kRed;
    control->btnColor.disabledColor = kGrey;
    rt->gameObject()->SetActive(true);
    control->SetGlobalCoolDown(&coolDown, canvas);
    return control;
  }
  // Counts 60 frames to the second and drops any fraction: 0.2 s is 12 frames, 0.6 s is 36.
  void Wait(float seconds) { Frame(static_cast<int>(seconds * 60.f)); }

  std::unique_ptr<tl::TweenSystem> tweens;
  tl::Canvas* canvas = nullptr;
  CoolDownTimer coolDown;
  int sounds = 0;
};

// The first click counts and starts the cool-down. Both clicks 0.2 s later are dropped, and after
// another 0.6 s clicks count again. `sounds` ends at 2, both from the first button, so a dropped
// click is silent too.
TEST_F(ControlsTest, AButtonClickFiresOncePerSharedCoolDown) {
  auto* first = MakeControl<CustomButton>("First", {-200, 0});
  auto* quiet = MakeControl<CustomButton>("Quiet", {200, 0});
  quiet->canPlayDefaultAudio = false;
  int firstClicks = 0, quietClicks = 0;
  auto a = first->onClick.Subscribe([&] { ++firstClicks; });
  auto b = quiet->onClick.Subscribe([&] { ++quietClicks; });

  ClickOn(first->gameObject());
  Wait(0.2f);
  ClickOn(first->gameObject());
  ClickOn(quiet->gameObject());  // the cool-down blocks every control
  EXPECT_EQ(firstClicks, 1);
  EXPECT_EQ(quietClicks, 0);

  Wait(0.6f);
  ClickOn(first->gameObject());
  EXPECT_EQ(firstClicks, 2);
  Wait(0.6f);
  ClickOn(quiet->gameObject());
  EXPECT_EQ(quietClicks, 1);
  EXPECT_EQ(sounds, 2);  // the quiet one fires without the click sound
}

TEST_F(ControlsTest, TheEndOfACoolDownFreesOnlyInteractableControls) {
  auto* clicked = MakeControl<CustomButton>("Clicked", {-250, 100});
  auto* blockedButton = MakeControl<CustomButton>("BlockedButton", {0, 100});
  auto* openToggle = MakeControl<CustomToggle>("OpenToggle", {-250, -100});
  auto* blockedToggle = MakeControl<CustomToggle>("BlockedToggle", {0, -100});
  blockedButton->SetInteractable(false);
  blockedToggle->SetInteractable(false);

  ClickOn(clicked->gameObject());
  // The cool-down switches off the underlying UI controls, both the one clicked and its
  // neighbours.
  EXPECT_FALSE(clicked->button->interactable());
  EXPECT_FALSE(openToggle->toggle->interactable());
  Wait(0.6f);
  EXPECT_TRUE(clicked->button->interactable());
  EXPECT_TRUE(openToggle->toggle->interactable());
  // The end of a cool-down restores what each control was set to. Simply enabling everything would
  // wake the two that were switched off beforehand.
  EXPECT_FALSE(blockedButton->button->interactable());
  EXPECT_FALSE(blockedToggle->toggle->interactable());
}

TEST_F(ControlsTest, ADestroyedControlNoLongerHearsTheCoolDown) {
  auto* button = MakeControl<CustomButton>("Button", {0, 0});
  auto* toggle = MakeControl<CustomToggle>("Toggle", {0, 100});
  // Counted with both controls alive; each holds one listener, so destroying the two must lower
  // the count by exactly 2.
  const std::size_t listening = coolDown.OnCompleteGlobalAction.ListenerCount();
  tl::Destroy(button->gameObject());
  tl::Destroy(toggle->gameObject());
  // The frame lets the destruction take effect before the listeners are counted.
  Frame();
  EXPECT_EQ(coolDown.OnCompleteGlobalAction.ListenerCount(), listening - 2);
  // A full cool-down with both controls gone: a listener left behind would be called on a
  // destroyed object here.
  coolDown.StartCoolDown();
  Wait(0.6f);
}

TEST_F(ControlsTest, ToggleTurnedOnClicksAndCoolsDownButTurnedOffDoesNot) {
  auto* toggle = MakeControl<CustomToggle>("Toggle", {0, 0});
  std::vector<bool> changes;
  auto s = toggle->onValueChanged.Subscribe([&](bool on) { changes.push_back(on); });

  ClickOn(toggle->gameObject());
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(toggle->isSelectedUI);
  EXPECT_EQ(sounds, 1);
  // Turning on started the cool-down; it has to run out before the second click can reach the
  // toggle.
  EXPECT_FALSE(coolDown.IsCoolDownComplete());
  Wait(0.6f);
  ClickOn(toggle->gameObject());
  EXPECT_FALSE(toggle->isOn());
  EXPECT_EQ(sounds, 1);
  // Checked right after the click that turned it off, with no waiting, so no new cool-down began.
  // Listeners still hear both changes, as the list below shows.
  EXPECT_TRUE(coolDown.IsCoolDownComplete());
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(ControlsTest, SetOnWithoutNotifyOnlyHighlightingPlaysTheOnSlideAlone) {
  auto* toggle = MakeControl<CustomToggle>("Toggle", {0, 0});
  auto* check = MakeRect("Check", toggle->transform(), {30, 0}, {20, 20});
  toggle->toggleCheckmarkImg = check->gameObject()->AddComponent<tl::UiImage>();
  // The first Awake ran before the checkmark existed. This second call records its place, x = 30,
  // as the on position; off is the mirrored −30.
  toggle->Awake();  // takes the checkmark, as creation does when it is wired in content
  EXPECT_EQ(check->anchoredPosition(), glm::vec2(30, 0));
  int changes = 0;
  auto s = toggle->onValueChanged.Subscribe([&](bool) { ++changes; });

  toggle->SetOnWithoutNotify(false, false);
  Wait(1.f);
  EXPECT_EQ(check->anchoredPosition(), glm::vec2(-30, 0));
  // With the second argument true only the checkmark moves: it slides to 30 while the toggle's
  // value and its selected state both stay off.
  toggle->SetOnWithoutNotify(true, true);
  Wait(1.f);
  EXPECT_EQ(check->anchoredPosition(), glm::vec2(30, 0));
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(toggle->isSelectedUI);
  EXPECT_EQ(changes, 0);
}

// The looks of a button: sprite (texture id), image colour and label colour.
struct LookCase {
  const char* name;
  bool interactable;
  // Matched by text in the test body. "interactable" matches no branch, so those rows show the
  // look that SetInteractable alone leaves.
  const char* action;
  // Ids as the test assigns them: 1 highlighted, 2 pressed, 3 selected, which is also the resting
  // look, and 4 disabled.
  std::uint32_t sprite;
  tl::Color image;
};

const LookCase kLooks[] = {
    {"resting", true, "interactable", 3, kGreen},
    {"disabled", false, "interactable", 4, kGrey},
    {"hover on", true, "hover on", 1, kBlue},
    {"hover off", true, "hover off", 3, kGreen},
    {"hover on ignored when not interactable", false, "hover on", 4, kGrey},
    {"hover off when not interactable shows the resting look", false, "hover off", 3, kGreen},
    {"the pointer leaving a control that is not interactable changes nothing", false, "exit", 4, kGrey},
    {"the pointer entering an interactable control", true, "enter", 1, kBlue},
    {"pressed", true, "press on", 2, kRed},
    {"press off", true, "press off", 3, kGreen},
};

class ButtonLooks : public ControlsTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(ButtonLooks, ShowTheStateSpriteAndColours) {
  const LookCase& c = GetParam();
  auto* button = MakeControl<CustomButton>("Button", {0, 0});
  // The arguments run selected, pressed, highlighted, disabled, which is why the ids are out of
  // numerical order.
  button->UpdateSpriteState(SpriteNumbered(3), SpriteNumbered(2), SpriteNumbered(1), SpriteNumbered(4));
  // Has to follow the sprite update, which does not redraw by itself; this call draws the starting
  // look that the action then changes or leaves alone.
  button->SetInteractable(c.interactable);
  const std::string action = c.action;
  tl::PointerEventData data;
  if (action == "hover on") button->ToggleGraphicsWhenHover(true);
  if (action == "hover off") button->ToggleGraphicsWhenHover(false);
  if (action == "enter") button->OnPointerEnter(data);
  if (action == "exit") button->OnPointerExit(data);
  if (action == "press on") button->ToggleGraphicsWhenSelect(true);
  if (action == "press off") button->ToggleGraphicsWhenSelect(false);
  EXPECT_EQ(button->image->sprite.texture.id, c.sprite);
  EXPECT_EQ(button->image->color, c.image);
}

INSTANTIATE_TEST_SUITE_P(Cases, ButtonLooks, ::testing::ValuesIn(kLooks),
                         [](const ::testing::TestParamInfo<LookCase>& info) {
                           std::string n;
                           // Test names may hold only letters, digits and underscores, so "hover
                           // on" becomes "hover_on".
                           for (const char* p = info.param.name; *p; ++p) n += std::isalnum(*p) ? *p : '_';
                           return n;
                         });

TEST_F(ControlsTest, AButtonWithoutASpriteSetKeepsTheArtOfItsImageThroughEveryLook) {
  // The menu's buttons get their art on the image (from an asset key), not in the sprite set.
  auto* button = MakeControl<CustomButton>("Button", {0, 0});
  // The sprite set is left empty, so any look that copied its empty sprite onto the image would
  // lose id 7.
  button->image->sprite = SpriteNumbered(7);
  const glm::vec2 centre = tl::RectTransformUtility::ScreenCenter(*button->rectTransMain);
  Move(centre);
  Down(centre);
  Up(centre);
  EXPECT_EQ(button->image->sprite.texture.id, 7u) << "after a click";
  // These calls pass through the remaining looks in turn, including switching the object off and
  // on, before the art is checked once at the end.
  button->ToggleGraphicsWhenSelect(true);
  button->ToggleGraphicsWhenHover(false);
  button->SetInteractable(false);
  button->SetInteractable(true);
  button->gameObject()->SetActive(false);
  button->gameObject()->SetActive(true);
  EXPECT_EQ(button->image->sprite.texture.id, 7u) << "after press, hover, interactable and disable looks";
}

TEST_F(ControlsTest, UpdateSpriteStateKeepsTheSpritesNotGiven) {
  auto* button = MakeControl<CustomButton>("Button", {0, 0});
  button->UpdateSpriteState(SpriteNumbered(3), SpriteNumbered(2), SpriteNumbered(1), SpriteNumbered(4));
  // Only the selected sprite is passed; the three left out must keep their earlier ids instead of
  // being cleared.
  button->UpdateSpriteState(SpriteNumbered(9));
  EXPECT_EQ(button->btnSpriteState.selectedSprite.texture.id, 9u);
  EXPECT_EQ(button->btnSpriteState.pressedSprite.texture.id, 2u);
  EXPECT_EQ(button->btnSpriteState.highlightedSprite.texture.id, 1u);
  EXPECT_EQ(button->btnSpriteState.disabledSprite.texture.id, 4u);
  EXPECT_EQ(button->image->sprite.texture.id, 0u);  // not redrawn
}

TEST_F(ControlsTest, APressShrinksTheButtonAndReleasingOverItSpringsBack) {
  auto* button = MakeControl<CustomButton>("Button", {0, 0});
  const glm::vec2 centre = tl::RectTransformUtility::ScreenCenter(*button->rectTransMain);
  // The pointer moves over the button first, then presses and releases at the same point, so the
  // release lands on it.
  Move(centre);
  Down(centre);
  // Half a second gives the scale tween time to settle before it is measured.
  Wait(0.5f);
  EXPECT_NEAR(button->transform()->localScale().x, CustomButton::kPressedScale, 1e-4f);
  Up(centre);
  Wait(0.5f);
  EXPECT_NEAR(button->transform()->localScale().x, 1.f, 1e-4f);
}

TEST_F(ControlsTest, AProgressButtonIgnoresInputUntilItsFillEnds) {
  auto* button = MakeControl<ProgressAnimButton>("Progress", {0, 0});
  auto* label = MakeRect("Label", button->transform(), {0, 0}, {160, 60})->gameObject()->AddComponent<tl::Text>();
  // The text in place before the fill starts is what the button must put back when the fill ends.
  label->text = "CLAIM";
  button->text = label;
  button->txtColor.highlightedColor = kBlue;
  button->txtColor.normalColor = kBlack;
  int clicks = 0;
  auto s = button->onClick.Subscribe([&] { ++clicks; });

  button->ToggleFillAnim(true, "CLAIMING");
  EXPECT_EQ(label->text, "CLAIMING");
  EXPECT_EQ(label->color, kBlue);
  EXPECT_FLOAT_EQ(button->image->fillAmount(), 0.f);
  // While the fill runs, a request to become interactable has no effect, so the click below is
  // ignored.
  button->SetInteractable(true);
  EXPECT_FALSE(button->GetIsInteractable());
  ClickOn(button->gameObject());
  EXPECT_EQ(clicks, 0);

  // Ending the fill without a text restores "CLAIM" and the normal colour. After that
  // SetInteractable works again and the next click counts.
  button->ToggleFillAnim(false);
  EXPECT_EQ(label->text, "CLAIM");
  EXPECT_EQ(label->color, kBlack);
  button->SetInteractable(true);
  ClickOn(button->gameObject());
  EXPECT_EQ(clicks, 1);
}

}  // namespace
