#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tls {

/// One character of the catalogue: who it is and what it looks like. `looks`, `meshes` and
/// `animations` are copied into the character record the game reads.
struct CharacterTemplate {
  std::string key;
  std::string unitId;
  int unitType = 1;
  int tradeableType = 1;
  std::string charName;
  std::string rarity;
  int gender = 1;
  std::string picUrl;
  int batchId = 1;
  std::map<std::string, int> looks;
  std::map<std::string, int> attr;  // agility, stamina, durability, speed
  std::map<std::string, bool> meshes;
  nlohmann::ordered_json animations;
};

/// One kind a mission counts ("Collectables", "Distance", ...). Counting kinds have `types`
/// (key -> target count and window seconds); Distance (units) and Time (minutes) have `target`.
struct MissionKind {
  std::string name;
  int target = 0;
  int completions = 1;
  int visit = 0;
  std::map<std::string, std::pair<int, int>> types;  // key -> (count, window seconds)
};

struct MissionDef {
  int missionId = 0;
  std::string text;
  int reward = 0;
  int icon = 0;
  std::vector<MissionKind> kinds;
};

enum class Period { Day, Week, None };

struct MissionListDef {
  std::string mode;
  Period period = Period::Day;
  std::vector<MissionDef> missions;
};

struct ProductGrant {
  int64_t coins = 0;
  int64_t cans = 0;
  std::string character;  // catalogue key, empty when none
};

struct ProductDef {
  std::string productId;
  std::string img;
  std::string title;
  std::string desc;
  int type = 2;  // 1 granted after an ad, 2 paid with coins
  std::string offerTxt;
  std::string btnTxt;
  std::string btnIcon;
  int64_t price = 0;  // coins
  int limit = 0;      // per period; 0 = unlimited
  ProductGrant grant;
};

struct StoreCategoryDef {
  int id = 0;
  std::string menuTitle;
  std::string cardTitle;
  std::string layoutType;
  int colour = 1;
  Period countdown = Period::None;
  std::vector<ProductDef> products;
};

struct UpgradeDef {
  int id = 0;
  std::string title;
  std::string desc;
  std::vector<std::pair<int64_t, int>> levels;  // (cost to reach the level, duration s)
};

/// The game's rules as data: every price, reward and limit the server applies.
struct Rules {
  // app switches
  int minAppVersion = 0;
  std::string updateUrl;
  std::string forceUpdateMsg;
  bool maintenance = false;
  std::string maintenanceMsg;
  bool maintenanceInDays = false;
  int64_t maintenanceTime = 0;

  // short links: long links must lead into the site; the preview page shows these
  std::string siteRoot;      // "https://tidelark.example", no trailing '/'
  std::string linkTitle;
  std::string linkDescription;
  std::string linkLogo;      // address of the logo image the preview shows

  // remote configuration
  std::string termsUrl;
  std::string profilePicPath;
  nlohmann::ordered_json adsSettings;
  bool noAds = false;
  nlohmann::ordered_json settings;  // info, p_p, t_o_u, supp
  nlohmann::ordered_json gameTips;

  // wallet and runs
  int64_t startCoins = 0;
  int64_t startCans = 0;
  int energyPerRun = 10;
  int damagePerRun = 5;
  int continueCans = 1;
  bool spawnEnergy = true;
  int maxDistancePerSecond = 16;
  int maxCoinsPerSecond = 5;
  int maxXpPerSecond = 3;
  int maxScorePerSecond = 2000;
  int startSlackSeconds = 2;   // s a ride may exceed the time since its get_surf (clock rounding)
  int maxRunsPerMinute = 10;   // runs an account may open in any 60 s
  int maxMissionEventsPerSecond = 5;

  // characters and levels
  int repairCostPerDamage = 2;
  int energizeCans = 1;
  std::vector<std::string> starterCharacters;
  std::vector<CharacterTemplate> catalogue;
  std::vector<int> xpLevels;  // XP needed to leave level i+1

  int nicknameChangeDays = 7;

  // one-time passwords and sessions
  int otpLength = 6;
  int otpTtlSeconds = 600;
  int otpResendWaitSeconds = 30;
  int otpResends = 3;
  int otpWindowSeconds = 3600;
  int otpEmailSendsPerWindow = 12;  // codes for one address over all devices in a window
  int sessionTtlDays = 90;
  int grantTtlSeconds = 600;

  std::vector<MissionListDef> missionLists;
  std::vector<StoreCategoryDef> store;
  std::vector<UpgradeDef> upgrades;

  // guests: sign-ups per address hash in an hour and per device in a day (0 = no limit)
  int guestsPerAddressPerHour = 10;
  int guestsPerDevicePerDay = 3;

  int64_t redeemerBonus = 100;
  int64_t referrerBonus = 150;
  int referrerRewardsPerDay = 5;    // paid referrals per referrer in a UTC day; later ones pay nothing
  int redeemMinRunSeconds = 15;     // a code is redeemed only after an accepted run this long
  std::string shareText;
  std::string referralNote;
  int referralCodeLength = 8;

  std::string tournamentName;
  std::string topScoreName;
  int64_t tournamentStart = 0;
  int64_t tournamentDuration = 604800;
  std::vector<int64_t> tournamentRewards;
  int winnersShown = 50;

  const CharacterTemplate* FindCharacter(std::string_view key) const;
  const CharacterTemplate* FindCharacter(std::string_view unitId, int unitType) const;
  const ProductDef* FindProduct(std::string_view productId, const StoreCategoryDef** category = nullptr) const;
  const UpgradeDef* FindUpgrade(int id) const;
};

/// Reads rules from JSON text. Returns nothing and sets `error` when the text is not valid rules.
std::optional<Rules> ParseRules(const std::string& text, std::string& error);

/// Reads a rules file; see ParseRules.
std::optional<Rules> LoadRules(const std::string& path, std::string& error);

/// Start of the period containing `now` and of the next one (UTC days; weeks start on Monday).
std::pair<int64_t, int64_t> PeriodBounds(Period period, int64_t now);

/// A name for the period containing `now` ("d19750", "w2821", "all").
std::string PeriodKey(Period period, int64_t now);

}  // namespace tls
