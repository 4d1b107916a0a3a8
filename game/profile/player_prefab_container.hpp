#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/tween/tween.hpp"

namespace tl {
class GameObject;
class RectTransform;
class Toggle;
class ToggleGroup;
class UiImage;
struct Sprite;
}  // namespace tl

/// One row of the profile's character list: the portrait, the badge and frame, and a toggle in
/// the list's group that selects the row.
class Player_PrefabContainer : public tl::Component {
 public:
  static constexpr float kGodRaysTurnSeconds = 5.f;  // s a full turn

  tl::Ref<tl::RectTransform> godRays;
  tl::Ref<tl::GameObject> nonSelected, selction;
  tl::Ref<tl::UiImage> playerImg, batchIconImg, frameImage;
  tl::Ref<tl::Toggle> playerTog;

  static void Describe(tl::FieldSet<Player_PrefabContainer>& f);

  /// Fetches the portrait `playerIcon`, puts the toggle into `parentGrp` and calls
  /// `onPlayerSelected` with `index` whenever the toggle is switched on.
  void Init(int index, const std::string& playerIcon, tl::ToggleGroup* parentGrp,
            std::function<void(int)> onPlayerSelected, int unitType);
  /// Switches the toggle on without raising its event.
  void SetIsOnWithoutNotify();
  void ChangeUI(bool on);

 private:
  tl::Subscription toggleSub_;
  tl::Tween godRaysTurn_;
  std::shared_ptr<tl::Sprite> portrait_;  ///< owns the texture of the portrait shown
};
