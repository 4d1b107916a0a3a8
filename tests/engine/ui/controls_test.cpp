/*
 * Builds toggles, sliders, input fields and a dropdown on a fresh canvas, drives them with
 * simulated clicks, drags, text and keys, and compares their state, events and geometry with
 * expected values. Canvas positions count from the centre with y up, while pointer positions count
 * from the top-left with y down, so canvas (0, 0) is screen (400, 300). Local vectors collect the
 * events through subscriptions, so a case can check their order and number as well as the final
 * state. The input field tests reuse the canvas setup and add helpers that deliver text or a key
 * press within a single engine tick.
 */
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <string>
#include <vector>

#include "engine/ui/dropdown.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/toggle.hpp"
#include "engine/ui/toggle_group.hpp"
#include "engine/ui/ui_image.hpp"
#include "ui_test_util.hpp"

namespace {

using namespace tl;
using tl::test::UiTest;

class Controls : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    canvas = MakeCanvas();
  }
  Toggle* MakeToggle(const std::string& name, glm::vec2 position, ToggleGroup* group, bool on) {
    RectTransform* rt = MakeRect(name, RectOf(canvas), position, {100, 40});
    rt->gameObject()->AddComponent<UiImage>();
    RectTransform* mark = MakeRect(name + " Mark", rt, {0, 0}, {20, 20});
    auto* toggle = rt->gameObject()->AddComponent<Toggle>();
    toggle->graphic = mark->gameObject()->AddComponent<UiImage>();
    // The starting state is set before the toggle joins the group, and without notifying, so
    // building a toggle that is on raises no change event of its own.
    toggle->SetIsOnWithoutNotify(on);
    toggle->SetGroup(group);
    return toggle;
  }
  Canvas* canvas = nullptr;
};

TEST_F(Controls, AToggleGroupKeepsOneToggleOn) {
  struct Case {
    bool allowSwitchOff;
    int click;                    // which toggle is clicked
    std::vector<bool> expected;   // the states after the click
    // Index and new state in the order raised; the toggle losing its state reports before the one
    // gaining it. An empty list means that the click raised nothing.
    std::vector<std::string> events;
  } cases[] = {
      {false, 1, {false, true, false}, {"0:off", "1:on"}},
      {false, 0, {true, false, false}, {}},  // the one that is on cannot be switched off
      {true, 0, {false, false, false}, {"0:off"}},
      {true, 2, {false, false, true}, {"0:off", "2:on"}},
  };
  for (const Case& c : cases) {
    GameObject* holder = CreateGameObject("Group", RectOf(canvas));
    auto* group = holder->AddComponent<ToggleGroup>();
    group->allowSwitchOff = c.allowSwitchOff;
    std::vector<Toggle*> toggles;
    std::vector<std::string> events;
    std::vector<Subscription> subs;
    for (int i = 0; i < 3; ++i) {
      toggles.push_back(MakeToggle("T" + std::to_string(i), {-200.f + 200.f * i, 0}, group, i == 0));
      // Subscribing after the toggle is built keeps setup out of the log. The index is captured by
      // value because the loop variable changes, while the log is shared by reference.
      subs.push_back(toggles.back()->onValueChanged.Subscribe(
          [&events, i](bool on) { events.push_back(std::to_string(i) + (on ? ":on" : ":off")); }));
    }
    Frame();
    ClickOn(toggles[c.click]->gameObject());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(toggles[i]->isOn(), c.expected[i]) << "click " << c.click << " toggle " << i;
    EXPECT_EQ(events, c.events);
    // The alpha is compared exactly, so the mark must have reached 1 or 0 by the end of the click,
    // with no fade still running.
    EXPECT_EQ(toggles[c.click]->graphic->tint().a, c.expected[c.click] ? 1.f : 0.f) << "the check mark follows";
    // Each case puts its toggles at the same positions, so the old ones are removed and a frame is
    // run before the next case clicks there.
    for (Toggle* t : toggles) Destroy(t->gameObject());
    Destroy(holder);
    Frame();
  }
}

TEST_F(Controls, AGroupWithoutSwitchOffTurnsItsFirstToggleOnAtStart) {
  GameObject* holder = CreateGameObject("Group", RectOf(canvas));
  auto* group = holder->AddComponent<ToggleGroup>();
  Toggle* a = MakeToggle("A", {-100, 0}, group, false);
  Toggle* b = MakeToggle("B", {100, 0}, group, false);
  // Both toggles join switched off, so it is this frame that lets the group pick one, and the
  // first to join wins.
  Frame();
  EXPECT_TRUE(a->isOn());
  EXPECT_FALSE(b->isOn());
  // A change made from code obeys the group too: a goes off within the call, with no frame in
  // between.
  b->SetIsOn(true);
  EXPECT_FALSE(a->isOn());
  EXPECT_EQ(group->ActiveToggles(), std::vector<Toggle*>{b});
}

