#include "game/rating/app_rating_behaviour.hpp"

#include <memory>
#include <utility>

#include "engine/platform/app_host.hpp"
#include "engine/platform/log.hpp"
#include "engine/storage/player_prefs.hpp"
#include "game/rating/review_moment.hpp"

TL_REGISTER_COMPONENT(AppRatingBehaviour);

void AppRatingBehaviour::Awake() { preparation_ = StartRoutine(InitReview(false)); }

void AppRatingBehaviour::OpenStorePage() { tl::AppHost::Current().OpenUrl(kStorePageUrl); }

tl::ReviewService& AppRatingBehaviour::Client() {
  if (!client_) client_ = tl::ReviewService::Current();
  if (!client_) client_ = &standIn_;
  return *client_;
}

tl::Routine AppRatingBehaviour::InitReview(bool force) {
  preparing_ = true;
  // Shared with the callback: the routine may be stopped before the service answers.
  struct Answer {
    bool given = false;
    std::optional<tl::ReviewInfo> info;
  };
  auto answer = std::make_shared<Answer>();
  Client().RequestReviewFlow([answer](std::optional<tl::ReviewInfo> prepared) {
    answer->info = std::move(prepared);
    answer->given = true;
  });
  // Named: g++ 12 frees the captures of a lambda temporary inside a co_await too early.
  if (!answer->given) {
    tl::WaitUntil untilAnswered(std::function<bool()>([answer] { return answer->given; }));
    co_await untilAnswered;
  }
  preparing_ = false;
  if (answer->info) {
    reviewInfo_ = std::move(answer->info);
  } else if (force) {
    OpenStorePage();
  }
}

void AppRatingBehaviour::RateAndReview() {
  const std::string stored = tl::PlayerPrefs::GetString(kLastClickedKey, "");
  // A value this game cannot read counts as never stored, so the player still gets the review.
  if (const std::optional<std::time_t> last = ReviewMoment::Decode(stored)) {
    if (ReviewMoment::DaysToStartOfToday(*last, now()) <= kReviewAgainAfterDays) {
      OpenStorePage();
      return;
    }
  }
  tl::PlayerPrefs::SetString(kLastClickedKey, ReviewMoment::Encode(now()));
  StartRoutine(LaunchReview());
}

tl::Routine AppRatingBehaviour::LaunchReview() {
  if (!reviewInfo_) {
    StopRoutine(preparation_);
    preparing_ = false;
    preparation_ = StartRoutine(InitReview(true));
    tl::WaitUntil untilPrepared(std::function<bool()>([this] { return !preparing_; }));
    co_await untilPrepared;
    // The failed preparation has opened the store page; a launch without a flow would open it again.
    if (!reviewInfo_) co_return;
  }
  auto answer = std::make_shared<std::optional<bool>>();
  const tl::ReviewInfo info = *std::exchange(reviewInfo_, std::nullopt);
  Client().LaunchReviewFlow(info, [answer](bool launched) { *answer = launched; });
  tl::WaitUntil untilLaunched(std::function<bool()>([answer] { return answer->has_value(); }));
  co_await untilLaunched;
  if (!**answer) OpenStorePage();
}
