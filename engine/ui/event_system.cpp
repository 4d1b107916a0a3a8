/*
 * Turns the pointer's position and buttons into handler calls on UI objects, once a frame. The
 * root canvases are laid out first, then the top-most hit goes to the hover step and to the press,
 * drag and release steps. Those three share data_: a press records which objects take the press,
 * the click and the drag, a drag may cancel the click, and a release ends the gesture and clears
 * them. Handlers are looked up from the hit object towards the root, but a call reaches only the
 * object found.
 */
#include "engine/ui/event_system.hpp"

#include <algorithm>

#include "engine/input/input.hpp"
#include "engine/ui/canvas.hpp"

namespace tl {

namespace {
template <class I>
bool HasLiveHandler(GameObject* go) {
  for (auto& c : go->components()) {
    if (c->isActiveAndEnabled() && !c->IsDestroying() && dynamic_cast<I*>(c.get())) return true;
  }
  return false;
}

/// The nearest object from `go` up with a live handler of I.
template <class I>
GameObject* FindHandler(GameObject* go) {
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    if (HasLiveHandler<I>(t->gameObject())) return t->gameObject();
  }
  return nullptr;
}

/// Calls `fn` on every live handler of I on `go`; a handler may destroy or disable others.
template <class I, class Fn>
bool Execute(GameObject* go, Fn&& fn) {
  if (!go || !go->activeInHierarchy()) return false;
  // Collects the targets before calling any, so a handler that adds or removes components cannot
  // disturb this loop. Each target is checked again just before its call, since an earlier handler
  // may have destroyed or disabled it.
  std::vector<Ref<Component>> targets;
  for (auto& c : go->components()) {
    if (dynamic_cast<I*>(c.get())) targets.emplace_back(c.get());
  }
  bool any = false;
  for (Ref<Component>& r : targets) {
    Component* c = r.Get();
    if (!c || !c->isActiveAndEnabled() || c->IsDestroying()) continue;
    fn(*dynamic_cast<I*>(c));
    any = true;
  }
  return any;
}

std::vector<GameObject*> Chain(GameObject* go) {
  std::vector<GameObject*> out;
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) out.push_back(t->gameObject());
  return out;
}
}  // namespace

EventSystem* EventSystem::current() {
  Engine* engine = Engine::TryCurrent();
  return engine ? engine->Service<EventSystem>() : nullptr;
}

void EventSystem::BeginFrame() {
  // Layout comes before Process so that raycasts test this frame's rectangles.
  for (Canvas* c : Canvas::RootCanvases()) c->Layout();
  Engine* engine = Engine::TryCurrent();
  if (Input* input = engine ? engine->Service<Input>() : nullptr) Process(*input);
}

GameObject* EventSystem::RaycastTop(glm::vec2 screen) const {
  GameObject* top = nullptr;
  for (Canvas* c : Canvas::RootCanvases()) {
    // A later canvas replaces an earlier hit, so the order of RootCanvases decides which canvas
    // wins.
    if (GameObject* hit = c->Raycast(screen)) top = hit;
  }
  return top;
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
  if (selecting_ || selected_.Get() == object) return;
  selecting_ = true;  // a handler selecting again from inside OnSelect/OnDeselect is ignored
  GameObject* old = selected_.Get();
  // Set before the handlers run, so OnDeselect already sees the new selection.
  selected_ = object;
  Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
  Execute<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
  selecting_ = false;
}

void EventSystem::Process(const Input& input) {
  const glm::vec2 position = input.pointerPosition();
  // The first frame has no previous position, so its delta is zero rather than a jump from the
  // origin.
  data_.delta = hasLastPosition_ ? position - lastPosition_ : glm::vec2(0.f);
  data_.position = position;
  lastPosition_ = position;
  hasLastPosition_ = true;
  GameObject* target = RaycastTop(position);
  data_.pointerCurrentRaycast = target;

  Hover(target);
  const bool down = input.pointerDown(), up = input.pointerUp();
  if (down && up && input.pointerHeld()) {
    // Released and pressed again within one frame.
    Release(target);
    Press(target);
  } else {
    // A press and release in one frame run both steps in this order, so a quick tap still clicks.
    if (down) Press(target);
    if (pressed_) Drag();
    if (up) Release(target);
  }
}

