#pragma once
#include <string>

/// The named countdowns; a countdown's key is the value's name, alone or followed by a decimal index.
enum class TimerEventType : int {
  OTP_ResendEnable = 0,
  Maintenance = 1,
  DailyMissions = 2,
  WeeklyMissions = 3,
  NextSpinTime = 4,
  TournamentTimer = 5,
  shopTimer = 6,
  leaderBoard = 7,
};

/// "DailyMissions", or "DailyMissions3" when an index is given.
inline std::string TimerKey(TimerEventType type, int index = -1) {
  static const char* const names[] = {"OTP_ResendEnable", "Maintenance",     "DailyMissions", "WeeklyMissions",
                                      "NextSpinTime",     "TournamentTimer", "shopTimer",     "leaderBoard"};
  const auto i = static_cast<std::size_t>(type);
  std::string key = i < std::size(names) ? names[i] : std::to_string(i);
  if (index >= 0) key += std::to_string(index);
  return key;
}
