#pragma once
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/tween/sequence.hpp"
#include "engine/tween/tween.hpp"
#include "game/screens/screen_base_anim.hpp"
#include "game/store/shop_panel_fill.hpp"
#include "game/store/shop_purchase.hpp"
#include "game/store/shop_records.hpp"

namespace tl {
class RawImage;
class RectTransform;
class ScrollRect;
class Text;
}  // namespace tl
class CustomButton;
class ShopItemsParent;

/// The store (`ScreenName::ShopScreen`): one panel per server category side by side in a horizontal
/// scroll view, tabs with a marker that follows the scroll, the categories' countdowns, and buying a
/// product with coins or after a rewarded ad.
class ShopScreen : public Screen_Base_Anim {
 public:
  struct ShopCategory {
    tl::Ref<tl::RectTransform> rect;
    ShopCards list;
  };

  static constexpr float kTopBarSeconds = 0.3f;       // s, the top bar sliding in
  static constexpr float kTopBarHiddenY = 100.f;      // anchored y the top bar slides from
  static constexpr float kScrollSeconds = 0.5f;       // s, a tab's auto-scroll
  static constexpr float kTrackMarkerSeconds = 0.3f;  // s, the marker following a drag
  static constexpr float kLeftMargin = 90.f;          // canvas units from the viewport's left edge
  static constexpr float kTrackOffset = 50.f;         // the tracking point right of the viewport's left edge
  static constexpr float kTrackEnd = 0.9f;            // horizontal position from which the last tab wins
  static constexpr float kReloadDelay = 3.f;          // s after a countdown that reloads the store
  static constexpr float kCountUpSeconds = 2.f;
  static constexpr float kDriftPerSecond = 0.01f;     // of the background texture per second
  static constexpr float kReplyDelay = 1.2f;          // s of the catalogue request

  std::map<int, ShopCategory> shopItem;
  tl::Ref<tl::RawImage> bg_img;
  /// Asset key of the picture that `bg_img` tiles and drifts (scene wiring); empty: none.
  std::string bgTexture;
  tl::Ref<tl::RectTransform> shopTopPanel;
  tl::Ref<tl::Text> totalCoinsInShop, totalCansInShop;
  tl::Ref<tl::RectTransform> movingSelectedBtn;
  std::vector<tl::Ref<CustomButton>> topPanelButtons;
  int shopScrollId = -1;
  bool disableScroll = false;
  int prevIndex = -1;
  tl::Ref<ShopItemsParent> shopPrefabParent;
  tl::Ref<tl::RectTransform> shopViewPort_RectTransform;
  tl::Ref<tl::RectTransform> shopFullContents;
  tl::Ref<tl::ScrollRect> myScrollRect;
  /// The on-screen back button: the back key's step.
  tl::Ref<CustomButton> backButton;
  float viewPortPositionX = 0.f;
  float viewPortWidth = 0.f;
  bool allowBackBtn = true;
  std::vector<Shop> shopListData;
  bool isPurshaceSuccess = false;

  static void Describe(tl::FieldSet<ShopScreen>& f);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void Show() override;
  void Hide(std::function<void()> OnAnimComplete) override;
  void DeviceBack() override;
  /// [ShopId]: the category to scroll to once the store has loaded.
  void OnReceiveMessage(const ScreenMessage& params) override;

  /// Scrolls so that the panel of `category` starts near the viewport's left edge and moves the
  /// marker to tab `tabIndex`.
  void AutoScroll(int category, int tabIndex);
  /// A card's button: buys `product`, card `index` of `category`.
  void OnClick_ShopBtn(int index, int category, const ShopData& product);

  /// Panels still being instantiated.
  int PendingPanels() const { return pendingPanels_; }

 private:
  void LoadStore();
  void OnStoreReply(const ResponseData& response);
  void BuildPanel(const Shop& category, int tabIndex, tl::GameObject* panel);
  tl::Routine WaitForPanels(std::uint64_t generation);
  void StartCountdown(const Shop& category, tl::Text* timerText);
  tl::Routine ReloadAfterCountdown(std::uint64_t generation);
  void OnScrollChanged();
  void MoveMarker(int tabIndex, float seconds, bool reenableScroll);
  void Purchase(const ShopPurchase& purchase, int index, int category);
  void OnPurchaseReply(const PurchaseReply& reply, const ShopData& product, int index, int category);
  void SuccessSteps(const PurchaseReply& reply, const ShopData& product, int index, int category);
  /// Destroys the panels through the asset gateway and forgets the categories and their countdowns.
  void ClearPanels();
  /// The x of `rect`'s left edge in the viewport's space.
  float LeftEdgeInViewport(tl::RectTransform& rect) const;

  int pendingPanels_ = 0;
  std::uint64_t bgWaiting_ = 0;  // the background picture's pending callback with the asset gateway
  /// Bumped by every load and clear, so a late panel or reload of an earlier load is dropped.
  std::uint64_t generation_ = 0;
  std::vector<std::string> timerKeys_;
  tl::Subscription scrollSubscription_, backSubscription_;
  std::vector<tl::Subscription> tabSubscriptions_;
  tl::Tween topBar_, content_, marker_;
  std::vector<tl::Tween> countUps_;
};
