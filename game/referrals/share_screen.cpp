/*
 * Fills the referral screen from the account's referral details and runs its share, redeem and
 * claim actions. Awake wires the buttons and the input; Show then refreshes the texts through
 * FillValues before it looks for a code brought by a deep link. Redeem and claim both go through
 * Send, which puts up the loading overlay, sets the retry and cancel actions and passes the answer
 * to a reply handler that has to take the overlay down again. A successful reply also updates the
 * wallet and GameManager's referal_details, from which the next Show fills the screen.
 */
#include "game/referrals/share_screen.hpp"

#include <any>
#include <cctype>
#include <random>
#include <utility>

#include <glm/vec3.hpp>

#include "engine/core/game_object.hpp"
#include "engine/net/form_encoding.hpp"
#include "engine/platform/app_host.hpp"
#include "engine/platform/clipboard.hpp"
#include "engine/platform/log.hpp"
#include "engine/tween/ease.hpp"
#include "engine/tween/sequence.hpp"
#include "engine/tween/transform_tweens.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/frame/missing_hook.hpp"
#include "game/net/network_manager.hpp"
#include "game/net/reply_numbers.hpp"
#include "game/net/response_data.hpp"
#include "game/reward/reward_fly_in.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"
#include "game/services/cloud_services_init.hpp"

TL_REGISTER_COMPONENT(ShareScreen);

