// Referrals: redeeming somebody's code once, and claiming what one's own code earned.
#include "server/http/route_table.hpp"
#include "server/routes/referrals.hpp"
#include "server/security/crypto.hpp"

#include <algorithm>
#include <cctype>

namespace tls {
namespace {

constexpr std::size_t kMaxCode = 16;
constexpr std::size_t kTransIdBytes = 16;

Reply RedeemReferralCode(Call& call) {
  const auto raw = call.form.Text("r_code", kMaxCode);
  if (!raw) return Refused("This code is not valid.");
  std::string code;
  for (char c : *raw) {
    if (c == ' ') continue;
    if (!std::isalpha(static_cast<unsigned char>(c))) return Refused("This code is not valid.");
    code.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  if (call.account.referredBy != 0) return Refused("You have already used a referral code.");
  if (code == call.account.referralCode) return Refused("You can't use your own code.");
  const Rules& rules = call.rules();
  // A code pays only for a player who has really played, not for an account made to redeem it.
  if (!call.tx.HasFinishedRun(call.account.id, rules.redeemMinRunSeconds)) {
    return Refused("Finish a run first, then redeem your friend's code.");
  }
  const auto referrer = call.tx.AccountByReferralCode(code);
  if (!referrer) return Refused("This code is not valid.");
  if (!call.tx.SetReferredBy(call.account.id, referrer->id)) return Refused("You have already used a referral code.");
  // The referrer's daily count is read under its lock, so parallel redeems cannot all pass it.
  call.tx.LockAccount(referrer->id);
  const int64_t dayStart = PeriodBounds(Period::Day, call.now).first;
  const bool paid = call.tx.PaidReferralsSince(referrer->id, dayStart) < rules.referrerRewardsPerDay;
  call.tx.InsertReferral(referrer->id, call.account.id, paid ? rules.referrerBonus : 0, call.now);
  call.tx.AddToWallet(call.account.id, rules.redeemerBonus, 0);
  Reply r = Done("You got " + std::to_string(rules.redeemerBonus) + " coins!");
  r["coin_balance"] = call.account.coins + rules.redeemerBonus;
  r["is_redeemed"] = "Y";
  return r;
}

}  // namespace

Reply ClaimReferralReward(Call& call, const std::string& transId) {
  if (!ConstantTimeEquals(transId, call.account.referralTransId)) return Refused("This reward was not found.");
  const int64_t coins = call.tx.ClaimReferralBonus(call.account.id);
  if (coins <= 0) return Refused("There is nothing to claim yet.");
  call.tx.AddToWallet(call.account.id, coins, 0);
  // A new transaction id for the next rewards, so an old claim cannot be replayed.
  call.tx.SetReferralTransId(call.account.id, RandomHex(kTransIdBytes));
  Reply r = Done("You got " + std::to_string(coins) + " coins!");
  r["coin_balance"] = call.account.coins + coins;
  r["claim_btn"] = "N";
  return r;
}

void AddReferralRoutes(RouteTable& table) {
  table.Add("redeem_referralcode", {Access::Session, true, RedeemReferralCode});
}

}  // namespace tls
