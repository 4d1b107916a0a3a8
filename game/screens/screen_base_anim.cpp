/*
 * Ties a screen's opening and closing to the cross-fade and to an event that switches the 3D
 * content off on Show and on again in Hide.
 */
#include "game/screens/screen_base_anim.hpp"

#include "engine/prefab/component_registry.hpp"
#include "game/frame/game_manager.hpp"
#include "game/screens/cross_fade_loading.hpp"
#include "game/screens/screens_manager.hpp"

TL_REGISTER_COMPONENT(Screen_Base_Anim);

namespace {
constexpr float kFadeInSeconds = 1.f;  // s of real time
}

void Screen_Base_Anim::Describe(tl::FieldSet<Screen_Base_Anim>& f) {
  DescribeScreen(f);
  f.Field("show3DObjects", &Screen_Base_Anim::show3DObjects);
}

void Screen_Base_Anim::Show() {
  Screen_Base::Show();
  if (ScreensManager* navigator = ScreensManager::instance) {
    if (CrossFadeLoading* fade = navigator->crossFadeLoader.Get()) fade->FadeOutNClose(kFadeInSeconds);
  }
  if (!show3DObjects) GameManager::Toggel3DObjectsEvent.Raise(false);
}

void Screen_Base_Anim::Hide(std::function<void()> OnAnimComplete) {
  // Raised before the base Hide starts, so the 3D content is already back when OnAnimComplete
  // runs.
  if (!show3DObjects) GameManager::Toggel3DObjectsEvent.Raise(true);
  Screen_Base::Hide(std::move(OnAnimComplete));
}
