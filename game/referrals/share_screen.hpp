#pragma once
#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/response_data.hpp"
#include "game/screens/screen_base_anim.hpp"

namespace tl {
class GameObject;
class InputField;
class RectTransform;
class Text;
}  // namespace tl
class CustomButton;

/// The referral screen (`ScreenName::ShareScreen`): the player's own code to share as a short link
/// or copy, a friend's code to redeem once, and the rewards the player's referrals earned to claim.
/// Sharing opens the share sheet: the text with the link, copy and mail.
class ShareScreen : public Screen_Base_Anim {
 public:
  static constexpr std::size_t kMinRedeemLength = 6;  // characters a code needs before it can be sent
  static constexpr float kRedeemDelay = 1.2f;         // s before the redeem request is sent
  static constexpr float kClaimDelay = 0.1f;          // s before the claim request is sent
  static constexpr int kRequestTimeOut = 10;          // s
  static constexpr const char* kShareSubject = "Share";

  tl::Ref<tl::RectTransform> sharePopupPanel;
  tl::Ref<tl::InputField> referralCodeIF;
  tl::Ref<CustomButton> claimBtn, redeemBtn;
  tl::Ref<tl::RectTransform> shareImage, shareTxt, copyBtn;
  tl::Ref<tl::Text> share_code, descriptionTxt, claimRewardTxt, players_referredTxt;
  tl::Ref<tl::GameObject> successfully_redemed;
  tl::Ref<tl::GameObject> claimRewardBg;
  tl::Ref<tl::RectTransform> copyTxt;
  std::string referralCode;
  bool codeAvailable = false;
  std::string shareText;
  /// The web site's address, passed with the short link as its description.
  std::string brandSite = "https://tidelark.example";

  // The share button, the back button and the share sheet.
  tl::Ref<CustomButton> shareBtn, backBtn;
  tl::Ref<tl::GameObject> shareSheet;
  tl::Ref<tl::Text> shareSheetTxt;
  tl::Ref<CustomButton> sheetCopyBtn, sheetMailBtn, sheetCloseBtn;

  static void Describe(tl::FieldSet<ShareScreen>& f);

  void Awake() override;
  void Show() override;
  void Hide(std::function<void()> OnAnimComplete) override;
  void DeviceBack() override;

  void ShareBtnOnClick();
  void CopyBtnOnClick();
  void ConfirmBtnOnClick();
  void OnClickClaimBtn();

  /// The share sheet over the screen with `text`; copy puts it on the clipboard, mail opens a new
  /// mail with it.
  void ShowShareSheet(const std::string& subject, const std::string& text);
  void CloseShareSheet();
  void OnClickSheetCopy();
  void OnClickSheetMail();
  /// The address the mail button opens: a mailto with the subject and body percent-encoded.
  static std::string MailtoUrl(const std::string& subject, const std::string& body);

  /// What the input keeps of a typed character: letters, in upper case; 0 refuses it.
  static char32_t ValidateCodeCharacter(char32_t typed);

 private:
  void FillValues();
  void UpdateRedeemButton();
  void ShowClaimButton(const std::string& claim);
  void ShowRewardFlyIn(tl::RectTransform* from);
  void OnRedeemReply(const ResponseData& response);
  void OnClaimReply(const ResponseData& response);
  /// Sends a request the screen waits for behind the loading overlay: RETRY runs `retry` again,
  /// CANCEL leaves the screen.
  void Send(NetworkManager& network, const std::string& endpoint, NetworkManager::FormFields fields, float delay,
            void (ShareScreen::*retry)(), void (ShareScreen::*onReply)(const ResponseData&));

  std::string sheetSubject_;
  std::string sheetText_;
  std::string claimRequestId_;  // kept over retries, so the server pays a claim once
  std::vector<tl::Subscription> subscriptions_;
};
