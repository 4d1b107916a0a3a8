/*
 * Provides the review flow inside the game: a request is answered at once, before the call
 * returns, and a launch shows a popup.
 */
#include "game/rating/local_review_service.hpp"

#include <memory>
#include <utility>

#include "game/screens/popup_manager.hpp"

void LocalReviewService::RequestReviewFlow(std::function<void(std::optional<tl::ReviewInfo>)> done) {
  done(tl::ReviewInfo{"local"});
}

void LocalReviewService::LaunchReviewFlow(const tl::ReviewInfo&, std::function<void(bool)> done) {
  PopupManager* popup = PopupManager::instance;
  if (!popup) {
    done(false);
    return;
  }
  // Whichever way the dialog closes, the flow has run.
  auto finished = std::make_shared<std::function<void(bool)>>(std::move(done));
  // All three popup callbacks share `finished`; swapping it for null before the call makes `done`
  // run at most once.
  const auto end = [finished] {
    if (*finished) std::exchange(*finished, nullptr)(true);
  };
  popup->ShowPopup(kMessage, kTitle, "SUBMIT", "NOT NOW", false, end, end, end, true);
}
