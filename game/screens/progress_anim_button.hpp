#pragma once
#include <string>

#include "game/screens/custom_button.hpp"

namespace tl {
class UiImage;
}

/// A custom button that shows a progress fill (and optionally another label) while a request runs,
/// ignoring input meanwhile.
class ProgressAnimButton : public CustomButton {
 public:
  std::string oldDisplayTxt;
  bool isAnimStarted = false;

  static void Describe(tl::FieldSet<ProgressAnimButton>& f) { DescribeCustomButton(f); }

  /// Starts (`toShow`) or ends the progress look; a non-empty `content` replaces the label meanwhile.
  void ToggleFillAnim(bool toShow, const std::string& content = "");
  /// The image's fill amount, 0..1.
  void ShowFilledProgress(float amount);
  tl::UiImage* GetFilledImage() const { return image.Get(); }

  void SetInteractable(bool flag) override;
  void OnButtonClick() override;
  void OnPointerDown(tl::PointerEventData& data) override;
  void OnPointerUp(tl::PointerEventData& data) override;
  void OnPointerEnter(tl::PointerEventData& data) override;
  void OnPointerExit(tl::PointerEventData& data) override;
};
