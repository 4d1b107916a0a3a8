#pragma once
// Small records that the dashboard, login and push-token replies fill; JSON keys are the field names.
#include <string>

#include <nlohmann/json.hpp>

/// The support mail: address, subject, body.
struct Support {
  std::string t;
  std::string s;
  std::string b;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Support, t, s, b)

/// The dashboard's "settings": info toast text, privacy policy and terms addresses, support mail.
struct Settings {
  std::string info;
  std::string p_p;
  std::string t_o_u;
  Support supp;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Settings, info, p_p, t_o_u, supp)

/// The dashboard's "referral_details".
struct ReferralDetails {
  std::string r_code;
  int r_count = 0;
  std::string claim_btn;
  std::string is_redeemed;
  std::string share_txt;
  int r_bonus = 0;
  std::string note;
  std::string trans_id;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ReferralDetails, r_code, r_count, claim_btn, is_redeemed, share_txt,
                                                r_bonus, note, trans_id)

/// One tip of the login reply's "game_tips".
struct Gametip {
  std::string title;
  std::string desc;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Gametip, title, desc)

/// The reply of the push-token upload.
struct FCMTokenResponse {
  std::string status;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(FCMTokenResponse, status)

struct EventNames {
  int event_ID = 0;
  std::string event_Names;
  int t_state = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(EventNames, event_ID, event_Names, t_state)
