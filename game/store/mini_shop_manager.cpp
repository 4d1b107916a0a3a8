/*
 * Opens a small shop over the current screen for one category, loads its products, sells one and
 * reports the outcome to whoever opened it. Opening stores the callbacks and starts a chain:
 * catalogue request, panel instantiation, then cards that lead to a purchase. Each opening and
 * each closing raises generation_, and the catalogue and panel steps compare it with the value
 * they captured, so late answers are dropped. An opening ends through RunStatus after a purchase
 * reply or through the cancel callback, and both paths clear the stored callbacks so an outcome is
 * not reported twice.
 */
#include "game/store/mini_shop_manager.hpp"

#include "engine/core/game_object.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "game/assets/addressable_manager.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/lobby/ui_controller.hpp"
#include "game/net/network_manager.hpp"
#include "game/profile/profile_hooks.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"
#include "game/store/shop_flexi_grid_ref.hpp"
#include "game/store/shop_items_parent.hpp"
#include "game/store/store_feedback.hpp"

TL_REGISTER_COMPONENT(MiniShopManager);

namespace {

constexpr int kYellowHeader = 2;
constexpr int kBlueHeader = 1;

// Gives null when there is no screens manager, so callers must check the result before using its
// counters.
UIController* MainMenu() {
  ScreensManager* nav = ScreensManager::instance;
  return nav ? nav->CheckAndGetScreen<UIController>(ScreenName::MainMenu) : nullptr;
}

}  // namespace

void MiniShopManager::Describe(tl::FieldSet<MiniShopManager>& f) {
  f.Ref("miniShopFullPopup", &MiniShopManager::miniShopFullPopup)
      .Ref("titleTxt", &MiniShopManager::titleTxt)
      .Ref("miniShopCharImage", &MiniShopManager::miniShopCharImage)
      .Asset("miniShopCharSprites", &MiniShopManager::miniShopCharSprites)
      .Ref("shopFullContents", &MiniShopManager::shopFullContents)
      .Ref("closeButton", &MiniShopManager::closeButton);
}

void MiniShopManager::Awake() {
  // The first instance wins; a later one returns before it registers itself or any hook.
  if (instance) return;
  instance = this;
  RunScreenServices::miniStore = this;
  // The profile opens the mini store on a short balance (coins for a repair, cans to energize).
  ProfileHooks::getMiniStoreDetailsFromServer = [](int category) {
    if (instance) instance->GetMiniStoreDetailsFromServer(category, nullptr, nullptr, false);
  };
  if (CustomButton* close = closeButton.Get()) {
    tl::Ref<MiniShopManager> self(this);
    closeSubscription_ = close->onClick.Subscribe([self] {
      if (self) self->HidePopup();
    });
  }
  // The shop starts hidden and is activated again when a category is opened.
  gameObject()->SetActive(false);
}

// Tweens are stopped for any instance, but the shared pointers and the hook are cleared only by
// the registered one. Otherwise destroying a duplicate would disconnect the working shop.
void MiniShopManager::OnDestroy() {
  slide_.Kill();
  for (tl::Tween& t : countUps_) t.Kill();
  if (instance != this) return;
  instance = nullptr;
  if (RunScreenServices::miniStore == this) RunScreenServices::miniStore = nullptr;
  ProfileHooks::getMiniStoreDetailsFromServer = nullptr;
}

// Folds both endings into one callback: true after a purchase, false after a refusal or when the
// player closes the shop. An empty callback is allowed.
void MiniShopManager::GetMiniStoreDetailsFromServer(int category, std::function<void(bool)> done) {
  GetMiniStoreDetailsFromServer(
      category, done, [done] { if (done) done(false); }, false);
}

