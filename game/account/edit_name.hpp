#pragma once
#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/screens/screen_base_anim.hpp"

namespace tl {
class InputField;
class RectTransform;
class Text;
}  // namespace tl
class CustomButton;
struct ResponseData;

/// The nickname editor (`ScreenName::NameEditScreen`), opened from the main menu. The server says
/// whether a change is allowed now (`cs_btn`) and, when not, when it will be (`rem_time`); the field
/// and the confirm button are usable only while it is.
class EditName : public Screen_Base_Anim {
 public:
  static constexpr float kPanelSlideSeconds = 0.5f;  // s, out-back ease
  static constexpr float kPanelShownY = 0.f;
  static constexpr float kPanelHiddenY = 200.f;
  static constexpr std::size_t kMinNameLength = 3;  // characters of the trimmed name
  static constexpr float kRequestDelay = 0.1f;      // s, the REST client's delay argument
  static constexpr int kRequestTimeOut = 10;        // s

  tl::Ref<tl::InputField> nameEditField;
  tl::Ref<CustomButton> confirmBtn;
  /// Leaves the screen as the back key does.
  tl::Ref<CustomButton> closeBtn;
  tl::Ref<tl::RectTransform> mainPanel;
  tl::Ref<tl::Text> remainingTimetxt;

  static void Describe(tl::FieldSet<EditName>& f);

  void Awake() override;
  void Show() override;
  void DeviceBack() override;

  void OnClickNameEditConfirmBtn();

 private:
  void OnNameChanged(const std::string& text);
  void OnReply(const ResponseData& response, const std::string& nickname);
  void SlidePanel(float y);

  tl::Subscription nameSub_;
  std::vector<tl::Subscription> clickSubs_;
};
