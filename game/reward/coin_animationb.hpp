#pragma once
#include <deque>

#include <glm/vec3.hpp>

#include "engine/core/ref.hpp"
#include "engine/tween/ease.hpp"
#include "engine/tween/sequence.hpp"
#include "game/screens/screen_base.hpp"

namespace tl {
class GameObject;
class Transform;
}  // namespace tl

/// The reward fly-in (`ScreenName::CoinAnimationScreen`): a handful of coins or energy cans fly from
/// one point of the screen to another when the wallet changes. A caller sends the message
/// [start (glm::vec3, world), target (glm::vec3, world), bool cans] and then shows the screen; it
/// closes itself 0.2 s after the last picture has arrived.
class CoinAnimationb : public Screen_Base {
 public:
  static constexpr float kGrowSeconds = 0.5f;    // s, a picture growing in and shrinking away
  static constexpr float kCloseDelay = 0.2f;     // s after the last arrival

  tl::Ref<tl::GameObject> animatedCoinPrefab, animatedCanPrefab;
  glm::vec3 target{0.f}, startingPos{0.f};
  bool energyCanAnim = false;
  int maxCoins = 20, maxCans = 10;
  std::deque<tl::Ref<tl::GameObject>> coinsQueue, canQueue;
  float minAnimDuration = 0.6f, maxAnimDuration = 1.2f;  // s of one flight
  tl::Ease easeType = tl::Ease::InOutQuad;
  float spread = 60.f;  // world units of horizontal scatter at the start
  tl::Ref<tl::Transform> energyCanParent;

  static void Describe(tl::FieldSet<CoinAnimationb>& f);

  /// Makes the pools, then registers the screen.
  void Awake() override;
  void Show() override;
  /// Ignored while coins are in flight.
  void DeviceBack() override;
  void OnReceiveMessage(const ScreenMessage& params) override;
  void OnDestroy() override;

 private:
  void Fly(tl::GameObject* picture, std::deque<tl::Ref<tl::GameObject>>& queue, int poolSize);
  tl::Sequence closeSq_;
};
