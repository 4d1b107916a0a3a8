/*
 * Runs the full store screen. Show calls LoadStore, whose reply requests the category panels
 * asynchronously; BuildPanel fills each as it arrives, and WaitForPanels then turns scroll
 * tracking on. AutoScroll, OnScrollChanged and MoveMarker keep tabs, content and marker in step
 * through prevIndex and disableScroll. A card tap runs through OnClick_ShopBtn, Purchase,
 * OnPurchaseReply and SuccessSteps. ClearPanels raises generation_, by which late panels,
 * countdown ends and waits of an earlier load are recognised and dropped.
 */
#include "game/store/shop_screen.hpp"

#include <climits>
#include <cmath>
#include <cstdio>

#include "engine/core/game_object.hpp"
#include "engine/core/clock.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "game/assets/addressable_manager.hpp"
#include "game/audio/audio_manager.hpp"
#include "game/common/timer_event_type.hpp"
#include "game/frame/event_timer.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/lobby/shop_id.hpp"
#include "game/net/network_manager.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"
#include "game/store/shop_flexi_grid_ref.hpp"
#include "game/store/shop_items_parent.hpp"
#include "game/services/ad_services.hpp"
#include "game/store/store_feedback.hpp"
#include "game/reward/reward_fly_in.hpp"

TL_REGISTER_COMPONENT(ShopScreen);

using Quillmere::AudioPooling::AudioManager;
using Quillmere::AudioPooling::SoundType;

void ShopScreen::Describe(tl::FieldSet<ShopScreen>& f) {
  DescribeScreen(f);
  // The member comes from a base class, and its pointer has that base's type, so it is cast to fit
  // ShopScreen's field set.
  f.Field("show3DObjects", static_cast<bool ShopScreen::*>(&Screen_Base_Anim::show3DObjects))
      .Ref("bg_img", &ShopScreen::bg_img)
      .Asset("bgTexture", &ShopScreen::bgTexture)
      .Ref("shopTopPanel", &ShopScreen::shopTopPanel)
      .Ref("totalCoinsInShop", &ShopScreen::totalCoinsInShop)
      .Ref("totalCansInShop", &ShopScreen::totalCansInShop)
      .Ref("movingSelectedBtn", &ShopScreen::movingSelectedBtn)
      .Refs("topPanelButtons", &ShopScreen::topPanelButtons)
      .Ref("shopViewPort_RectTransform", &ShopScreen::shopViewPort_RectTransform)
      .Ref("shopFullContents", &ShopScreen::shopFullContents)
      .Ref("myScrollRect", &ShopScreen::myScrollRect)
      .Ref("backButton", &ShopScreen::backButton);
}

void ShopScreen::Awake() {
  AddressableManager* gateway = AddressableManager::Instance();
  if (bg_img && !bgTexture.empty() && gateway) {
    tl::Ref<ShopScreen> self(this);
    bgWaiting_ = gateway->GetSpriteActionForKey(bgTexture, [self](const AddressableManager::SpriteHandle& handle) {
      if (!self) return;
      tl::RawImage* bg = self->bg_img.Get();
      if (bg && handle.Status() == tl::AsyncOperationStatus::Succeeded && handle.Result()) bg->texture = handle.Result()->texture;
    });
  }
  if (tl::ScrollRect* scroll = myScrollRect.Get()) {
    tl::Ref<ShopScreen> self(this);
    scrollSubscription_ = scroll->onValueChanged.Subscribe([self](glm::vec2) {
      if (self) self->OnScrollChanged();
    });
  }
  if (CustomButton* back = backButton.Get()) {
    tl::Ref<ShopScreen> self(this);
    backSubscription_ = back->onClick.Subscribe([self] {
      if (self) self->DeviceBack();
    });
  }
  Screen_Base::Awake();
}

void ShopScreen::OnDestroy() {
  // Zero means Awake requested no background; otherwise its callback is withdrawn here.
  if (bgWaiting_ != 0) {
    if (AddressableManager* gateway = AddressableManager::Instance()) gateway->RemoveSpriteActionForKey(bgTexture, bgWaiting_);
  }
  for (tl::Tween& t : countUps_) t.Kill();
  topBar_.Kill();
  content_.Kill();
  marker_.Kill();
  Screen_Base::OnDestroy();
}

