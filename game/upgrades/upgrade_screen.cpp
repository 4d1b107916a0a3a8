/*
 * Lists the power-up upgrades and carries out a purchase. Show clears the old rows and starts
 * BuildRows, which makes the rows in the order of the hub's list, so a row's position is also its
 * upgrade index. A tap runs UpgradeRow, then SendUpgrade, and the server's answer reaches
 * OnUpgradeReply, which updates the hub's entry before the row. The counter generation_ ties a
 * running build to the rows it belongs to.
 */
#include "game/upgrades/upgrade_screen.hpp"

#include "engine/core/game_object.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "game/assets/addressable_manager.hpp"
#include "game/audio/audio_manager.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/reply_numbers.hpp"
#include "game/reward/reward_fly_in.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"
#include "game/store/mini_shop_manager.hpp"
#include "game/store/shop_panel_fill.hpp"
#include "game/store/request_id.hpp"
#include "game/store/store_feedback.hpp"
#include "game/upgrades/upgrade_reference_container.hpp"

TL_REGISTER_COMPONENT(UpgradeScreen);

using Quillmere::AudioPooling::AudioManager;
using Quillmere::AudioPooling::SoundType;

namespace {

void LogUpgrade(const std::string& param, const std::string& value) {
  if (GameManager* hub = GameManager::instance) hub->LogAnalyticsEvent("upgrades", param, value);
}

}  // namespace

void UpgradeScreen::Describe(tl::FieldSet<UpgradeScreen>& f) {
  DescribeScreen(f);
  // The member pointer has the base class's type, so it is cast to one of this class.
  f.Field("show3DObjects", static_cast<bool UpgradeScreen::*>(&Screen_Base_Anim::show3DObjects))
      .Ref("upgradePopupPanel", &UpgradeScreen::upgradePopupPanel)
      .Ref("parentCanvas", &UpgradeScreen::parentCanvas)
      .Ref("myScrollRect", &UpgradeScreen::myScrollRect)
      .Asset("assetReferenceToInstantiate", &UpgradeScreen::assetReferenceToInstantiate)
      .Ref("backButton", &UpgradeScreen::backButton);
}

void UpgradeScreen::Awake() {
  if (CustomButton* back = backButton.Get()) {
    tl::Ref<UpgradeScreen> self(this);
    backClick_ = back->onClick.Subscribe([self] {
      if (self) self->DeviceBack();
    });
  }
  Screen_Base::Awake();
}

void UpgradeScreen::OnDestroy() {
  panel_.Kill();
  Screen_Base::OnDestroy();
}

void UpgradeScreen::Show() {
  Screen_Base_Anim::Show();
  if (tl::ScrollRect* scroll = myScrollRect.Get()) scroll->SetVerticalNormalizedPosition(1.f);
  if (tl::RectTransform* panel = upgradePopupPanel.Get()) {
    panel_.Kill();
    panel_ = tl::DOAnchorPosY(panel, 0.f, kShowSeconds).SetEase(tl::Ease::OutBack);
  }
  // Must come before generation_ is read: it raises the counter, say from 4 to 5, which makes a
  // build still running under 4 give up while the new one runs under 5.
  ReleaseRows();
  StartRoutine(BuildRows(generation_));
}

