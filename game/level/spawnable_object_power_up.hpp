#pragma once
#include <string>
#include <vector>

#include "game/level/spawnable_object.hpp"

/// The fly-board course: coins on one lane over the distance the fly board lasts. While the surfer
/// flies over it the world holds every other part; past its end it ends the power-up once.
class SpawnableObjectPowerUp : public SpawnableObject {
 public:
  static constexpr float kCoinSpacing = 1.5f;    // world units between coins
  static constexpr float kHoldAfter = 2.f;       // world units from the spawn start
  static constexpr float kEndPast = 3.f;         // world units the pivot must be past the end
  static constexpr int kLanes = 3;

  std::string coinAsset;  ///< prefab key
  tl::Ref<tl::Transform> coinsParentTrans;
  float distanceToCover = 0.f;
  float offsetOnStart = 5.f;

  static void Describe(tl::FieldSet<SpawnableObjectPowerUp>& f);
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnUpdate(float playerSpeed) override;
  void Finish() override;
  const std::vector<tl::Ref<tl::GameObject>>& coins() const { return allCoinsList_; }

 private:
  tl::Routine LayCoins();
  std::vector<tl::Ref<tl::GameObject>> allCoinsList_;
  tl::Subscription updateSub_;
  bool ended_ = false;
};
