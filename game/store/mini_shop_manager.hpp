#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/tween/tween.hpp"
#include "game/run_screens/run_screen_services.hpp"
#include "game/store/shop_panel_fill.hpp"
#include "game/store/shop_purchase.hpp"
#include "game/store/shop_records.hpp"

namespace tl {
class RectTransform;
class Text;
class UiImage;
}  // namespace tl
class CustomButton;
class ShopItemsParent;
struct ResponseData;

/// The mini store: a popup over whatever screen is up that offers the coin or energy-can products
/// on the spot when the wallet is short, buys one with coins and tells the caller how it went.
///
/// Open it with `MiniShopManager::instance->GetMiniStoreDetailsFromServer(category, onStatus,
/// onCancel, false)`; category 3 offers energy cans, 4 coins. `onStatus` gets true after a purchase
/// and false after a refused one; `onCancel` runs when the player closes it without buying.
class MiniShopManager : public tl::Component, public IMiniStore {
 public:
  struct ShopCategory {
    tl::Ref<tl::RectTransform> rect;
    ShopCards list;
  };

  static constexpr const char* kPanelKey = "3_Products_Panel_Flex";
  static constexpr float kSlideDistance = 1800.f;  // canvas units the popup slides in from
  static constexpr float kSlideSeconds = 0.75f;
  static constexpr float kCountUpSeconds = 2.f;
  static constexpr float kReplyDelay = 1.2f;  // s of the catalogue request
  static constexpr glm::vec3 kPanelPosition{-335.f, 35.f, 0.f};

  static inline MiniShopManager* instance = nullptr;

  tl::Ref<tl::RectTransform> miniShopFullPopup;
  ShopCategory shopItem;
  tl::Ref<tl::Text> titleTxt;
  tl::Ref<tl::UiImage> miniShopCharImage;
  /// Sprite keys: picture 0 for coins, picture 1 for energy.
  std::vector<std::string> miniShopCharSprites;
  std::vector<ShopData> shopListData;
  tl::Ref<tl::RectTransform> shopFullContents;
  tl::Ref<ShopItemsParent> shopPrefabParent;
  /// The popup's close button: HidePopup.
  tl::Ref<CustomButton> closeButton;
  std::function<void(bool)> OnStatusAction;
  std::function<void()> OnCancelAction;

  static void Describe(tl::FieldSet<MiniShopManager>& f);

  void Awake() override;
  void OnDestroy() override;

  bool isActive() const { return isActive_; }
  int category() const { return category_; }

  /// Opens the popup for `category` and loads its products. The back key closes it as a cancel.
  void GetMiniStoreDetailsFromServer(int category, std::function<void(bool)> onStatus, std::function<void()> onCancel,
                                     bool canTakeDeviceBack);
  /// The run's continue offer: `done` gets true after a purchase, false when refused or closed.
  void GetMiniStoreDetailsFromServer(int category, std::function<void(bool success)> done) override;
  /// The close button: a cancel.
  void HidePopup();
  /// A card's button; only coin products can be bought here.
  void OnClick_ShopBtn(int index, int category, const ShopData& product);

 private:
  void LoadProducts();
  void OnCatalogue(const ResponseData& response);
  void BuildPanel(tl::GameObject* panel);
  void Purchase(const ShopPurchase& purchase);
  void OnPurchaseReply(const PurchaseReply& reply, const ShopData& product);
  void ClosePopUp();
  void RunStatus(bool success);

  bool isActive_ = false;
  /// A purchase awaits its reply: the popup stands above the loading overlay, so taps reach its cards.
  bool purchasing_ = false;
  int category_ = 0;
  /// Bumped by every opening and close, so a late catalogue or panel of an earlier opening is dropped.
  std::uint64_t generation_ = 0;
  glm::vec2 restPosition_{0.f};
  bool restKnown_ = false;
  tl::Tween slide_;
  tl::Subscription closeSubscription_;
  std::vector<tl::Tween> countUps_;
};
