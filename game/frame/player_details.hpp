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
  /// The secret the server gave this device's guest; sent with play_as_guest, kept across logouts.
  std::string _guestSecret;
  bool operator==(const Player_Details&) const = default;
};

void to_json(nlohmann::json& j, const Player_Details& record);
/// Reads field by field: a missing field keeps its default, and a field of the wrong type or with a
/// value the game cannot use (a number out of range or negative, text too long or holding control
/// characters) is reset to its default and logged by name, while the other fields are kept.
void from_json(const nlohmann::json& j, Player_Details& record);
