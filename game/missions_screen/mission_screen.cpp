/*
 * Fetches the player's mission lists, draws them into rows set up in the scene, and claims
 * finished missions. Opening slides the panel in and sends a request; its reply fills the rows and
 * starts a countdown per list, and a countdown that ends sends the request again while the screen
 * is active. A claim goes out with the row it came from, so its reply can mark that row without a
 * reload. `missionsList` ties these steps together: button clicks look up their mission in it by
 * position, and the timers are stopped by walking it.
 */
#include "game/missions_screen/mission_screen.hpp"

#include <cmath>
#include <cstdio>

#include "engine/core/game_object.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "game/assets/addressable_manager.hpp"
#include "game/audio/audio_manager.hpp"
#include "game/common/timer_event_type.hpp"
#include "game/frame/event_timer.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/lobby/ui_controller.hpp"
#include "game/missions_screen/mission_ref_container.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/reply_numbers.hpp"
#include "game/reward/reward_fly_in.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/screens_manager.hpp"
#include "game/store/request_id.hpp"
#include "game/store/store_feedback.hpp"

TL_REGISTER_COMPONENT(MissionScreen);

using Quillmere::AudioPooling::AudioManager;
using Quillmere::AudioPooling::SoundType;

namespace {

// Unset references are skipped, so a row may lack the button or its label.
void SetButton(MissionRefContainer& row, const char* text, bool interactable) {
  if (row.collectBtnTxt) row.collectBtnTxt->text = text;
  if (row.collectBtn) row.collectBtn->SetInteractable(interactable);
}

}  // namespace

void MissionScreen::Describe(tl::FieldSet<MissionScreen>& f) {
  DescribeScreen(f);
  // The member belongs to a base class, so its pointer is cast to the type that a field set of
  // `MissionScreen` takes.
  f.Field("show3DObjects", static_cast<bool MissionScreen::*>(&Screen_Base_Anim::show3DObjects))
      .Ref("missionPopupPanel", &MissionScreen::missionPopupPanel)
      .Refs("missionsUIParent", &MissionScreen::missionsUIParent)
      .Ref("backButton", &MissionScreen::backButton);
}

void MissionScreen::Awake() {
  if (CustomButton* back = backButton.Get()) {
    tl::Ref<MissionScreen> self(this);
    // The subscription is kept in `backClick_`, and the handler tests `self` before it touches the
    // screen.
    backClick_ = back->onClick.Subscribe([self] {
      if (self) self->DeviceBack();
    });
  }
  Screen_Base::Awake();
}

// Tweens and timers are ended before the base class is torn down, since their steps act on this
// screen's panel, rows and texts.
void MissionScreen::OnDestroy() {
  panel_.Kill();
  countUp_.Kill();
  for (tl::Tween& t : sliders_) t.Kill();
  StopTimers();
  Screen_Base::OnDestroy();
}

