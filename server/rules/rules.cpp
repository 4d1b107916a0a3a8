/*
 * Reads the game's rules from JSON text into a Rules object and answers lookups on it. LoadRules
 * reads a file and hands the text to ParseRules, which runs ParseJson and turns whatever it throws
 * into an error message, so a caller gets either a complete Rules or none. ParseJson fills the
 * sections in order, and its cross-checks rely on the catalogue being loaded before the starters
 * and the store. The lookups return pointers into the Rules object itself. PeriodBounds and
 * PeriodKey work apart from it, on UTC days and weeks counted from the Unix epoch.
 */
#include "server/rules/rules.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace tls {
namespace {

using nlohmann::json;

constexpr int64_t kDay = 86400;
constexpr int64_t kUnixEpochWeekday = 3;  // 1970-01-01 was a Thursday (Monday = 0)

// An empty name counts as "none", while an unknown one throws and so rejects the whole rules text.
Period ParsePeriod(const std::string& name) {
  if (name == "day") return Period::Day;
  if (name == "week") return Period::Week;
  if (name == "none" || name.empty()) return Period::None;
  throw std::runtime_error("unknown period \"" + name + "\"");
}

// The fallback covers only a missing key or a parent that is not an object. A key that is present
// with the wrong type makes get throw, so a mistyped value is reported and not silently replaced.
// T follows from the fallback unless it is given, which is why string literals need an explicit
// std::string and 64-bit values an explicit int64_t.
template <typename T>
T Get(const json& j, const char* key, T fallback) {
  if (!j.is_object() || !j.contains(key)) {
    return fallback;
  }
  return j.at(key).get<T>();
}

CharacterTemplate ParseCharacter(const json& j) {
  CharacterTemplate c;
  // The key and unit_id are required: at() throws when they are missing. The other fields have
  // fallbacks.
  c.key = j.at("key").get<std::string>();
  c.unitId = j.at("unit_id").get<std::string>();
  c.unitType = Get(j, "unit_type", 1);
  c.tradeableType = Get(j, "tradeable_type", 1);
  c.charName = Get<std::string>(j, "char_name", c.key);
  c.rarity = Get<std::string>(j, "rarity", "Common");
  c.gender = Get(j, "gender", 1);
  c.picUrl = Get<std::string>(j, "pic_url", "");
  c.batchId = Get(j, "batch_id", 1);
  // Kept in named variables because items() only refers to its json; called on the temporary that
  // Get returns, it would leave the loop with a dangling reference.
  const json looks = Get<json>(j, "looks", json::object());
  const json attr = Get<json>(j, "attr", json::object());
  const json meshes = Get<json>(j, "meshes", json::object());
  for (const auto& [k, v] : looks.items()) c.looks[k] = v.get<int>();
  for (const auto& [k, v] : attr.items()) c.attr[k] = v.get<int>();
  for (const auto& [k, v] : meshes.items()) c.meshes[k] = v.get<bool>();
  c.animations = nlohmann::ordered_json::object();
  const json animations = Get<json>(j, "animations", json::object());
  // All four lists are written even when the rules leave them out, then as empty arrays, and
  // ordered_json keeps them in this order.
  for (const char* list : {"landing", "profile", "result", "selected"}) {
    c.animations[list] = Get<std::vector<int>>(animations, list, {});
  }
  return c;
}

MissionDef ParseMission(const json& j) {
  MissionDef m;
  m.missionId = j.at("mission_id").get<int>();
  m.text = j.at("m_txt").get<std::string>();
  m.reward = Get(j, "reward", 0);
  m.icon = Get(j, "icon", 0);
  // A plain json object iterates in sorted key order, so the kinds end up sorted by name and not
  // in the order of the file.
  for (auto& [name, spec] : j.at("t_param").items()) {
    MissionKind kind;
    kind.name = name;
    kind.target = Get(spec, "t_v", 0);
    kind.completions = Get(spec, "pc", 1);
    kind.visit = Get(spec, "v", 0);
    if (spec.contains("types")) {
      // With "types", the target is the sum of their counts and t_v is ignored: counts of 3 and 2
      // give a target of 5.
      kind.target = 0;
      for (auto& [key, t] : spec.at("types").items()) {
        const int count = t.at("count").get<int>();
        kind.types[key] = {count, Get(t, "t", 0)};
        kind.target += count;
      }
    }
    // Also catches an empty "types" object, whose sum is 0.
    if (kind.target <= 0) {
      throw std::runtime_error("mission " + std::to_string(m.missionId) + " has no target for " + name);
    }
    m.kinds.push_back(std::move(kind));
  }
  return m;
}

ProductDef ParseProduct(const json& j) {
  ProductDef p;
  p.productId = j.at("product_id").get<std::string>();
  p.img = Get<std::string>(j, "img", "");
  p.title = Get<std::string>(j, "title", "");
  p.desc = Get<std::string>(j, "desc", "");
  p.type = j.at("type").get<int>();
  if (p.type != 1 && p.type != 2) {
    throw std::runtime_error("product " + p.productId + " has an unknown type");
  }
  p.offerTxt = Get<std::string>(j, "offer_txt", "");
  p.btnTxt = Get<std::string>(j, "btn_txt", "");
  p.btnIcon = Get<std::string>(j, "btn_icon", "");
  p.price = Get<int64_t>(j, "price", 0);
  p.limit = Get(j, "limit", 0);
  // The grant object is required but each of its parts is optional. Whether the character exists
  // is checked later in ParseJson, since the catalogue is not at hand here.
  const json grant = j.at("grant");
  p.grant.coins = Get<int64_t>(grant, "coins", 0);
  p.grant.cans = Get<int64_t>(grant, "cans", 0);
  p.grant.character = Get<std::string>(grant, "character", "");
  // Type 1 is the ad product and must state a limit; for type 2 a missing limit simply stays 0.
  if (p.type == 1 && p.limit <= 0) {
    throw std::runtime_error("ad product " + p.productId + " needs a limit per period");
  }
  return p;
}

// Most sections may be left out: they are then read as empty objects or arrays and the fallbacks
// apply. "characters" is required, with its catalogue and starter list. The first broken rule
// throws, so no partly filled Rules gets out.
Rules ParseJson(const json& j) {
  Rules r;
  const json app = Get<json>(j, "app", json::object());
  r.minAppVersion = Get(app, "min_app_ver", 0);
  r.updateUrl = Get<std::string>(app, "update_url", "");
  r.forceUpdateMsg = Get<std::string>(app, "force_update_msg", "Please update the game.");
  r.maintenance = Get(app, "maintenance", false);
  r.maintenanceMsg = Get<std::string>(app, "maintenance_msg", "The game is under maintenance.");
  r.maintenanceInDays = Get(app, "maintenance_in_days", false);
  r.maintenanceTime = Get<int64_t>(app, "maintenance_time", 0);

  const json links = Get<json>(j, "links", json::object());
  // All trailing slashes are removed by the loop that follows, so the stored root never ends with
  // one.
  r.siteRoot = Get<std::string>(links, "site_root", "");
  while (!r.siteRoot.empty() && r.siteRoot.back() == '/') r.siteRoot.pop_back();
  r.linkTitle = Get<std::string>(links, "title", "Tidelark");
  r.linkDescription = Get<std::string>(links, "description", "");
  r.linkLogo = Get<std::string>(links, "logo", "");

  const json remote = Get<json>(j, "remote_config", json::object());
  r.termsUrl = Get<std::string>(remote, "t_c", "");
  r.profilePicPath = Get<std::string>(remote, "profile_pic_path", "content/images/profile/");
  // This block and the settings and tips below are copied without checking their content. The keys
  // of j were already sorted during parsing, so their objects arrive in key order.
  r.adsSettings = Get<nlohmann::ordered_json>(remote, "ADS_SETTINGS", nlohmann::ordered_json::object());
  r.noAds = Get(remote, "no_ads", false);
  r.settings = Get<nlohmann::ordered_json>(j, "settings", nlohmann::ordered_json::object());
  r.gameTips = Get<nlohmann::ordered_json>(j, "game_tips", nlohmann::ordered_json::array());

  const json wallet = Get<json>(j, "wallet", json::object());
  r.startCoins = Get<int64_t>(wallet, "start_coins", 0);
  r.startCans = Get<int64_t>(wallet, "start_cans", 0);

  const json runs = Get<json>(j, "runs", json::object());
  // Passing the member as its own fallback keeps the default that Rules was constructed with, and
  // also fixes the type that is read.
  r.energyPerRun = Get(runs, "energy_per_run", r.energyPerRun);
  r.damagePerRun = Get(runs, "damage_per_run", r.damagePerRun);
  r.continueCans = Get(runs, "continue_cans", r.continueCans);
  r.spawnEnergy = Get(runs, "spawn_energy", r.spawnEnergy);
  r.maxDistancePerSecond = Get(runs, "max_distance_per_second", r.maxDistancePerSecond);
  r.maxCoinsPerSecond = Get(runs, "max_coins_per_second", r.maxCoinsPerSecond);
  r.maxXpPerSecond = Get(runs, "max_xp_per_second", r.maxXpPerSecond);
  r.maxScorePerSecond = Get(runs, "max_score_per_second", r.maxScorePerSecond);
  r.startSlackSeconds = Get(runs, "start_slack_seconds", r.startSlackSeconds);
  r.maxRunsPerMinute = Get(runs, "max_runs_per_minute", r.maxRunsPerMinute);
  // A slack of 0 is allowed, but at least one run per minute must be.
  if (r.startSlackSeconds < 0 || r.maxRunsPerMinute < 1) throw std::runtime_error("runs: bad start slack or run rate");
  r.maxMissionEventsPerSecond = Get(runs, "max_mission_events_per_second", r.maxMissionEventsPerSecond);

  const json chars = j.at("characters");
  r.repairCostPerDamage = Get(chars, "repair_cost_per_damage", r.repairCostPerDamage);
  r.energizeCans = Get(chars, "energize_cans", r.energizeCans);
  // Must come before the starter and store checks, which search this catalogue through
  // FindCharacter.
  for (const json& c : chars.at("catalogue")) r.catalogue.push_back(ParseCharacter(c));
  r.starterCharacters = chars.at("starter").get<std::vector<std::string>>();
  if (r.starterCharacters.empty()) throw std::runtime_error("no starter character");
  for (const std::string& key : r.starterCharacters) {
    if (!r.FindCharacter(key)) throw std::runtime_error("starter character " + key + " is not in the catalogue");
  }
  r.xpLevels = Get<std::vector<int>>(j, "xp_levels", {100});
  // ComputeXp calls back() on this list, which is undefined when it is empty. Each entry is the XP
  // one level takes, and passing the last one reaches the top level: with {100}, 99 XP is level 1
  // at 99 percent and 100 XP is level 2, shown as "MAX".
  if (r.xpLevels.empty()) throw std::runtime_error("xp_levels is empty");

  r.nicknameChangeDays = Get(Get<json>(j, "nickname", json::object()), "change_days", r.nicknameChangeDays);

  const json otp = Get<json>(j, "otp", json::object());
  r.otpLength = Get(otp, "length", r.otpLength);
  r.otpTtlSeconds = Get(otp, "ttl_seconds", r.otpTtlSeconds);
  r.otpResendWaitSeconds = Get(otp, "resend_wait_seconds", r.otpResendWaitSeconds);
  r.otpResends = Get(otp, "resends", r.otpResends);
  r.otpWindowSeconds = Get(otp, "window_seconds", r.otpWindowSeconds);
  r.otpEmailSendsPerWindow = Get(otp, "email_sends_per_window", r.otpEmailSendsPerWindow);
  // One device can cause the first send plus all its resends, so 3 resends need a window limit of
  // at least 4.
  if (r.otpEmailSendsPerWindow < 1 + r.otpResends) {
    throw std::runtime_error("otp email_sends_per_window must allow one device's sends");
  }
  if (r.otpLength < 6 || r.otpLength > 10) throw std::runtime_error("otp length must be 6 to 10 digits");

  const json sessions = Get<json>(j, "sessions", json::object());
  r.sessionTtlDays = Get(sessions, "ttl_days", r.sessionTtlDays);
  r.grantTtlSeconds = Get(sessions, "grant_ttl_seconds", r.grantTtlSeconds);

  for (const json& list : Get<json>(j, "missions", json::array())) {
    MissionListDef def;
    def.mode = list.at("mode").get<std::string>();
    // A list without a period is daily; one that never resets has to say "none".
    def.period = ParsePeriod(Get<std::string>(list, "period", "day"));
    for (const json& m : list.at("missions")) def.missions.push_back(ParseMission(m));
    r.missionLists.push_back(std::move(def));
  }

  // Mission ids must be unique across all lists together, not just within one.
  std::vector<int> missionIds;
  for (const MissionListDef& list : r.missionLists) {
    for (const MissionDef& m : list.missions) {
      if (std::find(missionIds.begin(), missionIds.end(), m.missionId) != missionIds.end()) {
        throw std::runtime_error("mission id " + std::to_string(m.missionId) + " is used twice");
      }
      missionIds.push_back(m.missionId);
    }
  }

  for (const json& c : Get<json>(j, "store", json::array())) {
    StoreCategoryDef cat;
    cat.id = c.at("id").get<int>();
    cat.menuTitle = Get<std::string>(c, "menu_title", "");
    cat.cardTitle = Get<std::string>(c, "card_title", "");
    cat.layoutType = Get<std::string>(c, "layout_type", "");
    cat.colour = Get(c, "c_id", 1);
    cat.countdown = ParsePeriod(Get<std::string>(c, "countdown", "none"));
    for (const json& p : c.at("products")) cat.products.push_back(ParseProduct(p));
    r.store.push_back(std::move(cat));
  }
  for (const StoreCategoryDef& cat : r.store) {
    for (const ProductDef& p : cat.products) {
      // An empty name means the product grants no character. Any other must be in the catalogue,
      // so a misspelt key fails at load and not at a purchase.
      if (!p.grant.character.empty() && !r.FindCharacter(p.grant.character)) {
        throw std::runtime_error("product " + p.productId + " grants an unknown character");
      }
    }
  }

  for (const json& u : Get<json>(j, "upgrades", json::array())) {
    UpgradeDef def;
    def.id = u.at("id").get<int>();
    def.title = Get<std::string>(u, "title", "");
    def.desc = Get<std::string>(u, "desc", "");
    // The order of the entries is the order of the levels, starting at level 1. ViewUpgrade takes
    // the cost of a step from the entry it leads to, so it never reads the cost of the first one.
    for (const json& level : u.at("levels")) {
      def.levels.emplace_back(level.at("cost").get<int64_t>(), level.at("duration").get<int>());
    }
    // ViewUpgrade divides by the number of levels and clamps to it, so an empty ladder must not
    // get through.
    if (def.levels.empty()) throw std::runtime_error("upgrade " + std::to_string(def.id) + " has no levels");
    r.upgrades.push_back(std::move(def));
  }

  const json guests = Get<json>(j, "guests", json::object());
  r.guestsPerAddressPerHour = Get(guests, "per_address_per_hour", r.guestsPerAddressPerHour);
  r.guestsPerDevicePerDay = Get(guests, "per_device_per_day", r.guestsPerDevicePerDay);

  const json referral = Get<json>(j, "referral", json::object());
  r.referrerRewardsPerDay = Get(referral, "referrer_rewards_per_day", r.referrerRewardsPerDay);
  r.redeemMinRunSeconds = Get(referral, "redeem_min_run_seconds", r.redeemMinRunSeconds);
  r.redeemerBonus = Get<int64_t>(referral, "redeemer_bonus", r.redeemerBonus);
  r.referrerBonus = Get<int64_t>(referral, "referrer_bonus", r.referrerBonus);
  // May contain "{code}", which ReferralDetails replaces with the account's own code.
  r.shareText = Get<std::string>(referral, "share_txt", "");
  r.referralNote = Get<std::string>(referral, "note", "");
  r.referralCodeLength = Get(referral, "code_length", r.referralCodeLength);
  if (r.referralCodeLength < 6 || r.referralCodeLength > 12) throw std::runtime_error("referral code_length must be 6..12");

  const json rankings = Get<json>(j, "rankings", json::object());
  r.tournamentName = Get<std::string>(rankings, "tournament_name", "Weekly Cup");
  r.topScoreName = Get<std::string>(rankings, "top_score_name", "Top Surfers");
  r.tournamentStart = Get<int64_t>(rankings, "tournament_start", 0);
  r.tournamentDuration = Get<int64_t>(rankings, "tournament_duration_seconds", r.tournamentDuration);
  r.tournamentRewards = Get<std::vector<int64_t>>(rankings, "rewards", {});
  r.winnersShown = Get(rankings, "winners_shown", r.winnersShown);
  if (r.tournamentDuration <= 0) throw std::runtime_error("tournament duration must be positive");
  return r;
}

}  // namespace

