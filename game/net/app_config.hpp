#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

/// The reply key "app_config": the forced-update and maintenance switches.
struct AppConfig {
  std::string ForceUpdate;      ///< "Y": this version must be updated
  std::string UpdateAppURL;     ///< the store page to open
  std::string Maintenance;      ///< "Y": the server is in maintenance
  std::string IsTimerRunInDays; ///< "Y": MaintenanceTime counts days, else seconds
  int MaintenanceTime = 0;

  /// Reads the keys that are present with the right type; others keep their defaults.
  static AppConfig From(const nlohmann::json& object);
};

/// The reply key "user_settings".
struct AppUserSettings {
  bool no_ads = false;

  static AppUserSettings From(const nlohmann::json& object);
};
