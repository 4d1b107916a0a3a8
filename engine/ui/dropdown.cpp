/*
 * Keeps a list of options with one selected, shows the selection in a caption and opens a
 * temporary list of buttons on a click. Set is where an index is clamped, shown and announced.
 * Show builds a blocker and the list under the canvas's root rather than under the dropdown, and
 * keeps references to both so that Hide can remove them. Picking an item or pressing the blocker
 * leads back to Hide.
 */
#include "engine/ui/dropdown.hpp"

#include <algorithm>

#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"

namespace tl {

TL_REGISTER_COMPONENT(Dropdown);

void Dropdown::Describe(FieldSet<Dropdown>& f) {
  DescribeSelectable(f);
  f.Ref("captionText", &Dropdown::captionText)
      .Field("listColor", &Dropdown::listColor)
      .Field("itemTextColor", &Dropdown::itemTextColor)
      .Field("options", &Dropdown::options_)
      .Field("value", &Dropdown::value_);
}

void Dropdown::SetOptions(std::vector<std::string> options) {
  options_ = std::move(options);
  // The old index is clamped to the new options, and listeners hear of it only if it moved: index
  // 4 with three options becomes 2.
  Set(value_, true);
}

void Dropdown::AddOptions(const std::vector<std::string>& options) {
  options_.insert(options_.end(), options.begin(), options.end());
  // Appending leaves the selected index valid, so only the caption is refreshed; it may have been
  // blank while the list was empty.
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options_.clear();
  // Set directly, so clearing raises no event.
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::Set(int v, bool notify) {
  // An empty list is handled apart, because clamp's upper bound would be -1, below its lower
  // bound.
  const int next = options_.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options_.size()) - 1);
  const bool changed = next != value_;
  value_ = next;
  RefreshShownValue();
  // Raised last, so listeners see the new value and caption already in place.
  if (changed && notify) onValueChanged.Raise(value_);
}

void Dropdown::RefreshShownValue() {
  if (Text* caption = captionText.Get()) {
    caption->text = value_ >= 0 && value_ < static_cast<int>(options_.size()) ? options_[value_] : std::string();
  }
}

void Dropdown::OnEnable() {
  Selectable::OnEnable();
  // Brings a value set through the described fields into range and fills the caption without
  // notifying.
  Set(value_, false);
}

void Dropdown::OnDisable() {
  // The open list is not a child of this object, so disabling the dropdown would not hide it.
  Hide();
  Selectable::OnDisable();
}

void Dropdown::OnPointerClick(PointerEventData&) {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  if (IsExpanded()) {
    Hide();
  } else {
    Show();
  }
}

namespace {
// Fetch the transform from the returned object, since the one it was created with has been
// replaced.
GameObject* CreateUiObject(const std::string& name, Transform* parent) {
  GameObject* go = CreateGameObject(name, parent);
  go->ReplaceTransform(std::make_unique<RectTransform>());
  return go;
}
}  // namespace

void Dropdown::Show() {
  if (IsExpanded() || options_.empty()) return;
  Canvas* canvas = gameObject()->GetComponentInParent<Canvas>();
  RectTransform* self = dynamic_cast<RectTransform*>(transform());
  if (!canvas || !self || !canvas->rectTransform()) return;
  RectTransform* root = canvas->rectTransform();

  // The blocker covers the canvas and closes the list when anything else is pressed.
  GameObject* blocker = CreateUiObject("Dropdown Blocker", root);
  auto* blockerRect = dynamic_cast<RectTransform*>(blocker->transform());
  blockerRect->SetAnchors({0.f, 0.f}, {1.f, 1.f});
  blockerRect->SetSizeDelta({0.f, 0.f});
  blockerRect->SetAnchoredPosition({0.f, 0.f});
  // Canvas raycasts hit only graphics, so the blocker needs an image even though it is
  // transparent.
  blocker->AddComponent<UiImage>()->color = Color::Clear();
  // The listeners test this reference before using it, as the dropdown may be gone by the time of
  // the click.
  Ref<Dropdown> me(this);
  blocker->AddComponent<Button>()->onClick.AddListener([me] {
    if (me) me->Hide();
  });

  // The list hangs below the dropdown, as wide as it, one row of its height per option.
  std::array<glm::vec3, 4> corners = self->GetWorldCorners();
  root->SyncChain();
  // Opposite corners converted to the canvas's units give a width and row height that fit
  // rectangles placed under the root.
  const glm::vec2 bottomLeft(root->InverseTransformPoint(corners[0]));
  const glm::vec2 topRight(root->InverseTransformPoint(corners[2]));
  const float width = topRight.x - bottomLeft.x, rowHeight = topRight.y - bottomLeft.y;
  // Created after the blocker, so as a later sibling it draws above it and takes the pointer
  // first.
  GameObject* list = CreateUiObject("Dropdown List", root);
  auto* listRect = dynamic_cast<RectTransform*>(list->transform());
  // Centre anchors measure the position from the canvas's centre, which is also its local origin
  // given the centre pivot set by Canvas::Layout.
  listRect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  // The top-left pivot lands on the dropdown's bottom-left corner, so the list extends downwards.
  listRect->SetPivot({0.f, 1.f});
  listRect->SetSizeDelta({width, rowHeight * static_cast<float>(options_.size())});
  listRect->SetAnchoredPosition(bottomLeft);
  list->AddComponent<UiImage>()->color = listColor;

  const float fontSize = captionText ? captionText->fontSize : 14.f;
  for (std::size_t i = 0; i < options_.size(); ++i) {
    GameObject* item = CreateUiObject("Item " + std::to_string(i), listRect);
    auto* itemRect = dynamic_cast<RectTransform*>(item->transform());
    itemRect->SetAnchors({0.f, 1.f}, {1.f, 1.f});
    itemRect->SetPivot({0.5f, 1.f});
    itemRect->SetSizeDelta({0.f, rowHeight});
    // With rows 30 units high, row 2 starts at y = -60 and ends at -90.
    itemRect->SetAnchoredPosition({0.f, -rowHeight * static_cast<float>(i)});
    auto* background = item->AddComponent<UiImage>();
    background->color = listColor;
    auto* button = item->AddComponent<Button>();
    const int index = static_cast<int>(i);
    button->onClick.AddListener([me, index] {
      if (!me) return;
      me->SetValue(index);
      me->Hide();
    });
    GameObject* label = CreateUiObject("Item Label", itemRect);
    auto* labelRect = dynamic_cast<RectTransform*>(label->transform());
    labelRect->SetAnchors({0.f, 0.f}, {1.f, 1.f});
    // Under stretched anchors this makes the label 20 units narrower than its row.
    labelRect->SetSizeDelta({-20.f, 0.f});
    auto* text = label->AddComponent<Text>();
    text->text = options_[i];
    text->fontSize = fontSize;
    text->color = itemTextColor;
    text->alignment = TextAnchor::MiddleLeft;
    text->fontStyle = static_cast<int>(i) == value_ ? FontStyle::Bold : FontStyle::Regular;
  }
  blocker_ = blocker;
  list_ = list;
}

void Dropdown::Hide() {
  // Inactive at once, so the closed list takes no more pointer events this frame.
  for (Ref<GameObject>* r : {&list_, &blocker_}) {
    // Either reference may be empty, so calling Hide with no list open does nothing.
    if (GameObject* go = r->Get()) {
      go->SetActive(false);
      Destroy(go);
    }
    r->Reset();
  }
}

}  // namespace tl