void MiniShopManager::GetMiniStoreDetailsFromServer(int category, std::function<void(bool)> onStatus,
                                                    std::function<void()> onCancel, bool) {
  OnStatusAction = std::move(onStatus);
  OnCancelAction = std::move(onCancel);
  category_ = category;
  // Makes catalogue replies and panels still on their way for an earlier opening stale.
  ++generation_;
  gameObject()->SetActive(true);
  isActive_ = true;
  if (ScreensManager* nav = ScreensManager::instance) {
    tl::Ref<MiniShopManager> self(this);
    // This handler stays installed after the shop closes, so it checks isActive_ itself: false
    // says the key was not used here, true says it closed the shop.
    nav->takeBackKey = [self] {
      if (!self || !self->isActive_) return false;
      self->HidePopup();
      return true;
    };
  }

  const bool energy = category == kEnergyCategory;
  if (titleTxt) titleTxt->text = energy ? "NEED MORE ENERGY ?" : "NEED MORE COINS ?";
  // Picture 1 is for energy and picture 0 for everything else; the size check below keeps the
  // current image when the list is too short.
  const std::size_t picture = energy ? 1 : 0;
  if (miniShopCharImage && picture < miniShopCharSprites.size()) miniShopCharImage->SetSpriteKey(miniShopCharSprites[picture]);
  if (tl::RectTransform* popup = miniShopFullPopup.Get()) {
    // The resting position is read only on the first opening, because later the popup may be
    // stopped in mid-slide and its current position would be wrong. Energy slides in from the
    // right, other categories from the left.
    if (!restKnown_) {
      restPosition_ = popup->anchoredPosition();
      restKnown_ = true;
    }
    slide_.Kill();
    popup->SetAnchoredPosition({restPosition_.x + (energy ? kSlideDistance : -kSlideDistance), restPosition_.y});
    slide_ = tl::DOAnchorPosX(popup, restPosition_.x, kSlideSeconds).SetEase(tl::Ease::InOutBack);
  }
  LoadProducts();
}

// Also serves as its own retry. The generation is read on each call, so a retry belongs to the
// opening that is current at that moment.
void MiniShopManager::LoadProducts() {
  tl::Ref<MiniShopManager> self(this);
  const std::uint64_t generation = generation_;
  StoreFeedback::Send(
      "get_store_data", {{"id", std::to_string(category_)}},
      [self] { if (self && self->isActive_) self->LoadProducts(); },
      [self] { if (self && self->isActive_) self->HidePopup(); },
      [self, generation](const ResponseData& response) {
        // The reply is used only if the shop still exists, is open, and has not been closed or
        // reopened since the request.
        if (self && self->isActive_ && generation == self->generation_) self->OnCatalogue(response);
      },
      kReplyDelay, false);
}

void MiniShopManager::OnCatalogue(const ResponseData& response) {
  const nlohmann::json& reply = response.jObject;
  if (!reply.is_object() || reply.value("status", "") != "S") {
    tl::Ref<MiniShopManager> self(this);
    if (PopupManager* popup = PopupManager::instance) {
      popup->ShowPopup(StoreFeedback::Msg(reply), "INFO", "GOT IT", "", false,
                       [self] {
                         if (!self) return;
                         auto cancel = std::move(self->OnCancelAction);
                         self->OnCancelAction = nullptr;
                         self->OnStatusAction = nullptr;
                         if (cancel) cancel();
                       },
                       nullptr, nullptr, false);
    }
    return;
  }
  // A reply without "shop" is handed on as a null JSON value, so ReadShopData has to cope with
  // that.
  shopListData = ReadShopData(reply.contains("shop") ? reply["shop"] : nlohmann::json());
  shopItem = ShopCategory{};
  AddressableManager* gateway = AddressableManager::Instance();
  if (!gateway || !shopFullContents) return;
  tl::Ref<MiniShopManager> self(this);
  const std::uint64_t generation = generation_;
  StartRoutine(gateway->InstantiateAsyncGO(kPanelKey, shopFullContents->transform(), false, true,
                                           [self, generation](bool ok, tl::GameObject* panel) {
                                             if (!ok || !panel) return;
                                             // The shop may have closed or reopened while the
                                             // panel was loading. Such a panel is handed back to
                                             // the asset manager here, since no later step would
                                             // know about it.
                                             if (!self || generation != self->generation_ || !self->isActive_) {
                                               if (AddressableManager* g = AddressableManager::Instance()) g->ReleaseInstance(panel);
                                               return;
                                             }
                                             self->BuildPanel(panel);
                                           }));
}

// Fills the loaded panel with the products already in shopListData. The panel must carry both the
// header and the grid component; without either one no cards are made.
void MiniShopManager::BuildPanel(tl::GameObject* panel) {
  auto* header = panel->GetComponent<ShopItemsParent>();
  auto* grid = panel->GetComponent<ShopFlexiGridRef>();
  shopPrefabParent = header;
  shopItem.rect = dynamic_cast<tl::RectTransform*>(panel->transform());
  if (!header || !grid) return;
  header->DisableHeader();
  header->Init("", false, category_ == kCoinsCategory ? kYellowHeader : kBlueHeader);
  panel->transform()->SetLocalPosition(kPanelPosition);
  if (auto* background = panel->GetComponent<tl::UiImage>()) background->SetEnabled(false);
  tl::Ref<MiniShopManager> self(this);
  // Category 0: the mini store's cards never shine.
  shopItem.list = FillGridPanel(*grid, shopListData, 0,
                                [self](int index, int cat, const ShopData& product) {
                                  if (self) self->OnClick_ShopBtn(index, cat, product);
                                },
                                *header);
}

