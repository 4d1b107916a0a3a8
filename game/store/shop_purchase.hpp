#pragma once
// The purchase request both store views send: one product, paid with coins or after a rewarded ad.
#include <functional>
#include <string>
#include <vector>

#include "game/store/shop_records.hpp"

struct ResponseData;

/// What a purchase reply says.
struct PurchaseReply {
  bool success = false;  ///< "response_code" 1
  std::string msg, popup_title;
  int coin_balance = 0, energy_balance = 0;  ///< the new wallet balances, rounded up
  int btn_status = 1;                         ///< 0: the bought card is now blocked
  std::vector<std::string> grp_btns;          ///< further products that are now blocked
};

/// Reads a reply; balances that are missing or unreadable keep the wallet's.
PurchaseReply ReadPurchaseReply(const ResponseData& response, int walletCoins, int walletCans);

/// One purchase: a request id made once, so RETRY after a lost reply does not pay twice.
class ShopPurchase {
 public:
  static constexpr const char* kEndpoint = "validate_inapp_purchase/android";
  static constexpr float kReplyDelay = 0.1f;  // s

  explicit ShopPurchase(ShopData product);

  /// Sends the request; RETRY sends it again with the same id, `cancel` runs on CANCEL. `reply`
  /// gets every answer of the server (failures show the REST client's popup instead).
  void Send(std::function<void()> cancel, std::function<void(const PurchaseReply&)> reply) const;

  const ShopData& product() const { return product_; }
  const std::string& requestId() const { return requestId_; }

 private:
  ShopData product_;
  std::string requestId_;
};