// Scans the catalogue in order and returns the first match, or null. The pointer refers to an
// element of the catalogue, so it holds only while this Rules lives and the catalogue is not
// changed.
const CharacterTemplate* Rules::FindCharacter(std::string_view key) const {
  for (const CharacterTemplate& c : catalogue) {
    if (c.key == key) return &c;
  }
  return nullptr;
}

// Both values have to match, so the same unit id may appear under different unit types.
const CharacterTemplate* Rules::FindCharacter(std::string_view unitId, int unitType) const {
  for (const CharacterTemplate& c : catalogue) {
    if (c.unitId == unitId && c.unitType == unitType) return &c;
  }
  return nullptr;
}

// The category is optional and is written only on a match, so after a null result the caller's
// pointer still has its old value. If a product id occurs more than once, the first in store order
// wins.
const ProductDef* Rules::FindProduct(std::string_view productId, const StoreCategoryDef** category) const {
  for (const StoreCategoryDef& cat : store) {
    for (const ProductDef& p : cat.products) {
      if (p.productId == productId) {
        if (category) *category = &cat;
        return &p;
      }
    }
  }
  return nullptr;
}

const UpgradeDef* Rules::FindUpgrade(int id) const {
  for (const UpgradeDef& u : upgrades) {
    if (u.id == id) return &u;
  }
  return nullptr;
}

