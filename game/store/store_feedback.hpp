#pragma once
// What the store views tell the player: the server's message, countdown texts, the purchase toast
// and the analytics of a purchase.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "game/store/shop_purchase.hpp"

class PopupManager;

namespace StoreFeedback {

/// The reply's "msg", or a general line when it has none.
std::string Msg(const nlohmann::json& reply);
/// "05h:07m" (hours, with days counted in, and minutes) or "07m:09s".
std::string Countdown(int secondsLeft, bool inHours);
/// The success toast: the server's message under its title; "GOT IT" dismisses it and runs `dismissed`.
void ShowPurchased(PopupManager& popup, const PurchaseReply& reply, std::function<void()> dismissed);
/// The analytics event "store" for `productId` with `value` ("success" or "cancelled").
void LogStore(const std::string& productId, const std::string& value);

}  // namespace StoreFeedback
