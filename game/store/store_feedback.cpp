/*
 * Turns server replies and purchase results into player-facing text, a toast, an analytics event
 * and lobby requests. The functions keep no state of their own: logging and sending go through the
 * global GameManager and NetworkManager instances and quietly do nothing while those are null.
 */
#include "game/store/store_feedback.hpp"

#include <cstdio>

#include "game/frame/game_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/screens/popup_manager.hpp"

namespace StoreFeedback {

std::string Msg(const nlohmann::json& reply) {
  if (reply.is_object()) {
    const auto it = reply.find("msg");
    // The type check comes before `get`, which throws on a non-string; a missing, non-string or
    // empty "msg" falls through to the general line.
    if (it != reply.end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
  }
  return "Something went wrong. Please try again.";
}

std::string Countdown(int secondsLeft, bool inHours) {
  const int s = secondsLeft < 0 ? 0 : secondsLeft;
  char buf[32];
  if (inHours) {
    // Hours are not wrapped at 24, so 90000 s gives "25h:00m"; negative input was clamped to 0
    // above.
    std::snprintf(buf, sizeof buf, "%02dh:%02dm", s / 3600, s / 60 % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%02dm:%02ds", s / 60 % 60, s % 60);
  }
  return buf;
}

void ShowPurchased(PopupManager& popup, const PurchaseReply& reply, std::function<void()> dismissed) {
  // The toast keeps its GOT IT: without a button and without the back key it could never go.
  popup.ShowToast(reply.msg, reply.popup_title, "GOT IT", "GOT IT", true, dismissed, dismissed, false);
}

void LogStore(const std::string& productId, const std::string& value) {
  if (GameManager* hub = GameManager::instance) hub->LogAnalyticsEvent("store", productId, value);
}

void Send(const std::string& endpoint, std::map<std::string, std::string> fields, std::function<void()> retry,
          std::function<void()> cancel, std::function<void(const ResponseData&)> reply, float delay, bool showQuit) {
  NetworkManager* network = NetworkManager::instance;
  // Without a network manager none of the three callbacks ever runs.
  if (!network) return;
  network->RegisterTimeOutErrorCallbacks(std::move(retry), std::move(cancel));
  network->GetApiData(endpoint, std::move(fields), std::move(reply), false, delay, false, NetworkManager::kDefaultTimeOut,
                      showQuit);
}

}  // namespace StoreFeedback