TEST_F(Controls, SliderValuesClampAndRound) {
  struct Case {
    float min, max;
    bool whole;
    // NAN needs its own case because comparisons with it are false, so a plain min/max clamp can
    // let it through; the slider has to fall back to the minimum.
    float set, expected;
  } cases[] = {
      {0, 1, false, 0.25f, 0.25f}, {0, 1, false, -3, 0},   {0, 1, false, 7, 1},
      {0, 10, true, 3.4f, 3},      {0, 10, true, 3.6f, 4}, {14, 65, true, 70, 65},
      {0, 1, false, NAN, 0},
  };
  RectTransform* rt = MakeRect("Slider", RectOf(canvas), {0, 0}, {200, 20});
  auto* slider = rt->gameObject()->AddComponent<Slider>();
  // One slider serves all cases, so each sets every property. Going from 0..10 to 14..65 passes
  // through a minimum of 14 above a maximum of 10, and only the value after SetValue is checked.
  for (const Case& c : cases) {
    slider->SetMinValue(c.min);
    slider->SetMaxValue(c.max);
    slider->SetWholeNumbers(c.whole);
    slider->SetValue(c.set);
    EXPECT_EQ(slider->value(), c.expected) << c.set << " in " << c.min << ".." << c.max;
  }
}

TEST_F(Controls, SliderFillFollowsTheValueAndTheHandleFollowsTheDrag) {
  RectTransform* rt = MakeRect("Slider", RectOf(canvas), {0, 0}, {400, 20});
  rt->gameObject()->AddComponent<UiImage>();
  RectTransform* fillArea = MakeRect("Fill Area", rt, {0, 0}, {0, 0}, {0, 0}, {1, 1});
  RectTransform* fill = MakeRect("Fill", fillArea, {0, 0}, {0, 0}, {0, 0}, {1, 1});
  RectTransform* handleArea = MakeRect("Handle Area", rt, {0, 0}, {0, 0}, {0, 0}, {1, 1});
  // The handle is 20 wide and takes its height from the area around it; the slider moves it along
  // x as the value changes.
  RectTransform* handle = MakeRect("Handle", handleArea, {0, 0}, {20, 0}, {0, 0}, {0, 1});
  handle->gameObject()->AddComponent<UiImage>();
  auto* slider = rt->gameObject()->AddComponent<Slider>();
  slider->fillRect = fill;
  slider->handleRect = handle;
  std::vector<float> reported;
  Subscription sub = slider->onValueChanged.Subscribe([&](float v) { reported.push_back(v); });

  // No frame runs before the checks, so setting the value must move both rects at once. A quarter
  // of 400 gives a fill 100 wide and a handle centred at 200 + 100 = 300.
  slider->SetValue(0.25f);
  EXPECT_NEAR(RectTransformUtility::ScreenRect(*fill).w, 100, 1e-3f);
  EXPECT_NEAR(RectTransformUtility::ScreenCenter(*handle).x, 200 + 100, 1e-3f);

  // The slider spans x 200..600 on screen: pressing at 500 sets 0.75, dragging to 700 clamps at 1.
  Drag({500, 300}, {700, 300}, 2);
  EXPECT_EQ(slider->value(), 1);
  // Entry 0 is the 0.25 set from code, entry 1 is the press at (500 - 200) / 400 = 0.75, and the
  // drag adds the final 1. The assertion stops the test before a missing entry is read.
  ASSERT_GE(reported.size(), 3u);
  EXPECT_NEAR(reported[1], 0.75f, 1e-4f);
  EXPECT_NEAR(RectTransformUtility::ScreenRect(*fill).w, 400, 1e-3f);
}

class InputFieldTest : public Controls {
 protected:
  InputField* MakeField(InputContentType type, int limit) {
    RectTransform* rt = MakeRect("Field", RectOf(canvas), {0, 0}, {300, 40});
    rt->gameObject()->AddComponent<UiImage>();
    RectTransform* label = MakeRect("Label", rt, {0, 0}, {0, 0}, {0, 0}, {1, 1});
    RectTransform* hint = MakeRect("Placeholder", rt, {0, 0}, {0, 0}, {0, 0}, {1, 1});
    auto* field = rt->gameObject()->AddComponent<InputField>();
    field->textComponent = label->gameObject()->AddComponent<Text>();
    field->placeholder = hint->gameObject()->AddComponent<Text>();
    field->contentType = type;
    // A limit of 0 means no limit.
    field->characterLimit = limit;
    return field;
  }
  // The whole string arrives in one tick, so the field has to filter it character by character.
  // The field must already be focused, or the text is dropped.
  void Type(const std::string& text) {
    input.BeginFrame();
    input.AddText(text);
    engine.Tick();
  }
  void Key(int scancode) {
    input.BeginFrame();
    input.PressKey(scancode);
    engine.Tick();
  }
};

