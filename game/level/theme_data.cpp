/*
 * Binds the theme's document fields to the members of the same names and registers the component,
 * so a theme's content comes from its document, not from code.
 */
#include "game/level/theme_data.hpp"

#include "engine/prefab/component_registry.hpp"

void ThemeData::Describe(tl::FieldSet<ThemeData>& f) {
  f.Field("bgFullSprite", &ThemeData::bgFullSprite)
      .Field("propsInOceanDatas", &ThemeData::propsInOceanDatas)
      .Field("cloudsDatas", &ThemeData::cloudsDatas)
      .Field("colorDatas", &ThemeData::colorDatas)
      .Field("spawnableObjects", &ThemeData::spawnableObjects)
      .Field("collectableWords", &ThemeData::collectableWords)
      .Field("spawnableWeightage", &ThemeData::spawnableWeightage);
}
TL_REGISTER_COMPONENT(ThemeData);
