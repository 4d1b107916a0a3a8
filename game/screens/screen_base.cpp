/*
 * Gives screens their default life cycle around the navigator's registry. Awake registers under
 * _screenName, so the name must be set before it runs, and an override of Awake or OnDestroy has
 * to call the base to keep the registry right.
 */
#include "game/screens/screen_base.hpp"

#include "engine/prefab/component_registry.hpp"
#include "game/screens/click_sound.hpp"
#include "game/screens/screens_manager.hpp"

TL_REGISTER_COMPONENT(Screen_Base);

void Screen_Base::Awake() {
  if (ScreensManager::instance) ScreensManager::instance->RegisterScreen(_screenName, this);
  gameObject()->SetActive(false);
}

void Screen_Base::Show() { gameObject()->SetActive(true); }

void Screen_Base::ShowAgain(ScreenName) { Show(); }

void Screen_Base::Hide(std::function<void()> OnAnimComplete) {
  // The base hide is immediate: the object is already inactive when the callback runs, and the
  // callback runs before Hide returns.
  gameObject()->SetActive(false);
  if (OnAnimComplete) OnAnimComplete();
}

void Screen_Base::DeviceBack() {
  ClickSound::Play();
  if (ScreensManager::instance) ScreensManager::instance->ShowPreviousScreen();
}

void Screen_Base::OnDestroy() {
  if (ScreensManager::instance) ScreensManager::instance->UnregisterScreen(_screenName, this);
}
