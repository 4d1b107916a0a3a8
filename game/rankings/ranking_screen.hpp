#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/tween/tween.hpp"
#include "game/rankings/ranking_records.hpp"
#include "game/screens/screen_base_anim.hpp"

namespace tl {
class GameObject;
class RawImage;
class RectTransform;
class ScrollRect;
class Text;
class Transform;
class UiImage;
}  // namespace tl
class CustomButton;
class RankingRefferenceContainer;
struct ResponseData;

/// The rankings (`ScreenName::RankingScreen`): the all-time top scores and the weekly tournament,
/// whose events can be browsed and whose current event counts down. Up to ten rows are listed; the
/// player's own entry fills a panel of its own, also when it lies beyond them. The tournament is
/// for registered players.
class RankingScreen : public Screen_Base_Anim {
 public:
  static constexpr int kMaxRows = 10;
  static constexpr int kRequestTimeOut = 10;            // s
  static constexpr int kLongCountdownFrom = 3600;       // s: longer countdowns show hours
  static constexpr float kMarkerSeconds = 0.3f;
  static constexpr float kListSlideSeconds = 0.5f;
  static constexpr float kListHiddenY = 1000.f;         // anchored y of the list panel while away
  static constexpr float kInfoScaleSeconds = 0.4f;
  static constexpr float kInfoShownSeconds = 2.5f;
  /// An event that says it runs with no time left is asked for again after this wait, doubled on
  /// each such reply up to the longest wait: the server's clock may be a little behind ours.
  static constexpr int kEndedEventRetryFirst = 5;       // s
  static constexpr int kEndedEventRetryLongest = 60;    // s
  static constexpr const char* kTimerKey = "leaderBoard";
  /// The background's texture drifts down and to the left, in texture units per second.
  static constexpr float kBackgroundScrollSpeed = -0.01f;
  /// The tablet layout: font sizes of the title and of the two tab labels, the title's anchored x.
  static constexpr int kTabletTitleSize = 55, kTabletTabSize = 30;
  static constexpr float kTabletTitleX = 290.f;
  static constexpr const char* kGuestMessage =
      "Rankings/Leaderboards are available only for Registered users.\nSign In to Continue.";

  // Scene-wired members.
  /// Row templates (inactive in the document), copied under `parentCanvas`.
  tl::Ref<tl::GameObject> assetReferenceToInstantiate_TournamentPannel, assetReferenceToInstantiate_TopScorePannel;
  tl::Ref<tl::Transform> parentCanvas;
  tl::Ref<tl::ScrollRect> myScrollRect;
  tl::Ref<tl::RectTransform> rankingTournamentPanel;
  tl::Ref<tl::GameObject> playerRankPannel_Tournament, playerRankPannel_TopScore;
  tl::Ref<tl::Text> player_rankTxt, player_nameTxt, player_scoreTxt, player_rewardsTxt;
  tl::Ref<tl::Text> player_rankTxt_topScore, player_nameTxt_topScore, player_scoreTxt_topScore;
  tl::Ref<tl::UiImage> player_BtachIcon, player_BtachIcon_topScore;
  tl::Ref<tl::GameObject> headingWeekly, headingGlobal;
  tl::Ref<tl::Text> eventTitleTxt, remainingTime, noPlayerTxt;
  tl::Ref<CustomButton> leftArrowBtn, rightArrowBtn, infoBtn, backBtn;
  tl::Ref<tl::RectTransform> infoPannel;
  /// Element 0 the tournament tab, element 1 the top-score tab.
  std::vector<tl::Ref<CustomButton>> leaderBoard_Buttongroup;
  tl::Ref<tl::RectTransform> movingSelectionImage;
  /// The scrolling background and the tablet layout's targets.
  tl::Ref<tl::RawImage> bg_img;
  tl::Ref<tl::Text> ranking_Text, tournaments_Text, topScore_Text;
  tl::Ref<tl::RectTransform> ranking_Rect;
  /// The badge sprites' keys, indexed by an entry's `batch_id`.
  std::vector<std::string> batchId;

  // State.
  std::vector<tl::Ref<tl::GameObject>> ranking_container;
  std::vector<Lb_Winner> winners_list;
  LeaderBoardData lb_data;
  bool isYou = false;
  int playerIndex = -1;
  int ranking_count = 0;
  LeaderBoardType leaderBoard_Type = LeaderBoardType::TopScore;
  LeaderBoardType Selected_LeaderBoardType() const { return leaderBoard_Type; }

  static void Describe(tl::FieldSet<RankingScreen>& f);

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void Show() override;
  void Hide(std::function<void()> OnAnimComplete) override;
  void DeviceBack() override;

  void OnClick_TopScoreBtn();
  void OnClick_TournamentBtn();
  void OnClickLeftArrow();
  void OnClickRightArrow();
  void OnClickInfoBtn();

  /// The countdown as shown: "05h:04m:03s" (all hours, days included) or "04m:03s" (all minutes).
  static std::string CountdownText(int secondsLeft, bool withHours);

 private:
  void RequestRankings(int eventId, LeaderBoardType type);
  void OnRankingsReply(const ResponseData& response, LeaderBoardType type);
  void BuildRows(LeaderBoardType type);
  void ReleaseRows();
  void FillOwnEntry(LeaderBoardType type);
  void SetTimeText();
  void UpdateArrows();
  void SelectTab(LeaderBoardType type, float seconds);
  void CancelCountdown();
  void Listen(const tl::Ref<CustomButton>& button, std::function<void()> handler);

  tl::Tween markerTween_, listTween_, infoTween_;
  int endedEventRetry_ = kEndedEventRetryFirst;
  std::vector<tl::Subscription> buttonSubscriptions_;
};
