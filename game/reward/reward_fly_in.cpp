/*
 * Sends the points and the kind before showing the overlay, because its Show launches the pictures
 * at once from the values it holds at that moment.
 */
#include "game/reward/reward_fly_in.hpp"

#include "game/frame/missing_hook.hpp"
#include "game/screens/screens_manager.hpp"

void PlayRewardFlyIn(const glm::vec3& from, const glm::vec3& to, bool cans) {
  ScreensManager* nav = ScreensManager::instance;
  if (!nav || !nav->CheckAndGetScreen(ScreenName::CoinAnimationScreen)) {
    WarnMissingHook("the reward fly-in (CoinAnimationScreen)");
    return;
  }
  nav->SendMessageToScreen(ScreenName::CoinAnimationScreen, {std::any(from), std::any(to), std::any(cans)});
  nav->ShowScreen(ScreenName::CoinAnimationScreen);
}