void MiniShopManager::OnClick_ShopBtn(int, int, const ShopData& product) {
  // Only products of the API type are sold here. purchasing_ blocks further taps until the running
  // purchase fails or is answered, or the shop closes, so a double tap sends one request.
  if (product.type != static_cast<int>(PurchaseTypes::API) || purchasing_) return;
  purchasing_ = true;
  if (ScreensManager* nav = ScreensManager::instance) nav->ShowLoading(true, "");
  Purchase(ShopPurchase(product));
}

void MiniShopManager::Purchase(const ShopPurchase& purchase) {
  tl::Ref<MiniShopManager> self(this);
  const ShopData product = purchase.product();
  purchase.Send([self] {
                  if (self) self->purchasing_ = false;
                  // Runs even when the shop is gone, because the loading overlay belongs to the
                  // screens manager and would otherwise stay up.
                  if (ScreensManager* nav = ScreensManager::instance) nav->HideLoading();
                },
                [self, product](const PurchaseReply& reply) {
                  if (self) self->OnPurchaseReply(reply, product);
                });
}

void MiniShopManager::OnPurchaseReply(const PurchaseReply& reply, const ShopData& product) {
  purchasing_ = false;
  if (ScreensManager* nav = ScreensManager::instance) nav->HideLoading();
  PopupManager* popup = PopupManager::instance;
  tl::Ref<MiniShopManager> self(this);
  if (reply.success) {
    // Runs when the player dismisses the purchase popup, so it holds its own copy of the reply.
    const auto dismissed = [self, reply] {
      if (!self) return;
      GameDataManager* data = GameDataManager::instance;
      UIController* menu = MainMenu();
      // Ends count-ups from an earlier purchase, so two tweens never write to the same counter.
      for (tl::Tween& t : self->countUps_) t.Kill();
      self->countUps_.clear();
      if (data && menu && menu->totalCoinsInLobby) {
        // Must come before the balances are overwritten below, since the old balance is the
        // starting number: with 100 coins and a reply of 600 the lobby counts from 100 to 600.
        // ClosePopUp leaves these tweens running.
        self->countUps_.push_back(tl::DOCounter(menu->totalCoinsInLobby.Get(), data->player_data().coin_balance,
                                                reply.coin_balance, kCountUpSeconds));
      }
      if (data && menu && menu->totalCansInLobby && self->category_ == kEnergyCategory) {
        self->countUps_.push_back(tl::DOCounter(menu->totalCansInLobby.Get(), data->player_data().energy,
                                                reply.energy_balance, kCountUpSeconds));
      }
      if (data) {
        // The reply carries the new totals, so they replace the old values instead of being added.
        // They are in place before RunStatus, so the opener's callback already sees the new
        // balance.
        data->player_data().coin_balance = reply.coin_balance;
        data->player_data().energy = reply.energy_balance;
      }
      self->RunStatus(true);
      self->ClosePopUp();
    };
    if (popup) {
      StoreFeedback::ShowPurchased(*popup, reply, dismissed);
    } else {
      dismissed();
    }
    return;
  }
  StoreFeedback::LogStore(product.product_id, "cancelled");
  const auto refused = [self] {
    if (!self) return;
    self->RunStatus(false);
    self->ClosePopUp();
  };
  if (popup) {
    popup->ShowPopup(reply.msg, reply.popup_title, "GOT IT", "", false, refused, nullptr, nullptr, true);
  } else {
    refused();
  }
}

// Takes the callback out of the member and clears both before calling it, so the cancel callback
// cannot follow and a callback that opens the shop again does not have its new callbacks wiped.
void MiniShopManager::RunStatus(bool success) {
  auto status = std::move(OnStatusAction);
  OnStatusAction = nullptr;
  OnCancelAction = nullptr;
  if (status) status(success);
}

// Closing without a purchase: only the cancel callback runs, and the status callback is dropped
// unheard.
void MiniShopManager::HidePopup() {
  auto cancel = std::move(OnCancelAction);
  OnCancelAction = nullptr;
  OnStatusAction = nullptr;
  if (cancel) cancel();
  ClosePopUp();
}

void MiniShopManager::ClosePopUp() {
  isActive_ = false;
  purchasing_ = false;
  // Closing also counts as a new generation, so a catalogue or panel still loading cannot fill the
  // shop after its contents are released below.
  ++generation_;
  ReleasePanels(shopFullContents.Get());
  shopItem = ShopCategory{};
  shopListData.clear();
  gameObject()->SetActive(false);
}
