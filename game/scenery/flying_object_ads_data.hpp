#pragma once
#include <string>

/// What the flying advertisement props (the blimp and a hot-air balloon) would show, by version.
struct FlyingObjectAds_Data {
  int flying_obj_adsVersion = 0;
  std::string blimp;
  std::string airBallon;
};
