/*
 * Lets the player change the nickname through one `update_nickname` request. Show fills the field
 * from the player record and opens or locks the input by `cs_btn`; each edit then sets the confirm
 * button by the length of the trimmed name. Confirming sends the text, and OnReply either shows
 * the refusal or updates the record and leaves the screen. The callbacks hold a Ref to the screen
 * and test it before use, since a reply can come after the screen has gone.
 */
#include "game/account/edit_name.hpp"

#include "engine/platform/log.hpp"
#include "engine/tween/transform_tweens.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_tweens.hpp"
#include "game/account/account_ui.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/net/network_manager.hpp"

TL_REGISTER_COMPONENT(EditName);

using namespace account_ui;

void EditName::Describe(tl::FieldSet<EditName>& f) {
  DescribeScreen(f);
  // The cast turns a pointer to a base-class member into one of EditName, the type this FieldSet
  // is made for.
  f.Field("show3DObjects", static_cast<bool EditName::*>(&Screen_Base_Anim::show3DObjects))
      .Ref("nameEditField", &EditName::nameEditField)
      .Ref("confirmBtn", &EditName::confirmBtn)
      .Ref("closeBtn", &EditName::closeBtn)
      .Ref("mainPanel", &EditName::mainPanel)
      .Ref("remainingTimetxt", &EditName::remainingTimetxt);
}

void EditName::Awake() {
  if (tl::InputField* field = nameEditField.Get()) {
    // The subscriptions are kept in members because their handlers capture `this` and must not
    // outlive the screen.
    nameSub_ = field->onValueChanged.Subscribe([this](const std::string& text) { OnNameChanged(text); });
  }
  if (CustomButton* b = confirmBtn.Get()) clickSubs_.push_back(b->onClick.Subscribe([this] { OnClickNameEditConfirmBtn(); }));
  if (CustomButton* b = closeBtn.Get()) clickSubs_.push_back(b->onClick.Subscribe([this] { DeviceBack(); }));
  Screen_Base_Anim::Awake();
}

void EditName::Show() {
  Screen_Base_Anim::Show();
  SlidePanel(kPanelShownY);
  const GameDataManager* data = GameDataManager::instance;
  // With no data manager a default record stands in, so the lines below need no null checks.
  const Player_Details empty;
  const Player_Details& player = data ? data->player_data() : empty;
  // Set without notifying, as this is not an edit: on opening, `cs_btn` decides the confirm
  // button, not the length of the name.
  if (tl::InputField* field = nameEditField.Get()) field->SetTextWithoutNotify(player.nickname);
  const bool canChange = player.cs_btn == "Y";
  SetInteractable(confirmBtn, canChange);
  if (tl::InputField* field = nameEditField.Get()) field->SetInteractable(canChange);
  // The wait text is shown just when the change is locked, so the player sees either usable input
  // or the time left.
  SetActive(remainingTimetxt, !canChange);
  SetText(remainingTimetxt, player.rem_time);
}

void EditName::OnNameChanged(const std::string& text) {
  // Counts code points after trimming, so spaces at the ends do not help: " Al " counts 2 and
  // disables the button, "Ali" counts 3 and enables it.
  SetInteractable(confirmBtn, CharCount(Trim(text)) >= kMinNameLength);
}

void EditName::OnClickNameEditConfirmBtn() {
  NetworkManager* network = NetworkManager::instance;
  if (!network) {
    tl::Log::Error("EditName: no REST client for the nickname");
    return;
  }
  // Sent as typed: the server trims and checks it, so the two cannot disagree on what is stored.
  const std::string nickname = FieldText(nameEditField);
  // From here on each way out has to hide the overlay: OnReply does it on both of its branches,
  // the second timeout callback on giving up.
  ShowLoading(true);
  tl::Ref<EditName> self(this);
  // Registered before the request they serve. The first callback sends again, reading the field
  // anew; the second gives up and leaves the screen.
  network->RegisterTimeOutErrorCallbacks(
      [self] {
        if (self) self->OnClickNameEditConfirmBtn();
      },
      [self] {
        HideLoading();
        if (self) self->DeviceBack();
      });
  network->GetApiData(
      "update_nickname", {{"nickname", nickname}},
      [self, nickname](const ResponseData& response) {
        if (self) self->OnReply(response, nickname);
      },
      false, kRequestDelay, false, kRequestTimeOut, false);
}

void EditName::OnReply(const ResponseData& response, const std::string& nickname) {
  if (!Succeeded(response)) {
    HideLoading();
    ShowRefusal(response);
    return;
  }
  if (GameDataManager* data = GameDataManager::instance) {
    // The request carried the untrimmed text and the server trims it, so the local record trims
    // too and matches what is stored.
    data->UpdatePlayerName(Trim(nickname));
    // The reply carries the new lock state, which the next Show reads back from the record as
    // `cs_btn` and `rem_time`.
    data->UpdateNickNameBtnsStatus(ReplyText(response.jObject, "cs_btn"), ReplyText(response.jObject, "rem_time"));
  }
  if (GameManager* hub = GameManager::instance) hub->LogAnalyticsEvent("nickname_submit", "nickname", "submit");
  Screen_Base_Anim::DeviceBack();
  HideLoading();
}

void EditName::DeviceBack() {
  Screen_Base_Anim::DeviceBack();
  SlidePanel(kPanelHiddenY);
}

void EditName::SlidePanel(float y) {
  tl::RectTransform* panel = mainPanel.Get();
  if (!panel) return;
  // Stops a slide still running on this panel, so that closing during the opening does not leave
  // two tweens writing the same y. The new one starts from wherever the panel is; out-back passes
  // the target slightly before settling on it.
  tl::DOKill(panel);
  tl::DOAnchorPosY(panel, y, kPanelSlideSeconds).SetEase(tl::Ease::OutBack);
}
