/*
 * Sends one purchase and turns the server's answer into a PurchaseReply. Send posts the product
 * id, type and request id through StoreFeedback; ReadPurchaseReply reads the answer, with the
 * current wallet as fallback for the balances. The wallet itself is not written here; that is left
 * to the receiver of the reply.
 */
#include "game/store/shop_purchase.hpp"

#include <cmath>

#include "game/frame/game_data_manager.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/reply_numbers.hpp"
#include "game/store/request_id.hpp"
#include "game/store/store_feedback.hpp"

namespace {

/// A balance rounded up to a whole number, or `fallback` when it is not a usable number.
int Balance(const nlohmann::json& reply, const char* key, int fallback) {
  const auto it = reply.find(key);
  if (it == reply.end() || !it->is_number()) return fallback;
  const double v = std::ceil(it->get<double>());
  // The bounds keep the cast within int: 12.2 has become 13, while -3 and 3e9 give the fallback.
  if (!std::isfinite(v) || v < 0 || v > 2e9) return fallback;
  return static_cast<int>(v);
}

std::string Text(const nlohmann::json& reply, const char* key) {
  const auto it = reply.find(key);
  return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

PurchaseReply ReadPurchaseReply(const ResponseData& response, int walletCoins, int walletCans) {
  const nlohmann::json& j = response.jObject;
  PurchaseReply r;
  // Without an object even the balances stay 0 instead of the wallet's, so use them only after
  // checking success.
  if (!j.is_object()) return r;
  r.success = !response.isError && !response.isTimeOut && ReplyInt(j, "response_code", 0) == 1;
  r.msg = Text(j, "msg");
  r.popup_title = Text(j, "popup_title");
  r.coin_balance = Balance(j, "coin_balance", walletCoins);
  r.energy_balance = Balance(j, "energy_balance", walletCans);
  r.btn_status = ReplyInt(j, "btn_status", 1);
  if (const auto it = j.find("grp_btns"); it != j.end() && it->is_array()) {
    for (const auto& id : *it) {
      if (id.is_string()) r.grp_btns.push_back(id.get<std::string>());
    }
  }
  return r;
}

ShopPurchase::ShopPurchase(ShopData product) : product_(std::move(product)), requestId_(NewRequestId()) {}

void ShopPurchase::Send(std::function<void()> cancel, std::function<void(const PurchaseReply&)> reply) const {
  // RETRY may come after this object is gone, so it works on a copy, which carries the same
  // requestId_.
  const ShopPurchase again = *this;
  NetworkManager::FormFields fields{{"product_id", product_.product_id}, {"type", std::to_string(product_.type)}};
  if (!requestId_.empty()) fields["req_id"] = requestId_;
  StoreFeedback::Send(
      kEndpoint, std::move(fields), [again, cancel, reply] { again.Send(cancel, reply); }, cancel,
      [reply](const ResponseData& response) {
        // Read when the reply arrives, so the fallback is the wallet of that moment and not of the
        // tap.
        const GameDataManager* data = GameDataManager::instance;
        const int coins = data ? data->player_data().coin_balance : 0;
        const int cans = data ? data->player_data().energy : 0;
        if (reply) reply(ReadPurchaseReply(response, coins, cans));
      },
      kReplyDelay, true);
}
