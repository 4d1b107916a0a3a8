#pragma once
// What the store views tell the player: the server's message, countdown texts, the purchase toast
// and the analytics of a purchase.
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "game/store/shop_purchase.hpp"

class PopupManager;
struct ResponseData;

namespace StoreFeedback {

/// The reply's "msg", or a general line when it has none.
std::string Msg(const nlohmann::json& reply);
/// "05h:07m" (hours, with days counted in, and minutes) or "07m:09s".
std::string Countdown(int secondsLeft, bool inHours);
/// The success toast: the server's message under its title; "GOT IT" dismisses it and runs `dismissed`.
void ShowPurchased(PopupManager& popup, const PurchaseReply& reply, std::function<void()> dismissed);
/// The analytics event "store" for `productId` with `value` ("success" or "cancelled").
void LogStore(const std::string& productId, const std::string& value);

/// A lobby request: RETRY runs `retry` and CANCEL `cancel` when it fails; errors show the REST
/// client's popups (QUIT among them with `showQuit`), and `reply` gets the server's answers.
void Send(const std::string& endpoint, std::map<std::string, std::string> fields, std::function<void()> retry,
          std::function<void()> cancel, std::function<void(const ResponseData&)> reply, float delay, bool showQuit);

}  // namespace StoreFeedback