tl::Routine UpgradeScreen::BuildRows(std::uint64_t generation) {
  tl::Ref<UpgradeScreen> self(this);
  GameManager* hub = GameManager::instance;
  AddressableManager* gateway = AddressableManager::Instance();
  // Without the hub, the gateway or a parent the list stays empty.
  if (!hub || !gateway || !parentCanvas) co_return;
  building_ = true;
  const std::size_t count = hub->upgrade_Powerup_Data.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Shared with the callback, which may still run after this routine has ended.
    auto done = std::make_shared<int>(0);  // 0 waiting, 1 made, -1 failed
    auto row = std::make_shared<tl::Ref<tl::GameObject>>();
    self->StartRoutine(gateway->InstantiateAsyncGO(assetReferenceToInstantiate, parentCanvas.Get(), false, true,
                                                   [done, row](bool ok, tl::GameObject* made) {
                                                     *done = ok && made ? 1 : -1;
                                                     *row = made;
                                                   }));
    // Also wakes when the screen is destroyed, which is why self is tested before any member is
    // read again.
    tl::WaitUntil made([done, self] { return !self || *done != 0; });
    co_await made;
    if (!self) co_return;
    if (generation != generation_) {
      // The rows were released while this one was loading. It is not in upgrade_container, so it
      // is handed back here. building_ is left alone, as it may already belong to a newer build.
      if (*row && AddressableManager::Instance()) AddressableManager::Instance()->ReleaseInstance(row->Get());
      co_return;
    }
    // A row that cannot be made ends the list there.
    if (*done < 0 || !*row) break;
    // Named by position, so scripts and logs can tell the rows apart.
    (*row)->SetName((*row)->name() + std::to_string(i));
    if (auto* view = (*row)->GetComponent<UpgradeReferenceContainer>()) view->Init(static_cast<int>(i));
    // Rows are awaited one at a time and a failure ends the loop, so entry i here stays the row of
    // upgrade i. OnUpgradeReply relies on that.
    upgrade_container.push_back(*row);
  }
  building_ = false;
}

void UpgradeScreen::UpgradeRow(int index) {
  GameManager* hub = GameManager::instance;
  if (!hub || index < 0 || index >= static_cast<int>(hub->upgrade_Powerup_Data.size())) return;
  const Upgrade& u = hub->upgrade_Powerup_Data[static_cast<std::size_t>(index)];
  // A check against the local balance spares a request that cannot be paid for; the mini shop is
  // opened instead.
  if (!hub->HasEnoughCoins(u.upgr_cost)) {
    // Logged numbers start at 1, so index 0 is written as powerups_id_1_shown.
    LogUpgrade("insufficient_fund", "powerups_id_" + std::to_string(index + 1) + "_shown");
    if (MiniShopManager* mini = MiniShopManager::instance) mini->GetMiniStoreDetailsFromServer(kCoinsCategory, nullptr, nullptr, false);
    return;
  }
  // One new id per purchase attempt, made here and not in SendUpgrade so that a repeat can reuse
  // it.
  SendUpgrade(index, NewRequestId());
}

void UpgradeScreen::SendUpgrade(int index, const std::string& requestId) {
  GameManager* hub = GameManager::instance;
  if (!hub) return;
  if (ScreensManager* nav = ScreensManager::instance) nav->ShowLoading(true, "");
  tl::Ref<UpgradeScreen> self(this);
  // The index is not checked here; UpgradeRow has done so before the first send.
  const Upgrade& u = hub->upgrade_Powerup_Data[static_cast<std::size_t>(index)];
  NetworkManager::FormFields fields{{"u_id", std::to_string(static_cast<int>(u.id))}};
  if (!requestId.empty()) fields["req_id"] = requestId;
  // The repeat callback passes on the same requestId, so a second send carries the req_id of the
  // first.
  StoreFeedback::Send(
      "upgrade_powerup", std::move(fields), [self, index, requestId] { if (self) self->SendUpgrade(index, requestId); },
      [] {
        if (ScreensManager* n = ScreensManager::instance) n->HideLoading();
      },
      [self, index](const ResponseData& response) {
        if (self) {
          self->OnUpgradeReply(response, index);
        } else if (ScreensManager* n = ScreensManager::instance) {
          // With the screen gone OnUpgradeReply cannot run, so the loading display is taken down
          // here.
          n->HideLoading();
        }
      },
      kReplyDelay, false);
}