// Negative time counts as zero. 3725 seconds give "01h:02m:05s" with hours; the short form drops
// whole hours and gives "02m:05s", so the caller picks the form from the full length of the list.
std::string MissionScreen::RemainingTimeText(int secondsLeft, bool inHours) {
  const int s = secondsLeft < 0 ? 0 : secondsLeft;
  char buf[40];
  if (inHours) {
    std::snprintf(buf, sizeof buf, "%02dh:%02dm:%02ds", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%02dm:%02ds", s / 60 % 60, s % 60);
  }
  return buf;
}

void MissionScreen::Show() {
  Screen_Base_Anim::Show();
  if (tl::RectTransform* panel = missionPopupPanel.Get()) {
    // A closing slide may still be running; two tweens on one panel would pull it to different
    // places.
    panel_.Kill();
    panel_ = tl::DOAnchorPosY(panel, kShownY, kShowSeconds).SetEase(tl::Ease::OutBack);
  }
  for (const tl::Ref<MissionRowGroup>& group : missionsUIParent) {
    if (!group) continue;
    for (const tl::Ref<MissionRefContainer>& row : group->missionsUI) {
      // Buttons stay locked until the reply tells which missions can be claimed. Rows the reply
      // does not fill keep this state.
      if (row && row->collectBtn) row->collectBtn->SetInteractable(false);
    }
  }
  LoadLists();
}

std::function<void()> MissionScreen::CancelToBack() {
  tl::Ref<MissionScreen> self(this);
  return [self] {
    // The overlay is hidden first and without asking for the screen, so it cannot stay up when the
    // screen is already gone.
    if (ScreensManager* n = ScreensManager::instance) n->HideLoading();
    if (self) self->DeviceBack();
  };
}

// Runs on opening, when a list's countdown ends, and again from its own retry action. The loading
// overlay shown here is taken down in `OnLists` or by the cancel action.
void MissionScreen::LoadLists() {
  if (ScreensManager* nav = ScreensManager::instance) nav->ShowLoading(true, "");
  tl::Ref<MissionScreen> self(this);
  StoreFeedback::Send(
      "get_missions", {}, [self] { if (self) self->LoadLists(); }, CancelToBack(),
      [self](const ResponseData& response) {
        if (self) self->OnLists(response);
      },
      kReplyDelay, false);
}

void MissionScreen::OnLists(const ResponseData& response) {
  ScreensManager* nav = ScreensManager::instance;
  const auto it = response.jObject.is_object() ? response.jObject.find("missions") : response.jObject.end();
  // A reply without a "missions" array leaves the earlier lists and rows as they were and just
  // removes the overlay.
  if (!response.jObject.is_object() || it == response.jObject.end() || !it->is_array()) {
    if (nav) nav->HideLoading();
    return;
  }
  missionsList = ReadMissionLists(nlohmann::ordered_json(*it));
  // `FillRow` adds a slider tween per row, so those of the previous fill are ended first;
  // otherwise they would go on moving the same sliders and pile up here.
  for (tl::Tween& t : sliders_) t.Kill();
  sliders_.clear();
  // Data and rows are matched by position, and the shorter side sets the limit: three missions for
  // two rows fill two rows.
  for (std::size_t i = 0; i < missionsList.size() && i < missionsUIParent.size(); ++i) {
    MissionRowGroup* group = missionsUIParent[i].Get();
    if (!group) continue;
    const auto& missions = missionsList[i].missions;
    for (std::size_t j = 0; j < missions.size() && j < group->missionsUI.size(); ++j) {
      if (MissionRefContainer* row = group->missionsUI[j].Get()) FillRow(*row, missions[j], i, j);
    }
    StartListTimer(i);
  }
  if (nav) nav->HideLoading();
}

void MissionScreen::FillRow(MissionRefContainer& row, const MissionList& mission, std::size_t list,
                            std::size_t index) {
  if (row.contentTxt) row.contentTxt->text = mission.m_txt;
  if (row.coinvalTxt) row.coinvalTxt->text = std::to_string(mission.reward);
  if (row.currentLevelTxt) row.currentLevelTxt->text = std::to_string(mission.p_v) + "/" + std::to_string(mission.t_v);
  if (tl::Slider* slider = row.missionSlider.Get()) {
    sliders_.push_back(tl::DOValue(slider, static_cast<float>(mission.p_p), kSliderSeconds));
  }
  if (row.blocker) row.blocker->SetActive(mission.btn_status == 3);
  tl::Ref<MissionScreen> self(this);
  tl::Ref<MissionRefContainer> target(&row);
  if (CustomButton* button = row.collectBtn.Get()) {
    // The click keeps the position in `missionsList`, not the mission itself, and both indexes are
    // checked again because a reload may have shortened the lists. The new request id is made per
    // click.
    collectClicks_[&row] = button->onClick.Subscribe([self, target, list, index] {
      if (!self || !target || list >= self->missionsList.size()) return;
      const auto& missions = self->missionsList[list].missions;
      // The transaction the row shows now, after however many reloads.
      if (index < missions.size()) self->OnClaimMission(*target, missions[index].trans_id, NewRequestId());
    });
  }
  // Status 3 is already collected, 2 can be collected now, 1 is not yet collectable. For status 2
  // the progress text written above, such as "5/5", is replaced by "Completed". Other values leave
  // the button as it was.
  switch (mission.btn_status) {
    case 3: SetButton(row, "Completed", false); break;
    case 2:
      SetButton(row, "Collect", true);
      if (row.currentLevelTxt) row.currentLevelTxt->text = "Completed";
      break;
    case 1: SetButton(row, "Collect", false); break;
    default: break;
  }
  // Icon 7 gives the key "MissionIcon_7".
  missions_key = kIconPrefix + std::to_string(mission.icon);
  if (AddressableManager* gateway = AddressableManager::Instance()) {
    // Each fetched icon is listed for release when the screen closes.
    if (GameDataManager* data = GameDataManager::instance) {
      // The first list is recorded as daily and later ones as weekly. A key that several missions
      // share is listed once.
      auto& keys = list == 0 ? data->daily_missions_icon_key : data->weekly_missions_icon_key;
      if (std::find(keys.begin(), keys.end(), missions_key) == keys.end()) keys.push_back(missions_key);
    }
    tl::Ref<tl::UiImage> icon = row.missionIcon;
    // The fetch may end after the row is gone or may fail, so the icon reference, the status and
    // the result are tested before the sprite is set.
    gateway->GetSpriteActionForKey(missions_key, [icon](const AddressableManager::SpriteHandle& handle) {
      if (icon && handle.Status() == tl::AsyncOperationStatus::Succeeded && handle.Result()) icon->sprite = *handle.Result();
    });
  }
}

void MissionScreen::StartListTimer(std::size_t list) {
  MissionRowGroup* group = missionsUIParent[list].Get();
  const MissionList_Type& entry = missionsList[list];
  tl::Ref<tl::Text> text = group ? group->remainingTimeTxt : tl::Ref<tl::Text>();
  // Here `end_time` counts days: 3 is shown as "3 Days" and no countdown is registered. In the
  // other case it counts seconds.
  if (entry.i_d == "Y") {
    if (text) text->text = std::to_string(entry.end_time) + " Days";
    return;
  }
  EventTimer* timer = EventTimer::instance;
  // A list already at its end would reload the lists again and again.
  if (!timer || entry.end_time <= 0) return;
  // The list's position makes the key distinct per list; `StopTimers` builds the same key again to
  // remove it.
  timerKey = TimerKey(TimerEventType::DailyMissions, static_cast<int>(list));
  // Chosen once, so the text keeps its shape during the countdown: a list starting at 4000 seconds
  // shows "01h:06m:40s" and later "00h:59m:59s".
  const bool inHours = entry.end_time > 3600;
  tl::Ref<MissionScreen> self(this);
  timer->RegisterForTimer(
      timerKey, static_cast<float>(entry.end_time),
      [text, inHours](int left) {
        if (text) text->text = RemainingTimeText(left, inHours);
      },
      [self] {
        // A countdown that ends while the screen is closed must not bring up the loading overlay
        // or send a request.
        if (self && self->isActive) self->LoadLists();
      });
}

// A retry passes on the same `transId` and `requestId`, so the repeated request carries the id of
// the first try instead of a new one. An empty request id is left out of the form.
void MissionScreen::OnClaimMission(MissionRefContainer& row, const std::string& transId, const std::string& requestId) {
  if (ScreensManager* nav = ScreensManager::instance) nav->ShowLoading(true, "");
  tl::Ref<MissionScreen> self(this);
  tl::Ref<MissionRefContainer> target(&row);
  NetworkManager::FormFields fields{{"trans_id", transId}, {"claim_s", "2"}};
  if (!requestId.empty()) fields["req_id"] = requestId;
  StoreFeedback::Send(
      "claim_reward", std::move(fields),
      [self, target, transId, requestId] {
        if (self && target) self->OnClaimMission(*target, transId, requestId);
      },
      CancelToBack(),
      [self, target](const ResponseData& response) {
        if (self && target) {
          // With the screen or row gone nothing can be updated, but the overlay shown at the start
          // still has to be removed.
          self->OnClaimReply(response, *target);
        } else if (ScreensManager* n = ScreensManager::instance) {
          n->HideLoading();
        }
      },
      kReplyDelay, false);
}

void MissionScreen::OnClaimReply(const ResponseData& response, MissionRefContainer& row) {
  const nlohmann::json& reply = response.jObject;
  // A refused claim also comes back as "S"; only response_code 1 pays.
  const bool paid = reply.is_object() && reply.value("status", "") == "S" && ReplyInt(reply, "response_code", 0) == 1;
  // The balance is optional: a missing or non-numeric one gives no value, and the block below is
  // then skipped even for a paid claim.
  const auto balance = reply.is_object() && reply.contains("coin_balance") && reply["coin_balance"].is_number()
                           ? std::optional<double>(reply["coin_balance"].get<double>())
                           : std::nullopt;
  if (paid && balance) {
    // Fractions are rounded up, so a balance of 120.2 is shown and stored as 121.
    const int coins = static_cast<int>(std::ceil(*balance));
    ScreensManager* nav = ScreensManager::instance;
    UIController* menu = nav ? nav->CheckAndGetScreen<UIController>(ScreenName::MainMenu) : nullptr;
    if (menu && menu->totalCoinsInLobby) {
      // An earlier count-up may still be writing to the same text.
      countUp_.Kill();
      countUp_ = tl::DOCounter(menu->totalCoinsInLobby.Get(), 0, coins, kCountUpSeconds);
    }
    if (GameDataManager* data = GameDataManager::instance) data->UpdatePlayerCoins(coins);
    if (AudioManager* audio = AudioManager::Instance()) audio->GetSfx().PlaySFX(SoundType::CoinCollection);
    GameManager* hub = GameManager::instance;
    if (row.collectBtn && hub && hub->coinTrans) {
      PlayRewardFlyIn(row.collectBtn->transform()->position(), hub->coinTrans->position(), false);
    }
    // The row is put into the same state that `FillRow` gives to status 3, without loading the
    // lists again.
    SetButton(row, "Completed", false);
    if (row.blocker) row.blocker->SetActive(true);
  }
  if (ScreensManager* nav = ScreensManager::instance) nav->HideLoading();
}

// Closing also gives back the icons: the keys that `FillRow` recorded are released and both lists
// cleared, so the next closing does not release them a second time.
void MissionScreen::DeviceBack() {
  Screen_Base::DeviceBack();
  if (tl::RectTransform* panel = missionPopupPanel.Get()) {
    panel_.Kill();
    panel_ = tl::DOAnchorPos(panel, {kHiddenX, kHiddenY}, kHideSeconds);
  }
  GameDataManager* data = GameDataManager::instance;
  AddressableManager* gateway = AddressableManager::Instance();
  if (!data) return;
  for (auto* keys : {&data->daily_missions_icon_key, &data->weekly_missions_icon_key}) {
    if (gateway) {
      for (const std::string& key : *keys) gateway->ReleaseKey(key);
    }
    keys->clear();
  }
}

void MissionScreen::Hide(std::function<void()> OnAnimComplete) {
  Screen_Base_Anim::Hide(std::move(OnAnimComplete));
  StopTimers();
}

// Keys are rebuilt from the positions in `missionsList`, so they must be formed exactly as in
// `StartListTimer`. Lists that count in days are passed too, although they registered no timer.
void MissionScreen::StopTimers() {
  EventTimer* timer = EventTimer::instance;
  if (!timer) return;
  for (std::size_t i = 0; i < missionsList.size(); ++i) timer->RemoveEvent(TimerKey(TimerEventType::DailyMissions, static_cast<int>(i)));
}
