#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "game/common/pickup_types.hpp"

/// One row of the power-up table: the pickup's template and its weight in the draw.
struct PowerUpObjectStruct {
  PowerUpType powerUpType = PowerUpType::NONE;
  std::string powerUpItem;  ///< prefab key
  int weight = 0;
};

/// One row of the collectable table.
struct CollectableObjectStruct {
  CollectableType collectableType = CollectableType::NONE;
  std::string collectableItem;  ///< prefab key
  int weight = 0;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PowerUpObjectStruct, powerUpType, powerUpItem, weight)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CollectableObjectStruct, collectableType, collectableItem, weight)