void ShopScreen::Update() {
  if (tl::RawImage* bg = bg_img.Get()) {
    // Scaled by the frame time, so the drift has the same speed at any frame rate.
    const float step = -kDriftPerSecond * tl::Time::deltaTime();
    bg->uvRect.x += step;
    bg->uvRect.y += step;
  }
}

void ShopScreen::OnReceiveMessage(const ScreenMessage& params) {
  if (params.empty()) return;
  // The pointer form of any_cast gives null instead of throwing, so a message that starts with
  // something else is ignored.
  const auto* id = std::any_cast<ShopId>(&params[0]);
  if (!id) return;
  const int category = StoreCategoryOf(*id);
  // A negative number stands for no category and leaves the earlier target in place.
  if (category >= 0) shopScrollId = category;
}

void ShopScreen::Show() {
  Screen_Base_Anim::Show();
  if (tl::RectTransform* bar = shopTopPanel.Get()) {
    const glm::vec2 rest = bar->anchoredPosition();
    bar->SetAnchoredPosition({rest.x, kTopBarHiddenY});
    topBar_.Kill();
    topBar_ = tl::DOAnchorPos(bar, rest, kTopBarSeconds).SetEase(tl::Ease::OutBack);
  }
  LoadStore();
  if (tl::RectTransform* viewport = shopViewPort_RectTransform.Get()) {
    viewPortWidth = viewport->rect().width;
    viewPortPositionX = viewport->localPosition().x - (viewPortWidth * 0.5f - kLeftMargin);
  }
  if (const GameDataManager* data = GameDataManager::instance) {
    if (totalCoinsInShop) totalCoinsInShop->text = std::to_string(data->player_data().coin_balance);
    if (totalCansInShop) totalCansInShop->text = std::to_string(data->player_data().energy);
  }
  // Matches no tab, so the first tap or scroll of this visit takes effect even on the tab that was
  // marked last time.
  prevIndex = -1;
}

// Starts again from an empty store. Show, RETRY and the end of a countdown come through here, and
// each pass gets a new generation through ClearPanels.
void ShopScreen::LoadStore() {
  // Keeps scroll events from moving the marker while panels are replaced; WaitForPanels lifts it
  // when the new ones are in.
  disableScroll = true;
  ClearPanels();
  ScreensManager* nav = ScreensManager::instance;
  if (nav && nav->currentScreen() == ScreenName::ShopScreen) nav->ShowLoading(false, "");
  tl::Ref<ShopScreen> self(this);
  // The first callback is RETRY, the second CANCEL, which closes the store because there is
  // nothing to show.
  StoreFeedback::Send(
      "get_store_data", {}, [self] { if (self) self->LoadStore(); },
      [self] {
        if (ScreensManager* n = ScreensManager::instance) n->HideLoading();
        if (self) self->DeviceBack();
      },
      [self](const ResponseData& response) {
        if (self) self->OnStoreReply(response);
      },
      kReplyDelay, false);
}