// Syntax errors show up as a discarded value, because parsing runs without exceptions. Missing
// keys, wrong types and broken rules reach the catch as exceptions derived from std::exception.
// The error text is set only on failure.
std::optional<Rules> ParseRules(const std::string& text, std::string& error) {
  const json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "rules are not a JSON object";
    return std::nullopt;
  }
  try {
    return ParseJson(j);
  } catch (const std::exception& e) {
    error = e.what();
    return std::nullopt;
  }
}

std::optional<Rules> LoadRules(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  std::ostringstream text;
  // An empty file leaves the text empty, which ParseRules then refuses as not being a JSON object.
  text << in.rdbuf();
  auto rules = ParseRules(text.str(), error);
  // ParseRules knows only the text, so the path is put in front here.
  if (!rules) error = path + ": " + error;
  return rules;
}

// Returns the start of the period, which belongs to it, and its end, which is already the start of
// the next. Period::None covers everything from 0 up.
std::pair<int64_t, int64_t> PeriodBounds(Period period, int64_t now) {
  // Division truncates towards zero, so negative times are shifted first to round down: -1 gives
  // (-1 - 86400 + 1) / 86400 = -1, the day before the epoch, and not day 0.
  const int64_t day = (now >= 0 ? now : now - kDay + 1) / kDay;
  switch (period) {
    case Period::Day:
      return {day * kDay, (day + 1) * kDay};
    case Period::Week: {
      // Days since Monday. Day 4 gives (4 + 3) % 7 = 0, a Monday, so the week starts there. Adding
      // 7 and taking the remainder again keeps the result in 0 to 6 for days before the epoch,
      // where % can be negative.
      const int64_t weekday = ((day + kUnixEpochWeekday) % 7 + 7) % 7;
      const int64_t start = (day - weekday) * kDay;
      return {start, start + 7 * kDay};
    }
    case Period::None:
      break;
  }
  return {0, INT64_MAX};
}

// Gives the same text for all moments of one period, so a changed key means a new period. The
// prefix keeps day and week numbers apart.
std::string PeriodKey(Period period, int64_t now) {
  switch (period) {
    case Period::Day:
      return "d" + std::to_string(PeriodBounds(period, now).first / kDay);
    case Period::Week:
      // Divides the start of the week and not the time itself, which would change the number on
      // Thursdays, the weekday of the epoch. Days 4 to 10 all start at day 4 and give "w0"; days
      // 11 to 17 give "w1".
      return "w" + std::to_string(PeriodBounds(period, now).first / (7 * kDay));
    case Period::None:
      break;
  }
  return "all";
}

}  // namespace tls
