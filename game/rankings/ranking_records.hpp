#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

/// The two boards the server keeps; the number is the request's `lb_type`.
enum class LeaderBoardType : std::uint8_t { Tournament = 1, TopScore = 2 };

/// The reply's "lb": the board or event shown.
struct LeaderBoardData {
  std::string n;       ///< title
  std::string i_d;     ///< "Y": e_time is in days
  std::string c_s_t;   ///< "Y": show the remaining time, otherwise lb_dur
  int e_time = 0;      ///< days when i_d is "Y", else seconds
  std::string lb_dur;  ///< shown when c_s_t is not "Y"
  int cur_event_id = 0;
  int nxt_event_id = 0;   ///< 0: none
  int prev_event_id = 0;  ///< 0: none
};

/// One entry of the reply's "winners".
struct Lb_Winner {
  int p = 0;          ///< position on the board
  std::string n;      ///< nickname, shown as plain text
  std::string s;      ///< score, shown unchanged
  std::string c_p;    ///< "Y": the current player
  int r = 0;          ///< reward, tournament only
  int batch_id = 0;   ///< badge index
  bool isYou() const { return c_p == "Y"; }
};

/// Reads the records from a reply; missing or mistyped keys keep their defaults, and a "winners"
/// that is not a list reads as empty.
LeaderBoardData ReadLeaderBoardData(const nlohmann::json& reply);
std::vector<Lb_Winner> ReadWinners(const nlohmann::json& reply);