void ShopScreen::OnStoreReply(const ResponseData& response) {
  ScreensManager* nav = ScreensManager::instance;
  const nlohmann::json& reply = response.jObject;
  // value() throws on anything but an object, so is_object has to be tested first.
  const bool ok = reply.is_object() && reply.value("status", "") == "S";
  if (!ok) {
    if (PopupManager* popup = PopupManager::instance) {
      popup->ShowPopup(StoreFeedback::Msg(reply), "INFO", "GOT IT", "", false, nullptr, nullptr, nullptr, false);
    }
    if (nav) nav->HideLoading();
    return;
  }
  // A missing "shop" becomes a null value, which ReadShops turns into an empty list.
  shopListData = ReadShops(reply.contains("shop") ? reply["shop"] : nlohmann::json());
  // Handlers of the previous load would otherwise fire beside the new ones, with old category
  // numbers.
  tabSubscriptions_.clear();
  // The callbacks below keep this number; if the member differs later, ClearPanels has run in
  // between.
  const std::uint64_t generation = generation_;
  AddressableManager* gateway = AddressableManager::Instance();
  // Only as many categories as there are tabs can be reached, so only those are shown.
  const std::size_t shown = std::min(shopListData.size(), topPanelButtons.size());
  for (std::size_t i = 0; i < shown; ++i) {
    const Shop& category = shopListData[i];
    const int tab = static_cast<int>(i);
    tl::Ref<ShopScreen> self(this);
    if (CustomButton* button = topPanelButtons[i].Get()) {
      const int id = category.id;
      tabSubscriptions_.push_back(button->onClick.Subscribe([self, id, tab] {
        if (self) self->AutoScroll(id, tab);
      }));
    }
    // The entry exists before its panel does. Its empty rect makes AutoScroll and OnScrollChanged
    // pass over the category until BuildPanel sets it.
    shopItem[category.id] = ShopCategory{};
    const std::string key = PanelKeyOf(category.layout_type);
    // The tab is already wired at this point, so a category without a panel still moves the marker
    // when tapped, but scrolls nothing.
    if (key.empty() || !gateway || !shopFullContents) continue;
    // Raised before the request starts, so a callback that answers at once finds its panel
    // counted.
    ++pendingPanels_;
    // The callback holds its own copy of category, so the panel gets the data it was requested for
    // even if shopListData is replaced.
    StartRoutine(gateway->InstantiateAsyncGO(
        key, shopFullContents->transform(), false, true, [self, generation, category, tab](bool ok, tl::GameObject* panel) {
          if (!self) return;
          // A stale panel must not lower pendingPanels_, which by now belongs to a newer load.
          if (generation != self->generation_) {
            // The store was reloaded or closed while this panel was on its way.
            if (panel && AddressableManager::Instance()) AddressableManager::Instance()->ReleaseInstance(panel);
            return;
          }
          // Lowered on failure too; otherwise WaitForPanels would wait for a panel that does not
          // come.
          --self->pendingPanels_;
          if (ok && panel) self->BuildPanel(category, tab, panel);
        }));
  }
  StartRoutine(WaitForPanels(generation));
  if (nav) nav->HideLoading();
}

void ShopScreen::BuildPanel(const Shop& category, int tabIndex, tl::GameObject* panel) {
  ShopItemsParent* header = category.layout_type == "GRID" ? panel->GetComponent<ShopItemsParent>()
                                                            : panel->GetComponentInChildren<ShopItemsParent>(true);
  shopPrefabParent = header;
  ShopCategory& entry = shopItem[category.id];
  entry.rect = dynamic_cast<tl::RectTransform*>(panel->transform());
  // Just these two layouts start a countdown; StartCountdown then decides whether the category has
  // one.
  if (header && (category.layout_type == "LIST" || category.layout_type == "BANNER")) {
    StartCountdown(category, header->timer_Text.Get());
  }
  panel->transform()->SetSiblingIndex(tabIndex);
  // FillPanel needs the header's backgrounds, so without a header the panel stays as the prefab
  // has it and entry.list stays empty.
  if (!header) return;
  // Has to come before FillPanel, which reads the colour set here when it picks the cards'
  // background.
  header->Init(category.card_title, category.c_s_time == "Y", category.c_id);
  tl::Ref<ShopScreen> self(this);
  entry.list = FillPanel(category.layout_type, *panel, category.data, category.id,
                         [self](int index, int cat, const ShopData& product) {
                           if (self) self->OnClick_ShopBtn(index, cat, product);
                         },
                         *header);
}

tl::Routine ShopScreen::WaitForPanels(std::uint64_t generation) {
  tl::Ref<ShopScreen> self(this);
  // A destroyed screen ends the wait as well, since its pendingPanels_ can no longer be read.
  tl::WaitUntil arrived([self] { return !self || self->pendingPanels_ <= 0; });
  co_await arrived;
  co_await tl::NextFrame();
  // self is tested first, because generation_ belongs to a screen that may be gone after the
  // waits.
  if (!self || generation != generation_) co_return;
  // Done while disableScroll is still on, so the scroll event this may raise does not move the
  // marker.
  if (tl::ScrollRect* scroll = myScrollRect.Get()) scroll->SetHorizontalNormalizedPosition(0.f);
  disableScroll = false;
  if (shopScrollId <= 0) co_return;
  // AutoScroll needs the tab's position as well as the id, so the id is looked up in reply order.
  // A category beyond the last tab is not found and the store stays at its start.
  for (std::size_t i = 0; i < shopListData.size() && i < topPanelButtons.size(); ++i) {
    if (shopListData[i].id == shopScrollId) {
      AutoScroll(shopScrollId, static_cast<int>(i));
      break;
    }
  }
}

