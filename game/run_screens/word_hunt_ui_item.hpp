#pragma once
#include <string>

#include "engine/core/color.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/component_registry.hpp"

namespace tl {
class UiImage;
}  // namespace tl

/// One letter of the HUD's word strip: dimmed until the run takes it, then lit.
class WordHuntUIItem : public tl::Component {
 public:
  tl::Ref<tl::UiImage> wordImg;
  tl::Color disableClr{1.f, 1.f, 1.f, 0.35f};  ///< a letter not yet taken

  static void Describe(tl::FieldSet<WordHuntUIItem>& f);

  /// Shows the letter image of `wordSpriteKey`, dimmed; `sOrderId` places it among its siblings
  /// (the strip draws in hierarchy order, so the order only matters against other letters).
  void SetWordHunt(const std::string& wordSpriteKey, int sOrderId);
  /// White when `visible` (taken), else the dimmed colour.
  void ToggleWordHuntVisiblity(bool visible);
  /// Takes the letter out of the strip.
  void OnClear();
};
