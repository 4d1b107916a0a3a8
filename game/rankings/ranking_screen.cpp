/*
 * Drives the rankings screen from server replies: opening it, a tab, an arrow or the end of a
 * countdown leads to RequestRankings, and an accepted reply replaces `lb_data`, `winners_list` and
 * `playerIndex` before the rows are rebuilt from them. `leaderBoard_Type` is set before a tab's
 * request goes out, because a finished countdown reads it to know what to ask for again. The
 * countdown runs in the shared EventTimer under one key, so it is cancelled on an accepted reply,
 * on hiding and on destruction. Callbacks that need the screen later hold a `tl::Ref` to it and
 * test it first.
 */
#include "game/rankings/ranking_screen.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/tween/transform_tweens.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "game/frame/event_timer.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/reply_numbers.hpp"
#include "game/rankings/ranking_refference_container.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"

TL_REGISTER_COMPONENT(RankingScreen);

namespace {

constexpr std::size_t kTournamentTab = 0;
constexpr std::size_t kTopScoreTab = 1;

// The server's message, or an empty string when the reply is no object, has no "msg" or holds
// something other than a string there; `get<std::string>` would throw on another type.
std::string MessageOf(const nlohmann::json& reply) {
  const auto it = reply.is_object() ? reply.find("msg") : reply.end();
  return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// This helper and the ones below skip a reference that does not resolve, so a scene without one of
// the parts still runs.
void SetText(const tl::Ref<tl::Text>& text, const std::string& value) {
  if (tl::Text* t = text.Get()) t->text = value;
}

void SetActive(const tl::Ref<tl::GameObject>& object, bool active) {
  if (tl::GameObject* o = object.Get()) o->SetActive(active);
}

// For a component the whole game object it sits on is switched. A `Ref<GameObject>` still picks
// the plain overload above, which wins over a template on an equal match.
template <class T>
void SetActive(const tl::Ref<T>& component, bool active) {
  if (T* c = component.Get()) c->gameObject()->SetActive(active);
}

void SetInteractable(const tl::Ref<CustomButton>& button, bool interactable) {
  if (CustomButton* b = button.Get()) b->SetInteractable(interactable);
}

}  // namespace

void RankingScreen::Describe(tl::FieldSet<RankingScreen>& f) {
  DescribeScreen(f);
  // The address of an inherited member has the base class's pointer type; the cast turns it into a
  // member of RankingScreen, as the field set is for that class.
  f.Field("show3DObjects", static_cast<bool RankingScreen::*>(&Screen_Base_Anim::show3DObjects))
      .Ref("assetReferenceToInstantiate_TournamentPannel", &RankingScreen::assetReferenceToInstantiate_TournamentPannel)
      .Ref("assetReferenceToInstantiate_TopScorePannel", &RankingScreen::assetReferenceToInstantiate_TopScorePannel)
      .Ref("parentCanvas", &RankingScreen::parentCanvas)
      .Ref("myScrollRect", &RankingScreen::myScrollRect)
      .Ref("rankingTournamentPanel", &RankingScreen::rankingTournamentPanel)
      .Ref("playerRankPannel_Tournament", &RankingScreen::playerRankPannel_Tournament)
      .Ref("playerRankPannel_TopScore", &RankingScreen::playerRankPannel_TopScore)
      .Ref("player_rankTxt", &RankingScreen::player_rankTxt)
      .Ref("player_nameTxt", &RankingScreen::player_nameTxt)
      .Ref("player_scoreTxt", &RankingScreen::player_scoreTxt)
      .Ref("player_rewardsTxt", &RankingScreen::player_rewardsTxt)
      .Ref("player_rankTxt_topScore", &RankingScreen::player_rankTxt_topScore)
      .Ref("player_nameTxt_topScore", &RankingScreen::player_nameTxt_topScore)
      .Ref("player_scoreTxt_topScore", &RankingScreen::player_scoreTxt_topScore)
      .Ref("player_BtachIcon", &RankingScreen::player_BtachIcon)
      .Ref("player_BtachIcon_topScore", &RankingScreen::player_BtachIcon_topScore)
      .Ref("headingWeekly", &RankingScreen::headingWeekly)
      .Ref("headingGlobal", &RankingScreen::headingGlobal)
      .Ref("eventTitleTxt", &RankingScreen::eventTitleTxt)
      .Ref("remainingTime", &RankingScreen::remainingTime)
      .Ref("noPlayerTxt", &RankingScreen::noPlayerTxt)
      .Ref("leftArrowBtn", &RankingScreen::leftArrowBtn)
      .Ref("rightArrowBtn", &RankingScreen::rightArrowBtn)
      .Ref("infoBtn", &RankingScreen::infoBtn)
      .Ref("backBtn", &RankingScreen::backBtn)
      .Ref("infoPannel", &RankingScreen::infoPannel)
      .Refs("leaderBoard_Buttongroup", &RankingScreen::leaderBoard_Buttongroup)
      .Ref("movingSelectionImage", &RankingScreen::movingSelectionImage)
      .Ref("bg_img", &RankingScreen::bg_img)
      .Ref("ranking_Text", &RankingScreen::ranking_Text)
      .Ref("tournaments_Text", &RankingScreen::tournaments_Text)
      .Ref("topScore_Text", &RankingScreen::topScore_Text)
      .Ref("ranking_Rect", &RankingScreen::ranking_Rect)
      .Field("batchId", &RankingScreen::batchId);
}

// Subscribes `handler` to the button's click and keeps the subscription with the screen; a missing
// button adds none.
void RankingScreen::Listen(const tl::Ref<CustomButton>& button, std::function<void()> handler) {
  if (CustomButton* b = button.Get()) buttonSubscriptions_.push_back(b->onClick.Subscribe(std::move(handler)));
}

void RankingScreen::Awake() {
  Screen_Base::Awake();
  tl::Ref<RankingScreen> self(this);
  // Wraps a member function as a click handler that tests `self` at the time of the click, not
  // when it is bound.
  const auto bind = [self](void (RankingScreen::*handler)()) {
    return [self, handler] {
      if (self) (self.Get()->*handler)();
    };
  };
  // The one size test covers both indices: with fewer than two buttons neither tab is wired, and
  // SelectTab gives up under the same condition.
  if (leaderBoard_Buttongroup.size() > kTopScoreTab) {
    Listen(leaderBoard_Buttongroup[kTournamentTab], bind(&RankingScreen::OnClick_TournamentBtn));
    Listen(leaderBoard_Buttongroup[kTopScoreTab], bind(&RankingScreen::OnClick_TopScoreBtn));
  }
  Listen(leftArrowBtn, bind(&RankingScreen::OnClickLeftArrow));
  Listen(rightArrowBtn, bind(&RankingScreen::OnClickRightArrow));
  Listen(infoBtn, bind(&RankingScreen::OnClickInfoBtn));
  Listen(backBtn, bind(&RankingScreen::DeviceBack));
  // Scale zero is the info panel's hidden state; OnClickInfoBtn grows it from here and shrinks it
  // back.
  if (tl::RectTransform* info = infoPannel.Get()) info->SetLocalScale(glm::vec3(0.f));
  if (const GameManager* hub = GameManager::instance; hub && hub->Device_IsTab) {
    if (tl::Text* t = ranking_Text.Get()) t->fontSize = kTabletTitleSize;
    for (const auto* tab : {&tournaments_Text, &topScore_Text}) {
      if (tl::Text* t = tab->Get()) t->fontSize = kTabletTabSize;
    }
    if (tl::RectTransform* r = ranking_Rect.Get()) r->SetAnchoredPosition({kTabletTitleX, r->anchoredPosition().y});
  }
}

void RankingScreen::Update() {
  tl::RawImage* bg = bg_img.Get();
  if (!bg) return;
  // Scaled by the frame time, so the drift does not depend on the frame rate: a frame of 0.02 s
  // moves both coordinates by -0.0002.
  const float step = kBackgroundScrollSpeed * tl::Engine::Current().clock().deltaTime();
  tl::RectF uv = bg->uvRect;
  uv.x += step;
  uv.y += step;
  bg->uvRect = uv;
}

// The tweens and the countdown are driven from outside this object, so they are stopped before the
// base class tears the screen down.
void RankingScreen::OnDestroy() {
  markerTween_.Kill();
  listTween_.Kill();
  infoTween_.Kill();
  CancelCountdown();
  Screen_Base::OnDestroy();
}

void RankingScreen::Show() {
  Screen_Base_Anim::Show();
  if (tl::ScrollRect* scroll = myScrollRect.Get()) scroll->SetNormalizedPosition({0.f, 1.f});
  leaderBoard_Type = LeaderBoardType::TopScore;
  // Zero seconds puts the marker straight on the tab, where a click on a tab lets it glide.
  SelectTab(LeaderBoardType::TopScore, 0.f);
  RequestRankings(0, LeaderBoardType::TopScore);
}

void RankingScreen::Hide(std::function<void()> OnAnimComplete) {
  Screen_Base_Anim::Hide(std::move(OnAnimComplete));
  // Left running, the countdown would end behind another screen, put up the loading display and
  // request the rankings again.
  CancelCountdown();
}

// Returns the screen to its resting state for the next Show. The info animation may be stopped
// halfway, before the callback that enables `infoBtn` again, so the panel's scale and the button
// are reset by hand. The list goes back to `kListHiddenY`, from where BuildRows slides it in after
// the next reply.
void RankingScreen::DeviceBack() {
  Screen_Base::DeviceBack();
  infoTween_.Kill();
  if (tl::RectTransform* info = infoPannel.Get()) info->SetLocalScale(glm::vec3(0.f));
  SetInteractable(infoBtn, true);
  listTween_.Kill();
  if (tl::RectTransform* list = rankingTournamentPanel.Get())
    list->SetAnchoredPosition({list->anchoredPosition().x, kListHiddenY});
  ReleaseRows();
}

// Makes the chosen tab unclickable and the other one clickable, then moves the marker to the
// chosen tab's x; its y stays. Zero or negative `seconds` means a jump. It changes only the look:
// the callers set `leaderBoard_Type` and send the request.
void RankingScreen::SelectTab(LeaderBoardType type, float seconds) {
  const bool top = type == LeaderBoardType::TopScore;
  if (leaderBoard_Buttongroup.size() <= kTopScoreTab) return;
  const tl::Ref<CustomButton>& chosen = leaderBoard_Buttongroup[top ? kTopScoreTab : kTournamentTab];
  SetInteractable(leaderBoard_Buttongroup[kTopScoreTab], !top);
  SetInteractable(leaderBoard_Buttongroup[kTournamentTab], top);
  tl::RectTransform* marker = movingSelectionImage.Get();
  // Only a RectTransform has an anchored position, so a tab with another kind of transform leaves
  // the marker where it is.
  const auto* target = chosen ? dynamic_cast<const tl::RectTransform*>(chosen->gameObject()->transform()) : nullptr;
  if (!marker || !target) return;
  // A second click during the glide must end the first tween, or both would pull the marker to
  // different tabs.
  markerTween_.Kill();
  const float x = target->anchoredPosition().x;
  if (seconds <= 0.f) {
    marker->SetAnchoredPosition({x, marker->anchoredPosition().y});
  } else {
    markerTween_ = tl::DOAnchorPosX(marker, x, seconds);
  }
}

void RankingScreen::OnClick_TopScoreBtn() {
  leaderBoard_Type = LeaderBoardType::TopScore;
  RequestRankings(0, LeaderBoardType::TopScore);
  SelectTab(LeaderBoardType::TopScore, kMarkerSeconds);
}

void RankingScreen::OnClick_TournamentBtn() {
  const GameDataManager* data = GameDataManager::instance;
  // Missing player data is treated like a guest. The return comes before `leaderBoard_Type`
  // changes, so the current tab, its rows and its marker stay as they are.
  if (!data || data->player_data().guestUser) {
    if (PopupManager* popup = PopupManager::instance) {
      popup->ShowToast(kGuestMessage, "ALERT ", "SIGN UP", "GOT IT", true,
                       [] {
                         if (ScreensManager* nav = ScreensManager::instance) nav->ShowScreen(ScreenName::VerifyAccount);
                       },
                       nullptr, true);
    }
    return;
  }
  leaderBoard_Type = LeaderBoardType::Tournament;
  RequestRankings(0, LeaderBoardType::Tournament);
  SelectTab(LeaderBoardType::Tournament, kMarkerSeconds);
}

// The neighbouring ids come from the last accepted reply; UpdateArrows disables an arrow whose id
// is 0.
void RankingScreen::OnClickRightArrow() { RequestRankings(lb_data.nxt_event_id, LeaderBoardType::Tournament); }
void RankingScreen::OnClickLeftArrow() { RequestRankings(lb_data.prev_event_id, LeaderBoardType::Tournament); }

// Grows the panel for 0.4 s, holds it for 2.5 s and shrinks it for 0.4 s. The button stays
// disabled for these 3.3 s, so the sequence cannot be started twice.
void RankingScreen::OnClickInfoBtn() {
  tl::RectTransform* info = infoPannel.Get();
  if (!info) return;
  SetInteractable(infoBtn, false);
  infoTween_.Kill();
  tl::Ref<RankingScreen> self(this);
  infoTween_ = tl::DOScale(info, 1.f, kInfoScaleSeconds).OnComplete([self] {
    if (!self || !self->infoPannel) return;
    // The second tween takes the place of the first in `infoTween_`, so a single Kill stops
    // whichever half is running.
    self->infoTween_ = tl::DOScale(self->infoPannel.Get(), 0.f, kInfoScaleSeconds)
                           .SetDelay(kInfoShownSeconds)
                           .OnComplete([self] {
                             if (self) SetInteractable(self->infoBtn, true);
                           });
  });
}

// Puts up the loading display and asks for one event's list; OnRankingsReply takes the display
// down on success and on refusal. The first time-out callback repeats the request with the same
// arguments, the second gives up and leaves the screen. Without a network manager it returns
// before the display is shown, as no reply would come to remove it.
void RankingScreen::RequestRankings(int eventId, LeaderBoardType type) {
  NetworkManager* network = NetworkManager::instance;
  if (!network) return;
  if (ScreensManager* nav = ScreensManager::instance) nav->ShowLoading(true, "");
  tl::Ref<RankingScreen> self(this);
  network->RegisterTimeOutErrorCallbacks(
      [self, eventId, type] {
        if (self) self->RequestRankings(eventId, type);
      },
      [self] {
        if (ScreensManager* nav = ScreensManager::instance) nav->HideLoading();
        if (self) self->DeviceBack();
      });
  network->GetApiData(
      "get_rankings",
      {{"lb_id", std::to_string(eventId)}, {"lb_type", std::to_string(static_cast<int>(type))}},
      [self, type](const ResponseData& response) {
        if (self) self->OnRankingsReply(response, type);
      },
      false, 0.1f, false, kRequestTimeOut, false);
}

void RankingScreen::OnRankingsReply(const ResponseData& response, LeaderBoardType type) {
  ScreensManager* nav = ScreensManager::instance;
  // A reply without a code reads as 0 and so counts as refused. A refusal shows the server's
  // message and leaves the former rows, data and countdown untouched.
  if (ReplyInt(response.jObject, "response_code", 0) != 1) {
    if (nav) nav->HideLoading();
    if (PopupManager* popup = PopupManager::instance)
      popup->ShowToast(MessageOf(response.jObject), "INFO", "GOT IT", "GOT IT", false, nullptr, nullptr, true);
    return;
  }
  // Must precede the new data: only some tournament replies register a new countdown, so an old
  // one would otherwise keep writing `remainingTime` and later trigger a request of its own.
  CancelCountdown();
  lb_data = ReadLeaderBoardData(response.jObject);
  winners_list = ReadWinners(response.jObject);
  playerIndex = -1;
  // Searches the full list, not just the rows shown. With 25 winners and the player at index 14,
  // `ranking_count` becomes 10 while `playerIndex` stays 14, and the own panel is still filled. If
  // several entries are marked, the last one counts.
  for (std::size_t i = 0; i < winners_list.size(); ++i) {
    if (winners_list[i].isYou()) playerIndex = static_cast<int>(i);
  }
  isYou = playerIndex >= 0;
  const bool top = type == LeaderBoardType::TopScore;
  SetActive(playerRankPannel_Tournament, !top && isYou);
  SetActive(playerRankPannel_TopScore, top && isYou);
  ranking_count = std::min(static_cast<int>(winners_list.size()), kMaxRows);
  BuildRows(type);
  if (nav) nav->HideLoading();
}

// Destroys the row copies and forgets them; rows already gone are skipped, so calling it twice
// does no harm.
void RankingScreen::ReleaseRows() {
  for (const tl::Ref<tl::GameObject>& row : ranking_container) {
    if (tl::GameObject* r = row.Get()) tl::Destroy(r);
  }
  ranking_container.clear();
}

// Rebuilds the list from `winners_list`, `ranking_count` and `lb_data`, which OnRankingsReply must
// have set first. The old rows go first, or the new ones would be added beneath the same parent
// beside them.
void RankingScreen::BuildRows(LeaderBoardType type) {
  ReleaseRows();
  const bool top = type == LeaderBoardType::TopScore;
  if (ranking_count == 0) {
    SetActive(noPlayerTxt, true);
  } else {
    SetActive(headingGlobal, top);
    SetActive(headingWeekly, !top);
    const tl::GameObject* templ =
        (top ? assetReferenceToInstantiate_TopScorePannel : assetReferenceToInstantiate_TournamentPannel).Get();
    // A missing template ends the loop at once, leaving the list without rows.
    for (int i = 0; i < ranking_count && templ; ++i) {
      tl::GameObject* row = tl::Instantiate(templ, parentCanvas.Get());
      row->SetName("Row" + std::to_string(i));
      // The templates are inactive, so a copy has to be switched on.
      row->SetActive(true);
      if (auto* view = row->GetComponent<RankingRefferenceContainer>()) view->Init(winners_list[i], type, batchId);
      ranking_container.emplace_back(row);
    }
    SetActive(noPlayerTxt, false);
    if (isYou) FillOwnEntry(type);
  }
  SetText(eventTitleTxt, lb_data.n);
  SetActive(leftArrowBtn, !top);
  SetActive(rightArrowBtn, !top);
  SetActive(remainingTime, !top);
  if (!top) {
    SetTimeText();
    UpdateArrows();
  }
  // Slides the list to y 0 from wherever it is: from `kListHiddenY` after leaving the screen, with
  // no visible movement when it already rests at 0.
  if (tl::RectTransform* list = rankingTournamentPanel.Get()) {
    listTween_.Kill();
    listTween_ = tl::DOAnchorPosY(list, 0.f, kListSlideSeconds).SetEase(tl::Ease::OutBack);
  }
}

// Needs a valid `playerIndex`; BuildRows calls it only when `isYou` is set. Only the tournament
// panel has a reward.
void RankingScreen::FillOwnEntry(LeaderBoardType type) {
  const Lb_Winner& you = winners_list[static_cast<std::size_t>(playerIndex)];
  const auto plainName = [&you](const tl::Ref<tl::Text>& text) {
    if (tl::Text* t = text.Get()) {
      // Nicknames are free text: with rich text off, any markup in one is shown as typed instead
      // of being applied.
      t->richText = false;
      t->text = you.n;
    }
  };
  if (type == LeaderBoardType::Tournament) {
    SetText(player_rankTxt, std::to_string(you.p));
    plainName(player_nameTxt);
    SetText(player_scoreTxt, you.s);
    SetText(player_rewardsTxt, std::to_string(you.r));
    SetActive(player_rewardsTxt, true);
    RankingRefferenceContainer::ShowBadge(player_BtachIcon.Get(), you.batch_id, batchId);
  } else {
    SetText(player_rankTxt_topScore, std::to_string(you.p));
    plainName(player_nameTxt_topScore);
    SetText(player_scoreTxt_topScore, you.s);
    RankingRefferenceContainer::ShowBadge(player_BtachIcon_topScore.Get(), you.batch_id, batchId);
  }
}

// Negative input counts as 0. With hours, 93784 s gives 26 h, 1563 % 60 = 3 min and 4 s, so
// "26h:03m:04s"; without them the minutes run past 59, and 3600 s reads "60m:00s".
std::string RankingScreen::CountdownText(int secondsLeft, bool withHours) {
  const int left = std::max(0, secondsLeft);
  char text[32];
  if (withHours) {
    std::snprintf(text, sizeof text, "%02dh:%02dm:%02ds", left / 3600, left / 60 % 60, left % 60);
  } else {
    std::snprintf(text, sizeof text, "%02dm:%02ds", left / 60, left % 60);
  }
  return text;
}

// Fills `remainingTime` in one of three ways: the server's own text unless `c_s_t` is "Y", a
// number of days when `i_d` is "Y" (3 gives "3Days"), or else a live countdown of `e_time`
// seconds. Only the last registers a timer.
void RankingScreen::SetTimeText() {
  if (lb_data.c_s_t != "Y") {
    SetText(remainingTime, lb_data.lb_dur);
    return;
  }
  if (lb_data.i_d == "Y") {
    SetText(remainingTime, std::to_string(lb_data.e_time) + "Days");
    return;
  }
  EventTimer* timer = EventTimer::instance;
  if (!timer) return;
  tl::Ref<RankingScreen> self(this);
  // Reads the tab when the timer ends, not when it is registered.
  const auto again = [self] {
    if (self) self->RequestRankings(0, self->leaderBoard_Type);
  };
  if (lb_data.e_time <= 0) {
    // Asking again at once would get the same answer, as fast as the replies come.
    SetText(remainingTime, CountdownText(0, false));
    // Successive replies with no time left wait 5, 10, 20, 40 and then 60 s, as 80 is cut to the
    // longest wait.
    const int wait = endedEventRetry_;
    endedEventRetry_ = std::min(endedEventRetry_ * 2, kEndedEventRetryLongest);
    timer->RegisterForTimer(kTimerKey, static_cast<float>(wait), nullptr, again);
    return;
  }
  // An event with time left ends the run of retries, so the next one starts at the short wait
  // again.
  endedEventRetry_ = kEndedEventRetryFirst;
  // Fixed for the whole countdown, so the format does not change midway: one started at 3601 s
  // later reads "00h:59m:59s". Exactly 3600 s still starts without hours.
  const bool withHours = lb_data.e_time > kLongCountdownFrom;
  timer->RegisterForTimer(
      kTimerKey, static_cast<float>(lb_data.e_time),
      [self, withHours](int left) {
        if (self) SetText(self->remainingTime, CountdownText(left, withHours));
      },
      again);
}

// Id 0 means there is no event on that side.
void RankingScreen::UpdateArrows() {
  SetInteractable(rightArrowBtn, lb_data.nxt_event_id != 0);
  SetInteractable(leftArrowBtn, lb_data.prev_event_id != 0);
}

// Uses the key both registrations in SetTimeText share, so it removes a running countdown as well
// as a waiting retry.
void RankingScreen::CancelCountdown() {
  if (EventTimer* timer = EventTimer::instance) timer->RemoveEvent(kTimerKey);
}