void ShopScreen::StartCountdown(const Shop& category, tl::Text* timerText) {
  EventTimer* timer = EventTimer::instance;
  tl::Ref<tl::Text> text(timerText);
  // A countdown already at zero would reload the store again and again.
  if (category.c_s_time == "Y" && category.time.r_time > 0 && timer) {
    // The category number gives each countdown its own key, and timerKeys_ remembers it so that
    // ClearPanels can remove it.
    const std::string key = TimerKey(TimerEventType::shopTimer, category.id);
    timerKeys_.push_back(key);
    // Decided once from the full duration: a countdown from 3600 s keeps the hours form to its
    // end, one from 3599 s does without it.
    const bool inHours = category.time.r_time >= 3600;
    const bool reloads = category.time.i_d == "N";
    tl::Ref<ShopScreen> self(this);
    const std::uint64_t generation = generation_;
    timer->RegisterForTimer(
        key, static_cast<float>(category.time.r_time),
        [text, inHours](int left) {
          if (text) text->text = StoreFeedback::Countdown(left, inHours);
        },
        [self, reloads, generation] {
          // An end that arrives after the store was closed or loaded again is ignored, as is one
          // of a category that does not ask for a reload.
          if (!self || !reloads || generation != self->generation_) return;
          if (ScreensManager* nav = ScreensManager::instance) nav->ShowLoading(false, "");
          self->StartRoutine(self->ReloadAfterCountdown(generation));
        });
  }
  if (category.time.i_d == "Y" && text) text->text = category.time.days;
}

tl::Routine ShopScreen::ReloadAfterCountdown(std::uint64_t generation) {
  tl::Ref<ShopScreen> self(this);
  co_await tl::WaitForSeconds(kReloadDelay);
  // Closing the store in the meantime cancels the reload.
  if (!self || generation != generation_ || !isActive) co_return;
  LoadStore();
}

// Gives the pivot's x less the part of the width that lies left of it: x 300, width 400 and pivot
// 0.5 give 100. Without a viewport the local x stands in, which is measured in the parent's space.
float ShopScreen::LeftEdgeInViewport(tl::RectTransform& rect) const {
  tl::RectTransform* viewport = shopViewPort_RectTransform.Get();
  const float x = viewport ? viewport->InverseTransformPoint(rect.position()).x : rect.localPosition().x;
  return x - rect.rect().width * rect.pivot().x;
}

// Brings a category's panel to the left of the view and the marker to its tab, for tab taps and
// for the category asked for on opening. disableScroll is on during the run, so OnScrollChanged
// does not pull the marker to the tabs passed on the way; MoveMarker turns it off again.
void ShopScreen::AutoScroll(int category, int tabIndex) {
  if (tabIndex == prevIndex) return;
  if (AudioManager* audio = AudioManager::Instance()) audio->GetSfx().PlaySFX(SoundType::ButtonClick);
  disableScroll = true;
  const auto it = shopItem.find(category);
  tl::RectTransform* panel = it != shopItem.end() ? it->second.rect.Get() : nullptr;
  tl::RectTransform* content = shopFullContents.Get();
  if (panel && content) {
    const float w = panel->rect().width;
    const float x = panel->localPosition().x;
    const float vw = viewPortWidth;
    content_.Kill();
    // Tests whether too little content follows the panel's left edge for it to reach the left of
    // the view. Taking 3000 units of content and 1000 for the right side: an edge at 2400 leaves
    // 600, so the scroll goes to its far end; an edge at 1500 leaves 1500, so the content is
    // shifted by the exact distance.
    if (content->rect().width - (x - w * panel->pivot().x) < vw - kLeftMargin) {
      if (tl::ScrollRect* scroll = myScrollRect.Get()) {
        tl::Ref<tl::ScrollRect> s(scroll);
        content_ = tl::Tweens::To([s] { return s ? s->horizontalNormalizedPosition() : 1.f; },
                                  [s](float v) {
                                    if (s) s->SetHorizontalNormalizedPosition(v);
                                  },
                                  1.f, kScrollSeconds);
      }
    } else {
      // The target is kLeftMargin right of the view's left border, with x counted from the view's
      // middle. Say the view is 1000 wide, the margin 40 and the edge at 200: delta is -(500 - 40
      // + 200) = -660, which brings the edge to -460, 40 from the border at -500.
      const float delta = -(vw * 0.5f - kLeftMargin + LeftEdgeInViewport(*panel));
      content_ = tl::DOAnchorPosX(content, content->anchoredPosition().x + delta, kScrollSeconds);
    }
  }
  // Takes as long as the scroll, so tracking resumes about when the content comes to rest.
  MoveMarker(tabIndex, kScrollSeconds, true);
  // Set at the start of the run, so a second tap on the same tab meanwhile does nothing.
  prevIndex = tabIndex;
}

