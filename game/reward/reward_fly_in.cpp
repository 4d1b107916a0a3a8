#include "game/reward/reward_fly_in.hpp"

#include "game/screens/screens_manager.hpp"

void PlayRewardFlyIn(const glm::vec3& from, const glm::vec3& to, bool cans) {
  ScreensManager* nav = ScreensManager::instance;
  if (!nav || !nav->CheckAndGetScreen(ScreenName::CoinAnimationScreen)) return;
  nav->SendMessageToScreen(ScreenName::CoinAnimationScreen, {std::any(from), std::any(to), std::any(cans)});
  nav->ShowScreen(ScreenName::CoinAnimationScreen);
}