TEST_F(InputFieldTest, TypedTextKeepsToTheLimitAndTheContentType) {
  struct Case {
    InputContentType type;
    int limit;
    // Rejected characters use up none of the limit: "12a34-5678" with a limit of 6 skips the
    // letter and the dash and still keeps six digits. A minus is kept only at the front, and a
    // second decimal point is dropped while the digits after it stay.
    std::string typed, expected;
  } cases[] = {
      {InputContentType::Standard, 0, "Hello world", "Hello world"},
      {InputContentType::Standard, 5, "Hello world", "Hello"},
      {InputContentType::Standard, 3, "żółw", "żół"},  // the limit counts characters, not bytes
      {InputContentType::Standard, 0, "a\nb\tc", "abc"},
      {InputContentType::Pin, 6, "12a34-5678", "123456"},
      {InputContentType::IntegerNumber, 0, "-12-3", "-123"},
      {InputContentType::DecimalNumber, 0, "-1.5.2", "-1.52"},
      {InputContentType::Alphanumeric, 0, "ab_c 1!", "abc1"},
      {InputContentType::EmailAddress, 0, "a..b@@c d.e", "a.b@cd.e"},
  };
  for (const Case& c : cases) {
    InputField* field = MakeField(c.type, c.limit);
    Frame();
    ClickOn(field->gameObject());
    ASSERT_TRUE(field->isFocused());
    Type(c.typed);
    EXPECT_EQ(field->text(), c.expected) << c.typed;
    EXPECT_EQ(field->textComponent->text, c.expected);
    // The next field is created at the same place, so this one must be gone before the next click.
    Destroy(field->gameObject());
    Frame();
  }
}

TEST_F(InputFieldTest, FocusEditAndEndEdit) {
  InputField* field = MakeField(InputContentType::Standard, 0);
  // Returning 0 rejects the character. In "ab  c" the first space follows 'b' and stays, while the
  // second finds a space at the end and is dropped. Testing the index first keeps back() from
  // being called on an empty string.
  field->onValidateInput = [](const std::string& text, int index, char32_t c) -> char32_t {
    return c == ' ' && index > 0 && text.back() == ' ' ? 0 : c;  // no two spaces in a row
  };
  std::vector<std::string> changes, ended;
  Subscription a = field->onValueChanged.Subscribe([&](const std::string& t) { changes.push_back(t); });
  Subscription b = field->onEndEdit.Subscribe([&](const std::string& t) { ended.push_back(t); });
  Frame();
  EXPECT_TRUE(field->placeholder->enabled());
  Type("ignored");
  EXPECT_EQ(field->text(), "") << "typing reaches only a focused field";

  ClickOn(field->gameObject());
  EXPECT_TRUE(input.textInputActive());
  Type("ab  c");
  EXPECT_EQ(field->text(), "ab c");
  EXPECT_FALSE(field->placeholder->enabled());
  Key(SDL_SCANCODE_BACKSPACE);
  EXPECT_EQ(field->text(), "ab ");
  Key(SDL_SCANCODE_RETURN);
  EXPECT_FALSE(field->isFocused());
  EXPECT_FALSE(input.textInputActive());
  EXPECT_EQ(ended, std::vector<std::string>{"ab "});

  ClickOn(field->gameObject());
  Click({10, 10});  // pressing elsewhere takes the focus away
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ended.size(), 2u);
  // Changes are reported once per edit, not per character: five typed characters gave one entry.
  // The second focus changed no text, so it added an end-edit event but no change.
  EXPECT_EQ(changes, (std::vector<std::string>{"ab c", "ab "}));
}

TEST_F(Controls, DropdownOpensAListAndTakesTheChosenOption) {
  RectTransform* rt = MakeRect("Dropdown", RectOf(canvas), {0, 100}, {200, 40});
  rt->gameObject()->AddComponent<UiImage>();
  RectTransform* caption = MakeRect("Caption", rt, {0, 0}, {0, 0}, {0, 0}, {1, 1});
  auto* dropdown = rt->gameObject()->AddComponent<Dropdown>();
  dropdown->captionText = caption->gameObject()->AddComponent<Text>();
  dropdown->SetOptions({"Low", "Medium", "High"});
  std::vector<int> values;
  Subscription sub = dropdown->onValueChanged.Subscribe([&](int v) { values.push_back(v); });
  Frame();
  EXPECT_EQ(dropdown->captionText->text, "Low");

  ClickOn(rt->gameObject());
  ASSERT_TRUE(dropdown->IsExpanded());
  // The list hangs below: rows of 40 px from the dropdown's bottom edge (screen y 220).
  Click({400, 220 + 40 + 20});
  // The rows cover y 220..260 and 260..300, so the click at 280 lands in the middle of the second
  // one, index 1.
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(dropdown->value(), 1);
  EXPECT_EQ(dropdown->captionText->text, "Medium");

  ClickOn(rt->gameObject());
  Click({20, 580});  // outside: the blocker closes the list and nothing changes
  EXPECT_FALSE(dropdown->IsExpanded());
  // Only the real choice is reported; closing the list from outside adds no entry.
  EXPECT_EQ(values, std::vector<int>{1});
}

}  // namespace