void ShopScreen::MoveMarker(int tabIndex, float seconds, bool reenableScroll) {
  tl::RectTransform* marker = movingSelectedBtn.Get();
  CustomButton* tab = tabIndex >= 0 && tabIndex < static_cast<int>(topPanelButtons.size())
                          ? topPanelButtons[static_cast<std::size_t>(tabIndex)].Get()
                          : nullptr;
  tl::Ref<ShopScreen> self(this);
  if (!marker || !tab) {
    // No tween will finish later to lift the lock, so it is lifted here; otherwise scrolling would
    // stay untracked.
    if (reenableScroll) disableScroll = false;
    return;
  }
  // This can cut off a run whose completion was to lift disableScroll. While that lock is on
  // OnScrollChanged returns early, so the new run comes from AutoScroll and brings its own
  // completion.
  marker_.Kill();
  // Tab and marker may have different parents, so the tab's world position is converted into the
  // space the marker's local x is written in.
  const float x = marker->parent() ? marker->parent()->InverseTransformPoint(tab->transform()->position()).x
                                   : tab->transform()->position().x;
  // The raw pointer relies on SetLink below, which ties the tween to the marker's life.
  marker_ = tl::Tweens::To([marker] { return marker->localPosition().x; },
                           [marker](float v) {
                             glm::vec3 p = marker->localPosition();
                             p.x = v;
                             marker->SetLocalPosition(p);
                           },
                           x, seconds)
                .SetLink(marker->LifeToken());
  if (reenableScroll) {
    marker_.OnComplete([self] {
      if (self) self->disableScroll = false;
    });
  }
}

void ShopScreen::OnScrollChanged() {
  if (disableScroll || shopItem.empty()) return;
  tl::ScrollRect* scroll = myScrollRect.Get();
  int winner = -1;
  long best = LONG_MAX;
  int tab = 0;
  int lastTab = -1;
  // Tabs follow the reply's order; the table is keyed by category number.
  for (std::size_t i = 0; i < shopListData.size() && i < topPanelButtons.size(); ++i, ++tab) {
    const auto it = shopItem.find(shopListData[i].id);
    tl::RectTransform* panel = it != shopItem.end() ? it->second.rect.Get() : nullptr;
    if (!panel) continue;
    lastTab = tab;
    // Measures from a point kTrackOffset right of the view's left border. With a width of 1000 and
    // an offset of, say, 100 the point is -400; left edges at -900, -450 and 50 are then 500, 50
    // and 450 away, and the second tab wins.
    const float d = std::fabs(-0.5f * viewPortWidth + kTrackOffset - LeftEdgeInViewport(*panel));
    // Distances are compared as whole units, and on a tie the earlier tab stays.
    if (static_cast<long>(d) < best) {
      best = static_cast<long>(d);
      winner = tab;
    }
  }
  // At the end of the content the last panel may still be far from the measuring point, so there
  // the last tab that has a panel wins regardless of distance.
  if (scroll && scroll->horizontalNormalizedPosition() >= kTrackEnd && lastTab >= 0) winner = lastTab;
  // Scroll events come in quick succession; without this test they would keep restarting the
  // marker's tween towards the same tab.
  if (winner < 0 || winner == prevIndex) return;
  MoveMarker(winner, kTrackMarkerSeconds, false);
  prevIndex = winner;
}

