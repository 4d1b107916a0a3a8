#pragma once
#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/tween/tween.hpp"
#include "game/screens/screen_base_anim.hpp"

namespace tl {
class GameObject;
class RectTransform;
class ScrollRect;
class Transform;
}  // namespace tl
class CustomButton;
struct ResponseData;

/// The power-up upgrades (`ScreenName::UpgradeScreen`): one row per entry of the hub's upgrade list,
/// each upgraded level by level with coins; a short wallet opens the coin mini store.
class UpgradeScreen : public Screen_Base_Anim {
 public:
  static constexpr float kShowSeconds = 0.5f;
  static constexpr float kHideSeconds = 0.2f;
  static constexpr float kHiddenY = 200.f;  // anchored y after closing
  static constexpr float kReplyDelay = 0.1f;  // s

  tl::Ref<tl::RectTransform> upgradePopupPanel;
  tl::Ref<tl::Transform> parentCanvas;
  tl::Ref<tl::ScrollRect> myScrollRect;
  /// The row asset's key.
  std::string assetReferenceToInstantiate;
  std::vector<tl::Ref<tl::GameObject>> upgrade_container;
  /// The on-screen back button: the back key's step.
  tl::Ref<CustomButton> backButton;

  static void Describe(tl::FieldSet<UpgradeScreen>& f);

  void Awake() override;
  void OnDestroy() override;
  void Show() override;
  void DeviceBack() override;

  /// Upgrades entry `index` of the upgrade list, or opens the coin mini store when coins are short.
  void UpgradeRow(int index);
  /// True while rows are still being instantiated.
  bool BuildingRows() const { return building_; }

 private:
  tl::Routine BuildRows(std::uint64_t generation);
  void SendUpgrade(int index, const std::string& requestId);
  void OnUpgradeReply(const ResponseData& response, int index);
  void ReleaseRows();

  bool building_ = false;
  std::uint64_t generation_ = 0;
  tl::Tween panel_;
  tl::Subscription backClick_;
};
