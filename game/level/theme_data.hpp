#pragma once
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/color.hpp"
#include "engine/core/component.hpp"
#include "engine/prefab/json_types.hpp"
#include "game/common/level_types.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// Which theme list a theme listener uses.
enum class ThemeDataType : int { BACKGROUND = 0, IN_OCEAN_PROPS = 1, IN_SURF_PROPS = 2, CLOUDS = 3, LAND = 4 };

/// Sprites by asset key, with where they float and how fast.
struct SpriteDataStruct {
  std::string name;
  std::vector<std::string> spriteItems;
  glm::vec2 minMaxYRange{0.f};
  glm::vec2 minMaxSpeedMultiper{1.f};
};

struct PrefabDataVarientStruct {
  std::string propsItems;  ///< prefab key of one prop
  int initCount = 0;
  glm::vec2 minMaxYRange{0.f};
  glm::vec2 minMaxSpeedMultiper{1.f};
};

struct PrefabsDataStruct {
  std::string name;
  std::vector<PrefabDataVarientStruct> propsItems;
};

struct ColorDataStruct {
  std::string name;
  tl::Color tintColor = tl::Color::White();
};

/// The part templates of one kind, ordered from easy to hard, and the Y band they are laid in.
struct SpawnableObjectStruct {
  std::vector<std::string> propsItems;  ///< prefab keys
  glm::vec2 minMaxYRange{0.f};
};

struct SpawnableStruct {
  SpawnObjectType spawnObjectType = SpawnObjectType::DEFAULT;
  SpawnableObjectStruct props;
};

/// One letter of a word: the image shown in the world and the strip, and the one of the result screen.
struct CollectableSpriteStruct {
  std::string displaySpriteKey;
  std::string collectableSpriteKey;
};

struct CollectableWordsStruct {
  std::string name;
  std::vector<CollectableSpriteStruct> CollectableWords;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SpriteDataStruct, name, spriteItems, minMaxYRange, minMaxSpeedMultiper)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PrefabDataVarientStruct, propsItems, initCount, minMaxYRange,
                                                minMaxSpeedMultiper)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PrefabsDataStruct, name, propsItems)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ColorDataStruct, name, tintColor)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SpawnableObjectStruct, propsItems, minMaxYRange)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SpawnableStruct, spawnObjectType, props)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CollectableSpriteStruct, displaySpriteKey, collectableSpriteKey)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(CollectableWordsStruct, name, CollectableWords)

/// One look of the run's world: background, ocean props, clouds, tints, the level parts the spawner
/// lays and the words of the word hunt. Content only: nothing writes a theme at run time.
class ThemeData : public tl::Component {
 public:
  SpriteDataStruct bgFullSprite;
  std::vector<PrefabsDataStruct> propsInOceanDatas;
  std::vector<SpriteDataStruct> cloudsDatas;
  std::vector<ColorDataStruct> colorDatas;
  std::vector<SpawnableStruct> spawnableObjects;
  std::vector<CollectableWordsStruct> collectableWords;
  float spawnableWeightage = 0.f;

  static void Describe(tl::FieldSet<ThemeData>& f);

  const SpriteDataStruct& GetBackgroundImage() const { return bgFullSprite; }
  const std::vector<PrefabsDataStruct>& GetPropsInOceanDatas() const { return propsInOceanDatas; }
  const std::vector<SpriteDataStruct>& GetCloudsDatas() const { return cloudsDatas; }
  const std::vector<ColorDataStruct>& GetColorDatas() const { return colorDatas; }
  const std::vector<SpawnableStruct>& GetSpawnableObject() const { return spawnableObjects; }
  const std::vector<CollectableWordsStruct>& GetCollectableWordsData() const { return collectableWords; }
  float GetCoreSpawnWeightage() const { return spawnableWeightage; }
};
