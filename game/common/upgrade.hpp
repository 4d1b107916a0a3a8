#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "game/common/pickup_types.hpp"

/// One power-up's upgrade state as the server lists it; `p_dur` is the power-up's duration in seconds.
struct Upgrade {
  PowerUpType id = PowerUpType::NONE;
  std::string title;
  std::string desc;
  int upgr_cost = 0;
  int c_level = 0;
  int t_level = 0;
  int p_percent = 0;
  int btn_status = 0;
  std::string cs_btn;
  int p_dur = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Upgrade, id, title, desc, upgr_cost, c_level, t_level, p_percent,
                                                btn_status, cs_btn, p_dur)
