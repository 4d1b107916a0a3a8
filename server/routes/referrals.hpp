#pragma once

#include "server/http/call.hpp"

namespace tls {

/// Pays the referral rewards the account has earned (claim_reward with claim_s 1).
Reply ClaimReferralReward(Call& call, const std::string& transId);

}  // namespace tls
