#pragma once
#include "game/screens/screen_base.hpp"

/// A screen that fades in behind the cross-fade and, unless `show3DObjects`, hides the 3D content
/// (the lobby set or the run character) while it is open.
class Screen_Base_Anim : public Screen_Base {
 public:
  bool show3DObjects = false;

  static void Describe(tl::FieldSet<Screen_Base_Anim>& f);

  void Show() override;
  void Hide(std::function<void()> OnAnimComplete) override;
};
