/*
 * Checks which object gets a pointer event when several overlap, and in what order the events
 * arrive. Buttons count their clicks in integers owned by the test, and probes append to one log
 * shared by the fixture, which keeps the order across objects. The cases cover draw order, the
 * settings that let the pointer through, disabled controls, press and release on different
 * objects, nested enter and exit, and masks. Most clicks go to the screen centre, where the
 * overlapping objects are stacked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/button.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/event_trigger.hpp"
#include "engine/ui/mask.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "ui_test_util.hpp"

namespace {

using namespace tl;
using tl::test::UiTest;

/// Logs the pointer events an object receives as "name.event".
struct Probe : Component, IPointerEnterHandler, IPointerExitHandler, IPointerDownHandler, IPointerUpHandler,
               IPointerClickHandler {
  // Not owned, and used without a null check, so it must be set before the first event reaches the
  // object.
  std::vector<std::string>* log = nullptr;
  void Add(const char* what) { log->push_back(gameObject()->name() + "." + what); }
  void OnPointerEnter(PointerEventData&) override { Add("enter"); }
  void OnPointerExit(PointerEventData&) override { Add("exit"); }
  void OnPointerDown(PointerEventData&) override { Add("down"); }
  void OnPointerUp(PointerEventData&) override { Add("up"); }
  void OnPointerClick(PointerEventData&) override { Add("click"); }
};

class EventSystemTest : public UiTest {
 protected:
  /// A 200 × 100 button centred at `position` (canvas units from the canvas centre) counting clicks.
  Button* MakeButton(const std::string& name, Transform* parent, glm::vec2 position, int* clicks) {
    RectTransform* rt = MakeRect(name, parent, position, {200, 100});
    rt->gameObject()->AddComponent<UiImage>();
    auto* button = rt->gameObject()->AddComponent<Button>();
    // The listener keeps the raw pointer, so the counter must live for as long as the button can
    // be clicked.
    button->onClick.AddListener([clicks] { ++*clicks; });
    return button;
  }
  Probe* AddProbe(GameObject* go) {
    auto* p = go->AddComponent<Probe>();
    p->log = &log;
    return p;
  }
  // The screen point of canvas position (0, 0), where objects made with a zero position overlap.
  static constexpr glm::vec2 kCentre{400, 300};
  std::vector<std::string> log;
};

TEST_F(EventSystemTest, TheTopMostTargetTakesTheClick) {
  // The same overlap four ways: a later sibling, a child over its parent, a canvas of a higher
  // sorting order (created first), and a blocker with no control of its own.
  Canvas* back = MakeCanvas(0);
  Canvas* front = MakeCanvas(5);
  int under = 0, siblingOver = 0, child = 0, otherCanvas = 0;
  MakeButton("Under", RectOf(back), {0, 0}, &under);
  Button* sibling = MakeButton("SiblingOver", RectOf(back), {0, 0}, &siblingOver);
  ClickOn(sibling->gameObject());
  EXPECT_EQ(siblingOver, 1);
  EXPECT_EQ(under, 0);

  // The child lies over its parent and takes the click alone: the parent's count stays at the 1
  // from the click before.
  MakeButton("Child", sibling->transform(), {0, 0}, &child);
  Click(kCentre);
  EXPECT_EQ(child, 1);
  EXPECT_EQ(siblingOver, 1);

  // The front canvas was created after, but a lower-order canvas made later must still lose.
  Canvas* late = MakeCanvas(-1);
  int lateClicks = 0;
  MakeButton("Late", RectOf(late), {0, 0}, &lateClicks);
  MakeButton("OtherCanvas", RectOf(front), {0, 0}, &otherCanvas);
  Click(kCentre);
  EXPECT_EQ(otherCanvas, 1);
  // The child still holds its earlier click, so a sum of 1 shows that neither it nor the late
  // canvas received this one. The order 5 beats 0 and -1 whatever the order of creation.
  EXPECT_EQ(child + lateClicks, 1);

  RectTransform* blocker = MakeRect("Blocker", RectOf(front), {0, 0}, {800, 600});
  // A fully transparent image is still a target, so the click stops here although the blocker has
  // nothing to handle it.
  blocker->gameObject()->AddComponent<UiImage>()->color = Color::Clear();
  Click(kCentre);
  EXPECT_EQ(otherCanvas, 1);
  EXPECT_EQ(EventSystem::current()->RaycastTop(kCentre), blocker->gameObject());
}

TEST_F(EventSystemTest, TargetsThatCannotBeHitLetThePointerThrough) {
  struct Case {
    const char* name;
    // Lambdas without captures convert to plain function pointers, so each case can carry its own
    // way of switching the cover off.
    void (*disable)(GameObject& cover);
  } cases[] = {
      {"inactive", [](GameObject& c) { c.SetActive(false); }},
      {"graphic disabled", [](GameObject& c) { c.GetComponent<Graphic>()->SetEnabled(false); }},
      {"not a raycast target", [](GameObject& c) { c.GetComponent<Graphic>()->raycastTarget = false; }},
      {"group not blocking", [](GameObject& c) { c.AddComponent<CanvasGroup>()->blocksRaycasts = false; }},
      {"parent group not blocking",
       [](GameObject& c) { c.transform()->parent()->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false; }},
  };
  for (const Case& c : cases) {
    Canvas* canvas = MakeCanvas();
    int below = 0;
    MakeButton("Below", RectOf(canvas), {0, 0}, &below);
    // The holder has no graphic and so blocks nothing itself; it gives the parent group case a
    // level between the cover and the canvas.
    RectTransform* holder = MakeRect("Holder", RectOf(canvas), {0, 0}, {800, 600});
    RectTransform* cover = MakeRect("Cover", holder, {0, 0}, {800, 600});
    cover->gameObject()->AddComponent<UiImage>();
    // This first click proves that the cover blocks, so the later hit on the button below can only
    // come from the change made in between.
    Click(kCentre);
    EXPECT_EQ(below, 0) << c.name << ": the cover blocks at first";
    c.disable(*cover->gameObject());
    Click(kCentre);
    EXPECT_EQ(below, 1) << c.name;
    // The changes last, so each case throws away its whole canvas and the next begins with a new
    // one.
    Destroy(canvas->gameObject());
    Frame();
  }
}

TEST_F(EventSystemTest, ANonInteractableButtonIgnoresClicksButStillBlocks) {
  Canvas* canvas = MakeCanvas();
  int below = 0, clicks = 0;
  MakeButton("Below", RectOf(canvas), {0, 0}, &below);
  Button* button = MakeButton("Button", RectOf(canvas), {0, 0}, &clicks);
  button->SetInteractable(false);
  Click(kCentre);
  EXPECT_EQ(clicks, 0);
  // The disabled button still absorbs the pointer, so the click does not fall through to the
  // button beneath.
  EXPECT_EQ(below, 0);
  EXPECT_EQ(button->currentSelectionState(), SelectionState::Disabled);

  button->SetInteractable(true);
  // The button's own flag is on again here, so only the group above it can be holding the click
  // back.
  auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
  group->interactable = false;
  Click(kCentre);
  EXPECT_EQ(clicks, 0) << "a non-interactable group switches the controls below it off";
  group->interactable = true;
  Click(kCentre);
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, AClickNeedsTheUpOnThePressedObject) {
  Canvas* canvas = MakeCanvas();
  int a = 0, b = 0;
  MakeButton("A", RectOf(canvas), {-200, 0}, &a);
  MakeButton("B", RectOf(canvas), {200, 0}, &b);
  // A covers screen x 100..300 and B 500..700, so the press lands on one and the release on the
  // other, and neither counts a click.
  Down({200, 300});
  Up({600, 300});
  EXPECT_EQ(a + b, 0);
  // Down and up within one frame still click.
  input.BeginFrame();
  // Both events are queued before a single tick, so the press and release must be handled in
  // sequence rather than read as one final state.
  input.PointerDown({600, 300});
  input.PointerUp({600, 300});
  engine.Tick();
  EXPECT_EQ(b, 1);
}

TEST_F(EventSystemTest, EnterDownUpClickExitArriveInOrder) {
  Canvas* canvas = MakeCanvas();
  RectTransform* panel = MakeRect("Panel", RectOf(canvas), {0, 0}, {400, 400});
  panel->gameObject()->AddComponent<UiImage>();
  RectTransform* item = MakeRect("Item", panel, {0, 0}, {100, 100});
  item->gameObject()->AddComponent<UiImage>();
  AddProbe(panel->gameObject());
  AddProbe(item->gameObject());

  // The item covers 350..450 by 250..350 inside a panel covering 200..600 by 100..500.
  Move({400, 150});  // over the panel only
  Click({400, 300});  // over the item, which is inside the panel
  Move({10, 10});     // away from both
  // Moving onto the item raises no exit on the panel, because the pointer is still inside its
  // subtree. The press and click go to the item alone although the panel could handle them, and on
  // leaving, the inner object exits first.
  const std::vector<std::string> expected = {"Panel.enter", "Item.enter", "Item.down", "Item.up", "Item.click",
                                             "Item.exit",   "Panel.exit"};
  EXPECT_EQ(log, expected);
}

TEST_F(EventSystemTest, MasksClipThePointerAndEventTriggersRaiseEvents) {
  Canvas* canvas = MakeCanvas();
  RectTransform* viewport = MakeRect("Viewport", RectOf(canvas), {0, 0}, {200, 200});
  // The viewport's image is no target itself, yet its rect still limits where its children can be
  // hit.
  viewport->gameObject()->AddComponent<UiImage>()->raycastTarget = false;
  viewport->gameObject()->AddComponent<Mask>();
  RectTransform* wide = MakeRect("Wide", viewport, {0, 0}, {600, 100});
  wide->gameObject()->AddComponent<UiImage>();
  auto* trigger = wide->gameObject()->AddComponent<EventTrigger>();
  int clicks = 0;
  Subscription sub = trigger->onPointerClick.Subscribe([&](PointerEventData&) { ++clicks; });
  Click({400, 300});
  EXPECT_EQ(clicks, 1);
  // The child covers x 100..700 but the viewport only 300..500, so 650 is cut off.
  Click({650, 300});  // on the wide child, but outside the mask
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(EventSystem::current()->RaycastTop({650, 300}), nullptr);
}

}  // namespace
