// The remote configuration and the dashboard that opens every session.
#include "server/http/route_table.hpp"
#include "server/routes/views.hpp"

namespace tls {
namespace {

constexpr std::size_t kMaxUnitId = 32;

Reply GetRemoteConfig(Call& call) {
  const Rules& rules = call.rules();
  Reply r = Done("");
  r["api_base_url"] = call.server.publicBaseUrl;
  r["t_c"] = rules.termsUrl;
  r["ADS_SETTINGS"] = rules.adsSettings;
  r["profile_pic"] = PublicUrl(call.server, rules.profilePicPath);
  return r;
}

Reply GetDashboardDetails(Call& call) {
  // No value at all means a malformed field and fails the request, while an empty one asks for the
  // selected surfer.
  const auto unitId = call.form.OptionalText("unit_id", kMaxUnitId);
  if (!unitId) return Failed("Invalid request");
  std::optional<Character> character;
  if (!unitId->empty()) {
    // Only the account's own characters are searched, so another player's unit id is refused just
    // like an unknown one.
    for (const Character& c : call.tx.CharactersOf(call.account.id)) {
      if (c.unitId == *unitId) character = c;
    }
    if (!character) return Refused("You don't own this surfer.");
  } else {
    // This may stay empty. The reply then carries an empty char_details object and the dashboard
    // still opens.
    character = SelectedCharacter(call);
  }
  const Rules& rules = call.rules();
  Reply r = Done("");
  r["char_details"] = character ? CharDetails(rules, *character) : Reply::object();
  r["player_details"] = PlayerDetails(rules, call.account, call.now);
  r["coin_balance"] = call.account.coins;
  r["energy_balance"] = call.account.cans;
  r["referral_details"] = ReferralDetails(call);
  r["upgr"] = UpgradeList(call);
  r["settings"] = call.server.settingsJson;
  // The flag is the reverse of the stored one: "Y" means onboarding is still to be done.
  r["onboarding"] = call.account.onboardingDone ? "N" : "Y";
  return r;
}

}  // namespace

void AddConfigRoutes(RouteTable& table) {
  // This route is open without a session, so its handler reads only the rules and the server's
  // settings, not call.account.
  table.Add("get_remoteconfig", {Access::Open, false, GetRemoteConfig, false});
  table.Add("get_dashboarddetails", {Access::Session, false, GetDashboardDetails});
}

}  // namespace tls