void UpgradeScreen::OnUpgradeReply(const ResponseData& response, int index) {
  // Done before the checks, so that none of the early returns leaves the loading display up.
  if (ScreensManager* nav = ScreensManager::instance) nav->HideLoading();
  const nlohmann::json& reply = response.jObject;
  GameManager* hub = GameManager::instance;
  // The hub or its list may have changed while the request was under way.
  if (!hub || index >= static_cast<int>(hub->upgrade_Powerup_Data.size())) return;
  // Code 1 alone counts as success; a reply without a code reads as 0 and shows the toast.
  if (!reply.is_object() || ReplyInt(reply, "response_code", 0) != 1) {
    if (PopupManager* popup = PopupManager::instance) {
      popup->ShowToast(StoreFeedback::Msg(reply), "INFO", "GOT IT", "GOT IT", false, nullptr, nullptr, true);
    }
    return;
  }
  Upgrade& u = hub->upgrade_Powerup_Data[static_cast<std::size_t>(index)];
  // A number missing from the reply keeps its present value: at level 3, a reply without c_level
  // leaves 3.
  u.c_level = ReplyInt(reply, "c_level", u.c_level);
  u.p_percent = ReplyInt(reply, "p_p", u.p_percent);
  u.upgr_cost = ReplyInt(reply, "upgr_cost", u.upgr_cost);
  // The type is tested first because get throws when the value is not a string.
  if (reply.contains("cs_btn") && reply["cs_btn"].is_string()) u.cs_btn = reply["cs_btn"].get<std::string>();
  u.p_dur = ReplyInt(reply, "p_dur", u.p_dur);
  if (AudioManager* audio = AudioManager::Instance()) audio->GetSfx().PlaySFX(SoundType::CoinCollection);
  if (GameDataManager* data = GameDataManager::instance) {
    data->UpdatePlayerCoins(ReplyInt(reply, "coin_balance", data->player_data().coin_balance));
  }
  // The row may be missing if the list was released or is still being built. The hub's entry and
  // the coins are updated regardless.
  tl::GameObject* rowObject = index < static_cast<int>(upgrade_container.size())
                                  ? upgrade_container[static_cast<std::size_t>(index)].Get()
                                  : nullptr;
  auto* row = rowObject ? rowObject->GetComponent<UpgradeReferenceContainer>() : nullptr;
  if (row && row->upgradeButton && hub->coinTrans) {
    PlayRewardFlyIn(hub->coinTrans->position(), row->upgradeButton->transform()->position(), false);
  }
  if (row) {
    row->Refresh(u);
    row->PlayParticle();
    // Judged on the entry as just updated, so the purchase that reaches the top level closes the
    // button at once.
    if (u.cs_btn == "N") row->ShowCompleted();
  }
  LogUpgrade("powerups", "powerups_id_" + std::to_string(index + 1) + "_" + std::to_string(u.c_level));
}

void UpgradeScreen::DeviceBack() {
  // An open popup takes the back press for itself, and the screen stays until the next one.
  if (PopupManager* popup = PopupManager::instance; popup && popup->isActive()) {
    popup->OnClick_Close();
    return;
  }
  Screen_Base::DeviceBack();
  if (tl::RectTransform* panel = upgradePopupPanel.Get()) {
    panel_.Kill();
    panel_ = tl::DOAnchorPosY(panel, kHiddenY, kHideSeconds);
  }
  if (GameDataManager* data = GameDataManager::instance) {
    if (AddressableManager* gateway = AddressableManager::Instance()) {
      // The keys were gathered by the rows' Init. The list is emptied afterwards even without a
      // gateway, so the next opening starts afresh.
      for (const std::string& key : data->upgrade_icon_key) gateway->ReleaseKey(key);
    }
    data->upgrade_icon_key.clear();
  }
  ReleaseRows();
}

void UpgradeScreen::ReleaseRows() {
  // Raised first, so that a row still loading is handed back by BuildRows instead of joining the
  // cleared list.
  ++generation_;
  building_ = false;
  ReleasePanels(parentCanvas.Get());
  upgrade_container.clear();
}
