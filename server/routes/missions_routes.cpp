// Missions: the current lists and claiming a finished mission's reward (and referral rewards,
// which share the claim endpoint).
#include "server/http/route_table.hpp"
#include "server/routes/mission_book.hpp"
#include "server/routes/referrals.hpp"
#include "server/routes/views.hpp"

namespace tls {
namespace {

constexpr std::size_t kMaxTransId = 64;
// These two values are also the lowest and highest claim_s that Claim accepts, so a new kind of
// claim must widen that range and get its own branch there.
constexpr int kClaimReferral = 1;
constexpr int kClaimMission = 2;

Reply GetMissions(Call& call) {
  Reply r = Done("");
  r["missions"] = nullptr;  // filled once the transaction has ended
  // The mission states are read, and created where missing, while this line runs inside the
  // transaction; only the returned builder is left for after the commit.
  call.replyAfterCommit.emplace_back("missions", MissionListsLater(call));
  return r;
}

// Returns the first match in list order as a pointer into the rules, or null when a stored state
// names a mission the rules don't have.
const MissionDef* FindMission(const Rules& rules, int missionId) {
  for (const MissionListDef& list : rules.missionLists) {
    for (const MissionDef& m : list.missions) {
      if (m.missionId == missionId) return &m;
    }
  }
  return nullptr;
}

Reply ClaimMission(Call& call, const std::string& transId) {
  const auto state = call.tx.MissionByTransId(call.account.id, transId);
  if (!state) return Refused("This reward was not found.");
  if (state->status == MissionStatus::Claimed) return Refused("This reward was already claimed.");
  if (state->status != MissionStatus::Claimable) return Refused("Finish the mission to claim its reward.");
  // Looked up before the status changes, so a mission without a definition is refused and not
  // marked as claimed with nothing paid.
  const MissionDef* def = FindMission(call.rules(), state->missionId);
  if (!def) return Refused("This reward was not found.");
  // The change applies only if the status is still Claimable. The coins are added after it
  // succeeds, so of two competing claims only one is paid.
  if (!call.tx.SetMissionStatus(call.account.id, transId, MissionStatus::Claimable, MissionStatus::Claimed)) {
    return Refused("This reward was already claimed.");
  }
  call.tx.AddToWallet(call.account.id, def->reward, 0);
  Reply r = Done("You got " + std::to_string(def->reward) + " coins!");
  r["coin_balance"] = call.account.coins + def->reward;
  r["claim_btn"] = "N";
  return r;
}

Reply Claim(Call& call) {
  const auto transId = call.form.Text("trans_id", kMaxTransId);
  const auto kind = call.form.Int("claim_s", kClaimReferral, kClaimMission);
  if (!transId || !kind) return Failed("Invalid request");
  return *kind == kClaimMission ? ClaimMission(call, *transId) : ClaimReferralReward(call, *transId);
}

Reply ClaimReward(Call& call) { return Once(call, "claim_reward", Claim); }

}  // namespace

void AddMissionRoutes(RouteTable& table) {
  table.Add("get_missions", {Access::Session, true, GetMissions});
  table.Add("claim_reward", {Access::Session, true, ClaimReward});
}

}  // namespace tls