// An ad product sends its request after the ad has granted the reward, a coin product at once;
// other types do nothing.
void ShopScreen::OnClick_ShopBtn(int index, int category, const ShopData& product) {
  ScreensManager* nav = ScreensManager::instance;
  // Made once per tap, before any ad, so the request and its retries share one id.
  const ShopPurchase purchase(product);
  if (product.type == static_cast<int>(PurchaseTypes::ADS)) {
    if (nav) nav->ShowLoading(true, "");
    // Back stays locked until the purchase is settled. The unrewarded ad, the cancel callback in
    // Purchase and OnPurchaseReply unlock it; any new way out of this flow has to do the same.
    allowBackBtn = false;
    tl::Ref<ShopScreen> self(this);
    AdServices::Rewarded().ShowRewardedAd([self, purchase, index, category](bool rewarded) {
      if (!self) return;
      if (rewarded) {
        self->Purchase(purchase, index, category);
        return;
      }
      if (ScreensManager* n = ScreensManager::instance) n->HideLoading();
      self->allowBackBtn = true;
    });
  } else if (product.type == static_cast<int>(PurchaseTypes::API)) {
    if (nav) nav->ShowLoading(true, "");
    allowBackBtn = false;
    Purchase(purchase, index, category);
  }
}

void ShopScreen::Purchase(const ShopPurchase& purchase, int index, int category) {
  tl::Ref<ShopScreen> self(this);
  const ShopData product = purchase.product();
  purchase.Send([self] { if (self) self->allowBackBtn = true; },
                [self, product, index, category](const PurchaseReply& reply) {
                  if (self) self->OnPurchaseReply(reply, product, index, category);
                });
}

void ShopScreen::OnPurchaseReply(const PurchaseReply& reply, const ShopData& product, int index, int category) {
  allowBackBtn = true;
  PopupManager* popup = PopupManager::instance;
  if (reply.success) {
    // Kept until DeviceBack, which refreshes the dashboard data if something was bought.
    isPurshaceSuccess = true;
    tl::Ref<ShopScreen> self(this);
    // Holds copies of the reply and product, because the popup may call it after this function has
    // returned. Wallet and cards stay unchanged until it runs.
    const auto success = [self, reply, product, index, category] {
      if (self) self->SuccessSteps(reply, product, index, category);
    };
    if (popup) {
      StoreFeedback::ShowPurchased(*popup, reply, success);
    } else {
      // Without a popup manager the purchase is still booked, just without the message.
      success();
    }
  } else {
    StoreFeedback::LogStore(product.product_id, "cancelled");
    if (popup) popup->ShowPopup(reply.msg, reply.popup_title, "GOT IT", "", false, nullptr, nullptr, nullptr, true);
  }
  if (ScreensManager* nav = ScreensManager::instance) nav->HideLoading();
}

