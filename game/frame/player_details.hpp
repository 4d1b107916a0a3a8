#pragma once
#include <string>

#include <nlohmann/json.hpp>

/// The account and wallet record, kept in "/mydata.dat". An empty `_token` means not logged in.
struct Player_Details {
  bool guestUser = false;
  int coin_balance = 0;
  int energy = 0;  // energy cans
  std::string nickname;
  std::string rem_time;  // text of the time left until the name may change again
  std::string cs_btn;    // "Y" when the name may change now
  std::string _token;
  std::string _fcmToken;
  std::string _emailId;
  std::string _orvaleId;  // the account id, sent as "aid"
  bool operator==(const Player_Details&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Player_Details, guestUser, coin_balance, energy, nickname, rem_time,
                                                cs_btn, _token, _fcmToken, _emailId, _orvaleId)