void EventSystem::Hover(GameObject* target) {
  GameObject* current = hovered_.empty() ? nullptr : hovered_.front().Get();
  // A null front with a non-empty list means the innermost hovered object is gone; its ancestors
  // must still get their exit, so only an empty list counts as unchanged when there is no target.
  if (current == target && (target || hovered_.empty())) return;
  const std::vector<GameObject*> next = Chain(target);
  auto inNext = [&](GameObject* go) { return std::find(next.begin(), next.end(), go) != next.end(); };
  std::vector<Ref<GameObject>> old = std::move(hovered_);
  hovered_.clear();
  for (GameObject* go : next) hovered_.emplace_back(go);
  for (Ref<GameObject>& r : old) {
    // Ancestors common to both chains get neither exit nor enter: moving from a label to the
    // button that contains it exits the label only.
    if (GameObject* go = r.Get(); go && !inNext(go)) {
      Execute<IPointerExitHandler>(go, [&](IPointerExitHandler& h) { h.OnPointerExit(data_); });
    }
  }
  for (GameObject* go : next) {
    const bool wasHovered =
        std::any_of(old.begin(), old.end(), [go](const Ref<GameObject>& r) { return r.Get() == go; });
    if (!wasHovered) Execute<IPointerEnterHandler>(go, [&](IPointerEnterHandler& h) { h.OnPointerEnter(data_); });
  }
}

void EventSystem::Press(GameObject* target) {
  pressed_ = true;
  data_.pressPosition = data_.position;
  data_.eligibleForClick = true;
  data_.dragging = false;
  data_.useDragThreshold = true;
  data_.delta = glm::vec2(0.f);

  // Pressing outside the selected control takes the focus away; a control selects itself on down.
  if (FindHandler<ISelectHandler>(target) != selected_.Get()) SetSelectedGameObject(nullptr);

  GameObject* press = FindHandler<IPointerDownHandler>(target);
  GameObject* click = FindHandler<IPointerClickHandler>(target);
  // Without a down handler the click object stands in as the pressed one, so it still gets
  // OnPointerUp and can still lose the gesture to a drag.
  if (!press) press = click;
  data_.pointerPress = press;
  data_.pointerClick = click;
  data_.pointerDrag = FindHandler<IDragHandler>(target);
  Execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(data_); });
  // Runs before the first Drag, so a handler can clear useDragThreshold and have the drag begin
  // without any movement.
  Execute<IInitializePotentialDragHandler>(data_.pointerDrag.Get(), [&](IInitializePotentialDragHandler& h) {
    h.OnInitializePotentialDrag(data_);
  });
}

void EventSystem::Drag() {
  GameObject* drag = data_.pointerDrag.Get();
  if (!drag) return;
  if (!data_.dragging) {
    const glm::vec2 moved = data_.position - data_.pressPosition;
    // Compares squared lengths to avoid a root: a move of (6, 8) gives 100, which just reaches the
    // 10 px threshold.
    const bool start = !data_.useDragThreshold || glm::dot(moved, moved) >= kDragThreshold * kDragThreshold;
    if (!start) return;
    Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data_); });
    data_.dragging = true;
  }
  GameObject* press = data_.pointerPress.Get();
  if (press && press != drag) {
    // The drag took the gesture over: the pressed control lets go and will not be clicked.
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data_); });
    data_.pointerPress = nullptr;
    data_.pointerClick = nullptr;
    data_.eligibleForClick = false;
  }
  if (data_.delta != glm::vec2(0.f)) Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(data_); });
}

void EventSystem::Release(GameObject* target) {
  if (!pressed_) return;
  pressed_ = false;
  Execute<IPointerUpHandler>(data_.pointerPress.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(data_); });
  GameObject* click = data_.pointerClick.Get();
  // The click needs the release to resolve to the same handler as the press, not to the same hit
  // object: pressing a button's label and releasing on its icon still clicks the button.
  if (click && data_.eligibleForClick && click == FindHandler<IPointerClickHandler>(target)) {
    Execute<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(data_); });
  }
  if (data_.dragging) {
    Execute<IEndDragHandler>(data_.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(data_); });
  }
  // Cleared only after up, click and end drag, because those handlers receive data_ and may read
  // these fields.
  data_.pointerPress = nullptr;
  data_.pointerClick = nullptr;
  data_.pointerDrag = nullptr;
  data_.dragging = false;
  data_.eligibleForClick = false;
}

}  // namespace tl