void ShopScreen::SuccessSteps(const PurchaseReply& reply, const ShopData& product, int index, int category) {
  GameDataManager* data = GameDataManager::instance;
  // Read before the wallet is overwritten below, as the count-up starts from the old balances.
  // Without a GameDataManager start and end are equal and the number does not move.
  const int coins = data ? data->player_data().coin_balance : reply.coin_balance;
  const int cans = data ? data->player_data().energy : reply.energy_balance;
  // The store may have been reloaded while the popup was up, so category and index are looked up
  // afresh and may lead to no card; the fly-in then starts from the origin.
  const auto it = shopItem.find(category);
  ShopCards* cards = it != shopItem.end() ? &it->second.list : nullptr;
  ShopItems* card = cards && index >= 0 && index < static_cast<int>(cards->size()) ? (*cards)[static_cast<std::size_t>(index)].Get() : nullptr;
  const glm::vec3 from = card ? card->transform()->position() : glm::vec3(0.f);

  if (data) {
    data->player_data().coin_balance = reply.coin_balance;
    data->player_data().energy = reply.energy_balance;
  }
  // Both counters get their new value first, because at most one of them is animated below: buying
  // cans with coins also lowers the coin counter, which has no count-up in that case.
  if (totalCoinsInShop) totalCoinsInShop->text = std::to_string(reply.coin_balance);
  if (totalCansInShop) totalCansInShop->text = std::to_string(reply.energy_balance);
  // A count-up still running from an earlier purchase would write its old numbers over the new
  // ones.
  for (tl::Tween& t : countUps_) t.Kill();
  countUps_.clear();
  if (category != kEnergyCategory && category != kSurfersCategory && totalCoinsInShop) {
    countUps_.push_back(tl::DOCounter(totalCoinsInShop.Get(), coins, reply.coin_balance, kCountUpSeconds));
    PlayRewardFlyIn(from, totalCoinsInShop->transform()->position(), false);
  }
  if (category == kEnergyCategory && totalCansInShop) {
    countUps_.push_back(tl::DOCounter(totalCansInShop.Get(), cans, reply.energy_balance, kCountUpSeconds));
    PlayRewardFlyIn(from, totalCansInShop->transform()->position(), true);
  }

  if (cards) {
    if (product.type == static_cast<int>(PurchaseTypes::ADS)) {
      // Ad rewards unlock one after another.
      if (card) card->EnableBlocker();
      // The last card has no successor: of three cards, index 0 opens 1, index 1 opens 2 and index
      // 2 opens none.
      if (index + 1 < static_cast<int>(cards->size())) {
        if (ShopItems* next = (*cards)[static_cast<std::size_t>(index + 1)].Get()) next->DisableBlocker();
      }
    } else if (reply.btn_status == 0 && card) {
      card->EnableBlocker();
    }
  }
  if (product.type == static_cast<int>(PurchaseTypes::API) && !reply.grp_btns.empty()) {
    // The blocked products may sit in other categories than the bought one, so the cards of the
    // whole store are searched.
    for (auto& [id, entry] : shopItem) {
      for (const tl::Ref<ShopItems>& c : entry.list) {
        if (!c) continue;
        for (const std::string& blocked : reply.grp_btns) {
          if (c->product().product_id == blocked) c->EnableBlocker();
        }
      }
    }
  }
  StoreFeedback::LogStore(product.product_id, "success");
}

void ShopScreen::DeviceBack() {
  // Also holds back the screen's own back button and the CANCEL of a failed load, which both lead
  // here.
  if (!allowBackBtn) return;
  if (isPurshaceSuccess) {
    if (ScreensManager* nav = ScreensManager::instance) {
      nav->ShowLoading(false, "");
      // These callbacks capture nothing and look the managers up when they run, so they do not
      // depend on this screen still existing.
      nav->GetDashBoardAPIDataAndProceed([] {
        if (GameManager* hub = GameManager::instance) {
          hub->StartPlayer([] {
            if (ScreensManager* n = ScreensManager::instance) n->CheckForDeeplinks();
          });
        }
      });
    }
  }
  // Cleared so that the next visit refreshes the dashboard only after a purchase of its own.
  isPurshaceSuccess = false;
  Screen_Base::DeviceBack();
}

void ShopScreen::Hide(std::function<void()> OnAnimComplete) {
  Screen_Base_Anim::Hide(std::move(OnAnimComplete));
  if (tl::RectTransform* marker = movingSelectedBtn.Get()) {
    // A run still in progress would compete with the return to 0 for the marker's x.
    marker_.Kill();
    marker_ = tl::DOAnchorPosX(marker, 0.f, 0.1f);
  }
  if (tl::ScrollRect* scroll = myScrollRect.Get()) scroll->SetHorizontalNormalizedPosition(0.f);
  ClearPanels();
}

void ShopScreen::ClearPanels() {
  // Raised before anything is released, so whatever still holds the older number counts as stale
  // from here on.
  ++generation_;
  // Panels still on their way no longer count themselves down, so the next load has to start from
  // zero.
  pendingPanels_ = 0;
  ReleasePanels(shopFullContents.Get());
  // With the table empty, OnScrollChanged returns at once until the next reply fills it.
  shopItem.clear();
  if (EventTimer* timer = EventTimer::instance) {
    // EventTimer is shared, so just the keys this screen registered are removed.
    for (const std::string& key : timerKeys_) timer->RemoveEvent(key);
  }
  timerKeys_.clear();
}
