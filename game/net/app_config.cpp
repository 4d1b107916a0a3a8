/*
 * Turns two optional parts of a server reply into plain structs. A missing key, a wrong type or a
 * value out of range leaves the field's default, so bad settings cannot fail the whole reply.
 */
#include "game/net/app_config.hpp"

#include <limits>

#include <nlohmann/json.hpp>

namespace {

// `out` is written just on success, which is what keeps the defaults.
void ReadString(const nlohmann::json& object, const char* key, std::string& out) {
  auto it = object.find(key);
  if (it != object.end() && it->is_string()) out = it->get<std::string>();
}

}  // namespace

AppConfig AppConfig::From(const nlohmann::json& object) {
  AppConfig config;
  if (!object.is_object()) return config;
  ReadString(object, "ForceUpdate", config.ForceUpdate);
  ReadString(object, "UpdateAppURL", config.UpdateAppURL);
  ReadString(object, "Maintenance", config.Maintenance);
  ReadString(object, "IsTimerRunInDays", config.IsTimerRunInDays);
  auto time = object.find("MaintenanceTime");
  if (time != object.end() && time->is_number()) {
    const double value = time->get<double>();
    // Checked before the cast, since converting a double that does not fit an int is undefined. A
    // fraction is cut: 90.7 becomes 90.
    if (value >= 0 && value <= std::numeric_limits<int>::max()) config.MaintenanceTime = static_cast<int>(value);
  }
  return config;
}

AppUserSettings AppUserSettings::From(const nlohmann::json& object) {
  AppUserSettings settings;
  if (!object.is_object()) return settings;
  auto it = object.find("no_ads");
  if (it != object.end() && it->is_boolean()) settings.no_ads = it->get<bool>();
  return settings;
}
