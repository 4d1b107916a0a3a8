/*
 * Flies pooled coins or cans from one point to another and closes itself when they have landed.
 * Awake fills both pools; OnReceiveMessage must set the points and the kind before Show, which
 * empties the chosen queue into Fly. Each landing puts its picture back, and a full queue starts
 * the delayed close.
 */
#include "game/reward/coin_animationb.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/random.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/tween/transform_tweens.hpp"
#include "engine/tween/tweens.hpp"

TL_REGISTER_COMPONENT(CoinAnimationb);

namespace {

void MakePool(tl::GameObject* templ, tl::Transform* parent, int size, std::deque<tl::Ref<tl::GameObject>>& queue) {
  if (!templ) return;
  templ->SetActive(false);
  for (int i = 0; i < size; ++i) {
    tl::GameObject* copy = tl::Instantiate(templ, parent);
    if (!copy) continue;
    copy->SetActive(false);
    // Copies wait hidden in the queue; one that is in flight is missing from it, so the queue's
    // size tells how many are at rest.
    queue.emplace_back(copy);
  }
}

}  // namespace

void CoinAnimationb::Describe(tl::FieldSet<CoinAnimationb>& f) {
  DescribeScreen(f);
  f.Ref("animatedCoinPrefab", &CoinAnimationb::animatedCoinPrefab)
      .Ref("animatedCanPrefab", &CoinAnimationb::animatedCanPrefab)
      .Field("maxCoins", &CoinAnimationb::maxCoins)
      .Field("maxCans", &CoinAnimationb::maxCans)
      .Field("minAnimDuration", &CoinAnimationb::minAnimDuration)
      .Field("maxAnimDuration", &CoinAnimationb::maxAnimDuration)
      .Field("easeType", &CoinAnimationb::easeType)
      .Field("spread", &CoinAnimationb::spread)
      .Ref("energyCanParent", &CoinAnimationb::energyCanParent);
}

void CoinAnimationb::Awake() {
  MakePool(animatedCoinPrefab.Get(), transform(), maxCoins, coinsQueue);
  MakePool(animatedCanPrefab.Get(), energyCanParent ? energyCanParent.Get() : transform(), maxCans, canQueue);
  Screen_Base::Awake();
}

void CoinAnimationb::OnDestroy() {
  closeSq_.Kill();
  Screen_Base::OnDestroy();
}

void CoinAnimationb::OnReceiveMessage(const ScreenMessage& params) {
  if (params.size() < 3) return;
  // The pointer form of any_cast gives null for another type, so a wrong entry leaves the earlier
  // value standing instead of throwing.
  if (const auto* start = std::any_cast<glm::vec3>(&params[0])) startingPos = *start;
  if (const auto* end = std::any_cast<glm::vec3>(&params[1])) target = *end;
  if (const auto* cans = std::any_cast<bool>(&params[2])) energyCanAnim = *cans;
}

void CoinAnimationb::Show() {
  Screen_Base::Show();
  auto& queue = energyCanAnim ? canQueue : coinsQueue;
  const int poolSize = energyCanAnim ? maxCans : maxCoins;
  // The empty test matters when Show comes again during a flight: with 5 of 20 coins still out, 15
  // start.
  for (int i = 0; i < poolSize && !queue.empty(); ++i) {
    tl::Ref<tl::GameObject> picture = queue.front();
    queue.pop_front();
    Fly(picture.Get(), queue, poolSize);
  }
}

void CoinAnimationb::Fly(tl::GameObject* picture, std::deque<tl::Ref<tl::GameObject>>& queue, int poolSize) {
  if (!picture) return;
  tl::Transform* t = picture->transform();
  // A picture taken back from the queue may still be shrinking from the last flight.
  tl::DOKill(t);
  t->SetLocalScale(glm::vec3(0.f));
  picture->SetActive(true);
  tl::DOScale(t, 1.f, kGrowSeconds);
  t->SetPosition({startingPos.x + tl::Random::Range(-spread, spread), startingPos.y, startingPos.z});
  tl::Ref<tl::GameObject> self(picture);
  tl::Ref<CoinAnimationb> overlay(this);
  tl::DOMove(t, target, tl::Random::Range(minAnimDuration, maxAnimDuration))
      .SetEase(easeType)
      .OnComplete([self, overlay, &queue, poolSize] {
        // `queue` is a member of the overlay, so the reference is good only while the overlay
        // lives; this test must come before its use.
        if (!self || !overlay) return;
        tl::DOScale(self->transform(), 0.f, kGrowSeconds).OnComplete([self] {
          if (self) self->SetActive(false);
        });
        // A picture counts as back on landing, not after its 0.5 s shrink, so the close can come
        // 0.2 s after the last one.
        queue.push_back(self);
        if (static_cast<int>(queue.size()) < poolSize) return;
        overlay->closeSq_.Kill();
        overlay->closeSq_ = tl::Tweens::NewSequence();
        overlay->closeSq_.AppendInterval(kCloseDelay).AppendCallback([overlay] {
          // A flight that ends after the overlay was closed must not close whatever is shown now.
          if (overlay && overlay->isActive) overlay->DeviceBack();
        });
      });
}

void CoinAnimationb::DeviceBack() {
  // With 20 coins, 19 at rest still block the back key.
  if (static_cast<int>(coinsQueue.size()) < maxCoins) return;
  Screen_Base::DeviceBack();
}