namespace {

constexpr const char* kEvent = "refer_earn";
constexpr std::size_t kRequestIdBytes = 16;

void LogEvent(const std::string& param, const std::string& value) {
  if (GameManager* hub = GameManager::instance) hub->LogAnalyticsEvent(kEvent, param, value);
}

// Moves both ends inward past white space, so " AB " gives begin 1, end 3 and "AB", and a text of
// spaces alone gives an empty one. The casts to unsigned char are needed because isspace is
// undefined for negative values, which bytes above 127 can be.
std::string Trim(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A reply that is no object, a missing key and a value of another type all give an empty text. The
// type test matters: asking the JSON library for a string from a number would throw.
std::string TextOf(const nlohmann::json& reply, const char* key) {
  if (!reply.is_object()) return {};
  const auto it = reply.find(key);
  return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void SetText(const tl::Ref<tl::Text>& text, const std::string& value) {
  if (tl::Text* t = text.Get()) t->text = value;
}

void SetActive(tl::GameObject* object, bool active) {
  if (object) object->SetActive(active);
}

/// Grows `rect` to `scale` and back, each way in `seconds`.
void Pulse(tl::RectTransform* rect, float scale, float seconds) {
  if (!rect) return;
  // A pulse cut off halfway would leave the rect at some size between 1 and `scale`, so the old
  // tween goes and the size starts again from 1.
  tl::Tweens::Kill(rect);
  rect->SetLocalScale(glm::vec3(1.f));
  tl::Tweens::NewSequence()
      .Append(tl::DOScale(rect, scale, seconds))
      .Append(tl::DOScale(rect, 1.f, seconds));
}

/// A claim's id must differ from every earlier one of the account, whatever the game's seed.
std::string NewRequestId() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device source;
  std::string id;
  // Two hex digits stand for one byte, so the 16 bytes make 32 characters.
  for (std::size_t i = 0; i < kRequestIdBytes * 2; ++i) id.push_back(kHex[source() % 16]);
  return id;
}

}  // namespace

void ShareScreen::Describe(tl::FieldSet<ShareScreen>& f) {
  DescribeScreen(f);
  // The address of an inherited member has the base class in its type; the cast turns it into a
  // member pointer of ShareScreen, the class this field set describes.
  f.Field("show3DObjects", static_cast<bool ShareScreen::*>(&Screen_Base_Anim::show3DObjects))
      .Ref("sharePopupPanel", &ShareScreen::sharePopupPanel)
      .Ref("referralCodeIF", &ShareScreen::referralCodeIF)
      .Ref("claimBtn", &ShareScreen::claimBtn)
      .Ref("redeemBtn", &ShareScreen::redeemBtn)
      .Ref("shareImage", &ShareScreen::shareImage)
      .Ref("shareTxt", &ShareScreen::shareTxt)
      .Ref("copyBtn", &ShareScreen::copyBtn)
      .Ref("share_code", &ShareScreen::share_code)
      .Ref("descriptionTxt", &ShareScreen::descriptionTxt)
      .Ref("claimRewardTxt", &ShareScreen::claimRewardTxt)
      .Ref("players_referredTxt", &ShareScreen::players_referredTxt)
      .Ref("successfully_redemed", &ShareScreen::successfully_redemed)
      .Ref("claimRewardBg", &ShareScreen::claimRewardBg)
      .Ref("copyTxt", &ShareScreen::copyTxt)
      .Field("brandSite", &ShareScreen::brandSite)
      .Ref("shareBtn", &ShareScreen::shareBtn)
      .Ref("backBtn", &ShareScreen::backBtn)
      .Ref("shareSheet", &ShareScreen::shareSheet)
      .Ref("shareSheetTxt", &ShareScreen::shareSheetTxt)
      .Ref("sheetCopyBtn", &ShareScreen::sheetCopyBtn)
      .Ref("sheetMailBtn", &ShareScreen::sheetMailBtn)
      .Ref("sheetCloseBtn", &ShareScreen::sheetCloseBtn);
}

char32_t ShareScreen::ValidateCodeCharacter(char32_t typed) {
  if (typed >= U'a' && typed <= U'z') return typed - U'a' + U'A';
  if (typed >= U'A' && typed <= U'Z') return typed;
  return 0;
}

void ShareScreen::Awake() {
  Screen_Base::Awake();
  tl::Ref<ShareScreen> self(this);
  // Wires one button to one member function and skips buttons the scene leaves empty. The handler
  // holds a Ref and tests it before the call, so a click that comes after the screen is gone does
  // nothing. Calling through the member pointer still dispatches virtually, which DeviceBack
  // relies on.
  const auto listen = [&](const tl::Ref<CustomButton>& button, void (ShareScreen::*handler)()) {
    if (CustomButton* b = button.Get()) {
      subscriptions_.push_back(b->onClick.Subscribe([self, handler] {
        if (self) (self.Get()->*handler)();
      }));
    }
  };
  listen(shareBtn, &ShareScreen::ShareBtnOnClick);
  listen(redeemBtn, &ShareScreen::ConfirmBtnOnClick);
  listen(claimBtn, &ShareScreen::OnClickClaimBtn);
  listen(backBtn, &ShareScreen::DeviceBack);
  listen(sheetCopyBtn, &ShareScreen::OnClickSheetCopy);
  listen(sheetMailBtn, &ShareScreen::OnClickSheetMail);
  listen(sheetCloseBtn, &ShareScreen::CloseShareSheet);
  if (tl::RectTransform* copy = copyBtn.Get()) {
    // copyBtn is kept as a RectTransform because Show pulses it, so its button has to be looked up
    // on the same object.
    if (auto* button = copy->gameObject()->GetComponent<CustomButton>()) {
      subscriptions_.push_back(button->onClick.Subscribe([self] {
        if (self) self->CopyBtnOnClick();
      }));
    }
  }
  if (tl::InputField* input = referralCodeIF.Get()) {
    input->onValidateInput = [](const std::string&, int, char32_t typed) { return ValidateCodeCharacter(typed); };
    subscriptions_.push_back(input->onValueChanged.Subscribe([self](const std::string&) {
      if (self) self->UpdateRedeemButton();
    }));
  }
}

void ShareScreen::Show() {
  Screen_Base_Anim::Show();
  if (tl::RectTransform* panel = sharePopupPanel.Get()) {
    tl::Tweens::Kill(panel);
    // Only y is animated; x stays as it was. DeviceBack slides the panel to y 200, and this brings
    // it back to 0.
    const glm::vec2 at = panel->anchoredPosition();
    tl::Tweens::To([panel] { return panel->anchoredPosition(); }, [panel](const glm::vec2& p) { panel->SetAnchoredPosition(p); },
                   glm::vec2(at.x, 0.f), 0.5f)
        .SetEase(tl::Ease::OutBack);
  }
  Pulse(shareImage.Get(), 1.3f, 0.5f);
  Pulse(shareTxt.Get(), 1.08f, 0.5f);
  Pulse(copyBtn.Get(), 1.1f, 0.5f);
  // This has to come before the deep link is handled: FillValues switches the redeem button off,
  // and UpdateRedeemButton below may switch it on again for the code just filled in.
  FillValues();
  std::string code;
  GameManager* hub = GameManager::instance;
  if (hub && hub->CheckAndGetDeeplinkCode(ScreenName::ShareScreen, code)) {
    codeAvailable = true;
    if (tl::InputField* input = referralCodeIF.Get()) input->SetText(code);
    UpdateRedeemButton();
  } else if (CustomButton* redeem = redeemBtn.Get()) {
    redeem->SetInteractable(false);
  }
  CloseShareSheet();
  if (ScreensManager* nav = ScreensManager::instance) nav->HideLoading();
}

void ShareScreen::FillValues() {
  // Without a GameManager the screen is filled from default details instead of keeping the last
  // texts. The code and the share text are also kept in members, because the copy and share
  // buttons need them later.
  const ReferralDetails details = GameManager::instance ? GameManager::instance->referal_details : ReferralDetails{};
  referralCode = details.r_code;
  shareText = details.share_txt;
  SetText(share_code, details.r_code);
  SetText(descriptionTxt, details.note);
  SetText(claimRewardTxt, std::to_string(details.r_bonus));
  SetText(players_referredTxt, "Players Referred : " + std::to_string(details.r_count));
  if (CustomButton* redeem = redeemBtn.Get()) redeem->SetInteractable(false);
  ShowClaimButton(details.claim_btn);
  // Only an exact "Y" counts as redeemed. The input and the redeem button then give way to the
  // success mark; in any other case the mark is hidden and both come back.
  const bool redeemed = details.is_redeemed == "Y";
  if (tl::InputField* input = referralCodeIF.Get()) input->gameObject()->SetActive(!redeemed);
  SetActive(successfully_redemed.Get(), redeemed);
  if (CustomButton* redeem = redeemBtn.Get()) redeem->gameObject()->SetActive(!redeemed);
}

void ShareScreen::ShowClaimButton(const std::string& claim) {
  const bool claimable = claim != "N";
  if (CustomButton* button = claimBtn.Get()) button->SetInteractable(claimable);
  SetActive(claimRewardBg.Get(), claimable);
}

void ShareScreen::UpdateRedeemButton() {
  const tl::InputField* input = referralCodeIF.Get();
  CustomButton* redeem = redeemBtn.Get();
  // Spaces at the ends don't count towards the length: "ABCDE " has five characters left and keeps
  // the button off, "ABCDEF" has six and turns it on.
  if (input && redeem) redeem->SetInteractable(Trim(input->text()).size() >= kMinRedeemLength);
}

void ShareScreen::ShareBtnOnClick() {
  ScreensManager* nav = ScreensManager::instance;
  if (nav) nav->ShowLoading(true, "");
  CloudServicesInit* services = CloudServicesInit::instance;
  if (!services) {
    WarnMissingHook("CloudServicesInit::instance");
    if (nav) nav->HideLoading();
    return;
  }
  tl::Ref<ShareScreen> self(this);
  services->CreateDynamicLink("refer", referralCode, brandSite, [self](bool success, const std::string& text) {
    // The overlay was raised before the request, so it comes down before `self` is tested;
    // otherwise it would stay up over whatever is shown if this screen has gone in the meantime.
    if (ScreensManager* n = ScreensManager::instance) n->HideLoading();
    if (!self) return;
    if (success) {
      self->ShowShareSheet(kShareSubject, self->shareText + " " + text);
      LogEvent("share", "clicked");
    } else if (PopupManager* popup = PopupManager::instance) {
      // On failure `text` carries the message to show instead of the link.
      popup->ShowPopup(text, "INFO", "OK", "", false, nullptr, nullptr, nullptr, true);
    }
  });
}

void ShareScreen::ShowShareSheet(const std::string& subject, const std::string& text) {
  sheetSubject_ = subject;
  sheetText_ = text;
  SetText(shareSheetTxt, text);
  if (tl::GameObject* sheet = shareSheet.Get()) {
    sheet->SetActive(true);
    // Later siblings are drawn over earlier ones, so the sheet covers the rest of the screen.
    sheet->transform()->SetAsLastSibling();
  }
}

void ShareScreen::CloseShareSheet() { SetActive(shareSheet.Get(), false); }

void ShareScreen::OnClickSheetCopy() {
  tl::Clipboard::Current().SetText(sheetText_);
  CloseShareSheet();
}

void ShareScreen::OnClickSheetMail() {
  if (!tl::AppHost::Current().OpenUrl(MailtoUrl(sheetSubject_, sheetText_))) {
    tl::Log::Warn("No mail program could be opened for the share text");
  }
  CloseShareSheet();
}

std::string ShareScreen::MailtoUrl(const std::string& subject, const std::string& body) {
  // Form escaping turns a space into "+", which a mail address reads as a plus: use %20.
  const auto escape = [](const std::string& text) {
    std::string out;
    for (const char c : tl::FormEscape(text)) {
      if (c == '+') {
        out += "%20";
      } else {
        out.push_back(c);
      }
    }
    return out;
  };
  // Both parts are escaped one by one, so that an "&" inside a text cannot start a new field. A
  // subject "Share" with the body "Join me" gives "mailto:?subject=Share&body=Join%20me".
  return "mailto:?subject=" + escape(subject) + "&body=" + escape(body);
}

void ShareScreen::CopyBtnOnClick() {
  tl::Clipboard::Current().SetText(referralCode);
  if (tl::RectTransform* label = copyTxt.Get()) {
    // A second press while the label is still showing starts it over. One run takes 2.3 s: 0.4 s
    // to grow, 1.5 s to be read and 0.4 s to shrink to nothing.
    tl::Tweens::Kill(label);
    tl::Tweens::NewSequence()
        .Append(tl::DOScale(label, 1.f, 0.4f))
        .AppendInterval(1.5f)
        .Append(tl::DOScale(label, 0.f, 0.4f));
  }
  LogEvent("copy", "clicked");
}

void ShareScreen::ConfirmBtnOnClick() {
  LogEvent("redeem", "clicked");
  NetworkManager* network = NetworkManager::instance;
  const tl::InputField* input = referralCodeIF.Get();
  if (!network || !input) {
    WarnMissingHook("NetworkManager::instance");
    return;
  }
  // This method is also the retry action, so a retry reads the input afresh and logs the click
  // again. The code goes out in upper case, even if it came from a deep link and not from typing.
  Send(*network, "redeem_referralcode", {{"r_code", Upper(input->text())}}, kRedeemDelay, &ShareScreen::ConfirmBtnOnClick,
       &ShareScreen::OnRedeemReply);
}

void ShareScreen::Send(NetworkManager& network, const std::string& endpoint, NetworkManager::FormFields fields,
                       float delay, void (ShareScreen::*retry)(), void (ShareScreen::*onReply)(const ResponseData&)) {
  if (ScreensManager* nav = ScreensManager::instance) nav->ShowLoading(true, "");
  tl::Ref<ShareScreen> self(this);
  // The retry and cancel actions are set before the request goes out, so they are in place when it
  // times out or fails. All the callbacks test `self`, as the answer can arrive after the screen
  // has gone.
  network.RegisterTimeOutErrorCallbacks(
      [self, retry] {
        if (self) (self.Get()->*retry)();
      },
      [self] {
        if (ScreensManager* n = ScreensManager::instance) n->HideLoading();
        if (self) self->DeviceBack();
      });
  network.GetApiData(
      endpoint, std::move(fields),
      [self, onReply](const ResponseData& response) {
        if (self) (self.Get()->*onReply)(response);
      },
      false, delay, false, kRequestTimeOut, false);
}

void ShareScreen::OnRedeemReply(const ResponseData& response) {
  const nlohmann::json& reply = response.jObject;
  if (ReplyInt(reply, "response_code", 0) == 1) {
    if (tl::InputField* input = referralCodeIF.Get()) input->gameObject()->SetActive(false);
    SetActive(successfully_redemed.Get(), true);
    if (GameDataManager* data = GameDataManager::instance) {
      // The present balance is passed as the fallback, so a reply without a coin balance leaves
      // the wallet as it is.
      data->UpdatePlayerCoins(ReplyInt(reply, "coin_balance", data->player_data().coin_balance));
    }
    if (GameManager* hub = GameManager::instance) hub->referal_details.is_redeemed = TextOf(reply, "is_redeemed");
    CustomButton* redeem = redeemBtn.Get();
    // The fly-in takes its start from the redeem button's position, so it is launched before the
    // button is hidden.
    ShowRewardFlyIn(redeem ? dynamic_cast<tl::RectTransform*>(redeem->transform()) : nullptr);
    if (redeem) redeem->gameObject()->SetActive(false);
    codeAvailable = false;
    LogEvent("redeem", "success");
  } else if (PopupManager* popup = PopupManager::instance) {
    popup->ShowToast(TextOf(reply, "msg"), "ALERT ", "", "GOT IT", false, nullptr, nullptr, true);
  }
  if (ScreensManager* nav = ScreensManager::instance) nav->HideLoading();
}

void ShareScreen::OnClickClaimBtn() {
  NetworkManager* network = NetworkManager::instance;
  GameManager* hub = GameManager::instance;
  if (!network || !hub) {
    WarnMissingHook("NetworkManager::instance");
    return;
  }
  LogEvent("claim", "refer_earn_clicked");
  // A retry finds the id already set and sends the same one again. It is made only for the first
  // try of a claim and lives until OnClaimReply sees that claim succeed.
  if (claimRequestId_.empty()) claimRequestId_ = NewRequestId();
  Send(*network, "claim_reward",
       {{"trans_id", hub->referal_details.trans_id}, {"claim_s", "1"}, {"req_id", claimRequestId_}}, kClaimDelay,
       &ShareScreen::OnClickClaimBtn, &ShareScreen::OnClaimReply);
}

void ShareScreen::OnClaimReply(const ResponseData& response) {
  const nlohmann::json& reply = response.jObject;
  ScreensManager* nav = ScreensManager::instance;
  // A missing response code reads as 0 and so as a refusal. This path leaves claimRequestId_
  // alone: the next press repeats the same claim instead of starting a new one.
  if (ReplyInt(reply, "response_code", 0) != 1) {
    if (nav) nav->HideLoading();
    if (PopupManager* popup = PopupManager::instance) {
      popup->ShowToast(TextOf(reply, "msg"), "INFO", "GOT IT", "GOT IT", false, nullptr, nullptr, true);
    }
    return;
  }
  claimRequestId_.clear();  // this claim is paid; a later one is a new request
  const std::string claim = TextOf(reply, "claim_btn");
  if (GameManager* hub = GameManager::instance) hub->referal_details.claim_btn = claim;
  if (GameDataManager* data = GameDataManager::instance) {
    data->UpdatePlayerCoins(ReplyInt(reply, "coin_balance", data->player_data().coin_balance));
  }
  CustomButton* claimButton = claimBtn.Get();
  ShowRewardFlyIn(claimButton ? dynamic_cast<tl::RectTransform*>(claimButton->transform()) : nullptr);
  LogEvent("claim", "success");
  // The button follows the state the server has just sent, so it goes off at once when that is
  // "N", without waiting for the next Show.
  ShowClaimButton(claim);
  if (nav) nav->HideLoading();
}

void ShareScreen::ShowRewardFlyIn(tl::RectTransform* from) {
  GameManager* hub = GameManager::instance;
  // With no start rect or no coin target, that end of the flight falls back to the world origin.
  const glm::vec3 start = from ? from->position() : glm::vec3(0.f);
  const glm::vec3 target = hub && hub->coinTrans ? hub->coinTrans->position() : glm::vec3(0.f);
  PlayRewardFlyIn(start, target, false);
}

void ShareScreen::DeviceBack() {
  // Back peels off one layer per press: first an open popup, then the share sheet, and only then
  // the screen itself. The input is emptied on that last step, so a half-typed code isn't there at
  // the next visit.
  if (PopupManager* popup = PopupManager::instance; popup && popup->isActive()) {
    popup->OnClick_Close();
    return;
  }
  if (shareSheet && shareSheet->activeSelf()) {
    CloseShareSheet();
    return;
  }
  Screen_Base::DeviceBack();
  if (tl::RectTransform* panel = sharePopupPanel.Get()) {
    const glm::vec2 at = panel->anchoredPosition();
    tl::Tweens::To([panel] { return panel->anchoredPosition(); }, [panel](const glm::vec2& p) { panel->SetAnchoredPosition(p); },
                   glm::vec2(at.x, 200.f), 0.3f);
  }
  if (tl::InputField* input = referralCodeIF.Get()) input->SetText("");
  if (tl::RectTransform* label = copyTxt.Get()) tl::DOScale(label, 0.f, 0.4f);
}

void ShareScreen::Hide(std::function<void()> OnAnimComplete) { Screen_Base_Anim::Hide(std::move(OnAnimComplete)); }
