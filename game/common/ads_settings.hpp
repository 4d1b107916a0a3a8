/*
 * Plain records converted to and from JSON. Reading starts from the initial values here, so an
 * empty object gives ads off and every number 0.
 */
#pragma once
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

/// The remote configuration's "ADS_SETTINGS".
struct AdsSettings {
  bool enable_ads = false;
  int ads_duration = 0;  // s between two interstitials
  int max_ads = 0;
  int max_rewarded_ads = 0;
  int mediation = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AdsSettings, enable_ads, ads_duration, max_ads, max_rewarded_ads,
                                                mediation)

struct DynamicAds {
  int catergoryID = 0;
  int materialID = 0;
};
// The member name is the JSON key, so respelling catergoryID would stop documents with the present
// key from filling it.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(DynamicAds, catergoryID, materialID)

struct AdsData {
  int adsVersion = 0;
  std::map<std::string, std::vector<DynamicAds>> ads;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AdsData, adsVersion, ads)
