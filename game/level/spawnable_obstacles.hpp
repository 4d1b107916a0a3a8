#pragma once
#include <deque>
#include <string>
#include <vector>

#include "game/level/spawnable_object.hpp"

/// A level part filled with obstacles at random slots, one template drawn per slot.
class SpawnableObstacles : public SpawnableObject {
 public:
  std::vector<tl::Ref<tl::Transform>> obstaclesTransArray;
  std::vector<std::string> obstaclesAsset;  ///< prefab keys
  int _noOfItmes = 0;

  static void Describe(tl::FieldSet<SpawnableObstacles>& f);
  void Start() override;
  void Finish() override;
  /// `numberOfElement` distinct integers of from..to−1, drawn uniformly (clamped to what the range holds).
  static std::vector<int> GetRandomNumber(int from, int to, int numberOfElement);

 protected:
  template <class T>
  static void DescribeObstacles(tl::FieldSet<T>& f) {
    DescribePart(f);
    f.template Refs<tl::Transform>("obstaclesTransArray", &SpawnableObstacles::obstaclesTransArray)
        .template Asset<std::vector<std::string>>("obstaclesAsset", &SpawnableObstacles::obstaclesAsset)
        .template Field<int>("_noOfItmes", &SpawnableObstacles::_noOfItmes);
  }
  virtual tl::Routine spawnRandomObjects();
  tl::Routine FillSlots();
  std::deque<tl::Ref<tl::GameObject>> _assetObj;
};
