/*
 * Drives the login screen with a fake HTTP client in a headless lobby and checks what a player
 * would notice: visible panels, enabled buttons, messages, the fields of sent requests and the
 * stored player data. A test shows the screen, calls its button handlers, lets simulated time pass
 * for slides and waits, and answers a waiting request by its endpoint name. The order matters,
 * because a reply can be given only after the handler has sent its request. Session steps such as
 * "proceed" or "show mini" are read from the lobby's log, and analytics lines are compared in the
 * order they were recorded.
 */
#include "game/lobby/login_screen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/net/fake_http_client.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/toggle.hpp"
#include "game/screens/custom_button.hpp"
#include "tests/game/lobby/login_test_support.hpp"

namespace {

using nlohmann::json;

// --- The e-mail pattern.

struct EmailCase {
  const char* text;
  bool valid;
};

// Together the rows pin the last part to two or three characters: ".c" and ".info" fail, while
// ".io", ".c1" and ".com" pass. A trailing dot or space fails too, so the pattern has to cover the
// text from end to end and does no trimming itself.
const EmailCase kEmailCases[] = {
    {"surfer@wave.com", true},
    {"surfer@wave.info", false},  // a last part of four letters
    {"surfer@wave.co.uk", true},  // two parts of two letters
    {"first.last+tag@my-host.io", true},
    {"Surfer@Wave.COM", true},
    {"kai_99@reef.c1", true},  // digits are word characters
    {"surfer@wave", false},
    {"surfer@wave.c", false},
    {"surfer@wave.com.", false},
    {"surfer@wave..com", false},
    {"surfer@@wave.com", false},
    {"@wave.com", false},
    {"surf er@wave.com", false},
    {"surfer@wa.ve.com", true},
    {"surfer@wave.com ", false},
    {"", false},
};

class EmailPattern : public ::testing::TestWithParam<EmailCase> {};

// The address is streamed into the failure message, since the index in the generated test name
// does not show which row failed.
TEST_P(EmailPattern, MatchesTheWholeAddress) {
  EXPECT_EQ(LoginScreen::IsValidEmail(GetParam().text), GetParam().valid) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Addresses, EmailPattern, ::testing::ValuesIn(kEmailCases));

// TEST derives from plain ::testing::Test here, not from the parameterised class above. The
// instances of that class are registered under the "Addresses/" prefix, so the two suites do not
// clash.
TEST(EmailPattern, AddressesAreSentTrimmedAndInLowerCase) {
  EXPECT_EQ(LoginScreen::NormalisedEmail("  Surfer@Wave.COM "), "surfer@wave.com");
}

// --- The screen in a headless lobby with a fake network.

NetworkSO Settings() {
  NetworkSO so;
  so.baseRemoteApiUrl = "https://config.tidelark.test/";
  so.xApiKey = "key-abc";
  so.appVersionCode = 11;
  return so;
}

// Returns the first value stored under exactly this name, for form fields and headers alike. The
// "<absent>" marker lets a test tell a field that was left out from one that was sent empty.
std::string Value(const tl::HttpFields& fields, const std::string& name) {
  for (const auto& [k, v] : fields) {
    if (k == name) return v;
  }
  return "<absent>";
}

// The length check has to come first: with a suffix longer than the text the unsigned subtraction
// would wrap, and compare would throw std::out_of_range.
bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

class LoginScreenTest : public ::testing::Test {
 protected:
  // The lobby's screen pointer is copied once here, so tests can reach the panels and handlers
  // without going through the lobby.
  LoginScreenTest() : lobby(http, Settings(), "https://api.tidelark.test/") { screen = lobby.screen; }

  /// The last request sent to `endpoint`; fails the test when there is none.
  const tl::HttpRequest& Sent(const std::string& endpoint) {
    const auto& sent = http.sent();
    // Searching from the back finds a resend rather than the first request to the same endpoint.
    // The added slash makes the match cover a whole path segment, not just the tail of a longer
    // name.
    auto it = std::find_if(sent.rbegin(), sent.rend(),
                           [&](const tl::HttpRequest& r) { return EndsWith(r.url, "/" + endpoint); });
    if (it == sent.rend()) {
      ADD_FAILURE() << "nothing was sent to " << endpoint;
      // ADD_FAILURE does not leave the function, so a reference must still be returned. The static
      // object outlives the call, and the test goes on with an empty request.
      static const tl::HttpRequest none;
      return none;
    }
    return *it;
  }
  // Counts answered and waiting requests alike, which is why a result of 0 proves that a handler
  // sent nothing.
  int SentCount(const std::string& endpoint) const {
    return static_cast<int>(std::count_if(http.sent().begin(), http.sent().end(),
                                          [&](const tl::HttpRequest& r) { return EndsWith(r.url, "/" + endpoint); }));
  }
  /// Answers the oldest request waiting at `endpoint` with an "S" envelope holding `fields`.
  void Reply(const std::string& endpoint, json fields) {
    // The status is set on a by-value copy, so the caller's object stays as it was, and tests need
    // to spell out just the fields they care about.
    fields["status"] = "S";
    for (const auto& p : http.pending()) {
      if (EndsWith(p.request.url, "/" + endpoint)) {
        ASSERT_TRUE(http.Reply(p.id, tl::FakeHttpClient::Make(200, fields.dump())));
        // Two frames give the screen time to handle the response, so callers can check its effects
        // directly after Reply.
        lobby.Frames(2);
        return;
      }
    }
    // FAIL and the ASSERT above return from this helper only; the calling test carries on after
    // the failure is recorded.
    FAIL() << "no request waiting at " << endpoint;
  }

  // A null reference reads as inactive here and as disabled in the next helper, so a missing
  // widget gives a plain false instead of a crash.
  static bool Active(const tl::Ref<tl::RectTransform>& panel) { return panel && panel->gameObject()->activeSelf(); }
  static bool Enabled(const tl::Ref<CustomButton>& button) { return button && button->GetIsInteractable(); }
  static std::string TextOf(const tl::Ref<tl::Text>& text) { return text ? text->text : "<none>"; }
  // Sets the whole text in one change. The tests of the typing rules use Append instead, because
  // those rules act on each added character.
  static void Type(const tl::Ref<tl::InputField>& field, const std::string& text) { field->SetText(text); }
  const Player_Details& Player() const { return GameDataManager::instance->player_data(); }
  bool Logged(const std::string& line) const {
    return std::find(lobby.log.begin(), lobby.log.end(), line) != lobby.log.end();
  }

  /// From the start panel to the OTP entry of the register (or login) path.
  void RequestCode(bool registerPath, const std::string& address, int retries = 2, int expiry = 30) {
    // The path chosen here decides the input field, the submit handler and the endpoint used
    // further down, so the same flag has to steer each of those choices.
    registerPath ? screen->OnRegisterBtnClick() : screen->OnLoginBtnClick();
    // 0.6 s outlasts the slide between panels; while it runs, the back key is ignored.
    lobby.Run(0.6f);
    Type(registerPath ? screen->_registerScreen_EmailInput : screen->_emailIDScreen_EmailInput, address);
    // Registration needs the terms as well as a valid address; login has no such condition.
    if (registerPath) screen->terms_conditionsToggle->SetIsOn(true);
    registerPath ? screen->OnRegisterSubmitBtnClick() : screen->OnLoginSubmitBtnClick();
    // Code 1 opens the code entry. The retries decide whether resend is offered at all, and the
    // expiry sets how many seconds it stays disabled.
    Reply(registerPath ? "register_user" : "login_user",
          {{"response_code", 1}, {"msg", "We sent a code"}, {"otp_retry", retries}, {"otp_expiry", expiry}});
  }
  void SubmitCode(const std::string& code = "123456") {
    Type(screen->_otpScreen_OTPInput, code);
    screen->OnClick_OTPSubmit();
  }

  // Declared before the lobby because the constructor passes it on: members are built in this
  // order and destroyed in reverse, so the client exists for the lobby's whole lifetime.
  tl::FakeHttpClient http;
  logintest::LoginLobby lobby;
  LoginScreen* screen = nullptr;
};

TEST_F(LoginScreenTest, OpensOnTheStartPanelWhereTheBackKeyAsksToQuit) {
  ASSERT_NE(screen, nullptr);
  lobby.ShowLogin();
  EXPECT_TRUE(Active(screen->startingScreen_popUp));
  EXPECT_FLOAT_EQ(screen->startingScreen_popUp->anchoredPosition().y, LoginScreen::kStartPanelShownY);
  // The loop walks over pointers to the panel references, which avoids copying them into the
  // initializer list.
  for (auto* panel : {&screen->createWallet_popUp, &screen->connectWallet_popUp, &screen->guest_popUp,
                      &screen->otp_inputScreen}) {
    EXPECT_FALSE(Active(*panel));
  }
  // Nobody has moved the age slider yet, so this is the starting age, and it is also what gets
  // sent when the player leaves it alone.
  EXPECT_EQ(TextOf(screen->ageTxt), "14");

  lobby.PressBack();
  // The summary reads title, message, first button, second button and whether the back key closes
  // the popup, joined with bars.
  EXPECT_EQ(lobby.PopupSummary(), "QUIT GAME|Are you sure you want to quit the game?|YES|NO|noback");
  // True presses the first button, here YES; false stands for the other one.
  lobby.PressPopup(true);
  EXPECT_EQ(lobby.host.quitCount, 1);
}

struct SubmitRuleCase {
  const char* name;
  bool registerPath;
  const char* text;
  bool terms;
  bool enabled;
};

const SubmitRuleCase kSubmitRules[] = {
    {"register with a valid address and the terms", true, "kai@reef.com", true, true},
    {"register without the terms", true, "kai@reef.com", false, false},
    {"register with an invalid address", true, "kai@reef", true, false},
    {"register with nothing typed", true, "", true, false},
    {"login needs no terms", false, "kai@reef.com", false, true},
    {"login with an invalid address", false, "kai@reef.info", false, false},
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base next to the one from LoginScreenTest.
class SubmitRules : public LoginScreenTest, public ::testing::WithParamInterface<SubmitRuleCase> {};

TEST_P(SubmitRules, EnableTheEmailSubmitButton) {
  const SubmitRuleCase& c = GetParam();
  lobby.ShowLogin();
  c.registerPath ? screen->OnRegisterBtnClick() : screen->OnLoginBtnClick();
  Type(c.registerPath ? screen->_registerScreen_EmailInput : screen->_emailIDScreen_EmailInput, c.text);
  if (c.terms) screen->terms_conditionsToggle->SetIsOn(true);
  EXPECT_EQ(Enabled(c.registerPath ? screen->registration_SubmitBtnHold : screen->loginSubmitBtnHold), c.enabled)
      << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SubmitRules, ::testing::ValuesIn(kSubmitRules));

// Calling the handler directly skips the disabled button, so this shows that the handler checks
// the address itself before it sends.
TEST_F(LoginScreenTest, AForcedSubmitOfAnInvalidAddressSendsNothing) {
  lobby.ShowLogin();
  screen->OnLoginBtnClick();
  Type(screen->_emailIDScreen_EmailInput, "kai@reef");
  screen->OnLoginSubmitBtnClick();
  EXPECT_EQ(TextOf(screen->_InvalidEmailTxt), "Invalid Email");
  EXPECT_EQ(SentCount("login_user"), 0);
}

TEST_F(LoginScreenTest, RegistrationGoesFromTheAddressThroughTheCodeAndNicknameToTheSessionFlow) {
  // Both keys are planted before the screen opens, so that their absence after the code is
  // accepted shows they were removed by this flow.
  tl::PlayerPrefs::SetInt("VU", 1);
  tl::PlayerPrefs::SetString("UEMA", "old");
  lobby.ShowLogin();
  screen->OnRegisterBtnClick();
  lobby.Run(0.6f);
  EXPECT_TRUE(Active(screen->createWallet_popUp));
  EXPECT_FALSE(Active(screen->startingScreen_popUp));
  // Mixed case on purpose: the request, the "OTP sent to" line and the stored player address must
  // all show the lower-case form.
  Type(screen->_registerScreen_EmailInput, "Kai.Surfer@Reef.COM");
  screen->terms_conditionsToggle->SetIsOn(true);
  screen->OnRegisterSubmitBtnClick();

  const tl::HttpRequest& request = Sent("register_user");
  EXPECT_EQ(Value(request.form, "email_id"), "kai.surfer@reef.com");
  EXPECT_EQ(Value(request.form, "t_c"), "true");
  // A first request leaves the field out altogether; a resend carries "Y" in it.
  EXPECT_EQ(Value(request.form, "resend_otp"), "<absent>");
  EXPECT_EQ(request.timeoutMs, 45000);
  EXPECT_TRUE(Logged("show mini"));

  Reply("register_user", {{"response_code", 1}, {"msg", "We sent a code"}, {"otp_retry", 2}, {"otp_expiry", 30}});
  EXPECT_TRUE(Logged("hide mini"));
  EXPECT_FALSE(Active(screen->createWallet_popUp));
  EXPECT_TRUE(Active(screen->otp_inputScreen));
  EXPECT_EQ(TextOf(screen->otpSendToTxt), "OTP sent to : kai.surfer@reef.com");
  EXPECT_TRUE(screen->_otpScreen_ResendButton->gameObject()->activeSelf());
  // Retries are left, so the button is visible, but it stays disabled until the wait of this first
  // code has run out.
  EXPECT_FALSE(Enabled(screen->_otpScreen_ResendButton));
  // In these tests index 0 is the start panel, 1 the register address, 3 the guest panel, 4 the
  // code entry and 6 the nickname step.
  EXPECT_EQ(screen->LoginIndex(), 4);

  Type(screen->_otpScreen_OTPInput, "12345");
  EXPECT_FALSE(Enabled(screen->_OTPSubmitBtnHold));  // shorter than the field's limit
  // Six characters reach the field's limit, so the submit button turns on, and it is still on
  // after the code has been sent.
  SubmitCode("123456");
  EXPECT_TRUE(Enabled(screen->_OTPSubmitBtnHold));
  EXPECT_EQ(Value(Sent("validate_otp").form, "email_id"), "kai.surfer@reef.com");
  EXPECT_EQ(Value(Sent("validate_otp").form, "otp"), "123456");

  // The reply carries no e-mail address, so the one stored for the player has to come from the
  // earlier request. The stray "bad" among the tips must be skipped without losing the valid
  // entry, which leaves one tip.
  Reply("validate_otp", {{"response_code", 1},
                         {"msg", "Your account is ready."},
                         {"token", "tok-1"},
                         {"aid", "aid-1"},
                         {"od_login", "N"},
                         {"cs_name_screen", "Y"},
                         {"game_tips", json::array({{{"title", "Tip"}, {"desc", "Lean in"}}, "bad"})}});
  EXPECT_EQ(Player()._emailId, "kai.surfer@reef.com");
  EXPECT_EQ(Player()._token, "tok-1");
  EXPECT_EQ(Player()._orvaleId, "aid-1");
  EXPECT_FALSE(Player().guestUser);
  ASSERT_EQ(GameManager::instance->gametips.size(), 1u);
  EXPECT_EQ(GameManager::instance->gametips[0].desc, "Lean in");
  EXPECT_FALSE(tl::PlayerPrefs::HasKey("VU"));
  EXPECT_FALSE(tl::PlayerPrefs::HasKey("UEMA"));

  // The nickname step of a registered player: no way back, submit in the middle.
  lobby.Run(0.6f);
  EXPECT_TRUE(Active(screen->guest_popUp));
  EXPECT_FALSE(Active(screen->otp_inputScreen));
  EXPECT_FALSE(screen->nicknameBackBtn->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(screen->nicknameSubmitBtn->anchoredPosition().x, 0.f);
  EXPECT_EQ(screen->LoginIndex(), 6);
  // With no back button on this panel the back key must do nothing either, so the index stays at
  // 6.
  lobby.PressBack();
  EXPECT_EQ(screen->LoginIndex(), 6);

  // The trailing space is cut before sending while the inner one stays: "Kai Lani " goes out as
  // "Kai Lani".
  Type(screen->_userNameScreen_NameInput, "Kai Lani ");
  screen->OnClick_GuestUserNameAndReferralSubmitButton();
  const tl::HttpRequest& nickname = Sent("update_referralandnickname");
  EXPECT_EQ(Value(nickname.form, "nickname"), "Kai Lani");
  EXPECT_EQ(Value(nickname.form, "age"), "14");
  // The token from the accepted code is already in use for this request, so it must be stored
  // before the nickname step is submitted.
  EXPECT_EQ(Value(nickname.headers, "Authorization"), "tok-1");
  Reply("update_referralandnickname", {{"response_code", 1}, {"msg", "Welcome, Kai Lani!"}});
  EXPECT_EQ(Player().nickname, "Kai Lani");
  EXPECT_FALSE(Active(screen->guest_popUp));
  EXPECT_EQ(lobby.ToastSummary(), "REGISTRATION|Welcome, Kai Lani!|button");
  lobby.PressBack();
  lobby.Run(0.6f);
  EXPECT_FALSE(Logged("proceed"));  // the toast stays until its button is pressed

  // Closing the toast is what lets the session go on; the accepted nickname alone does not.
  lobby.PressPopup(false);
  EXPECT_TRUE(Logged("proceed"));
  // The whole list is compared, so an extra, missing or reordered event fails the test. The
  // accepted nickname adds no success line of its own.
  EXPECT_EQ(lobby.AnalyticsLines(),
            (std::vector<std::string>{"registration_screen/createwallet/clicked", "create_wallet/email/submit",
                                      "create_wallet/email/success", "create_wallet/otp/submit",
                                      "create_wallet/otp/success", "guest_user/nickname/submit"}));
}

TEST_F(LoginScreenTest, TheResendButtonWaitsOutEachExpiryAndGoesWhenTheRetriesRunOut) {
  lobby.ShowLogin();
  RequestCode(true, "kai@reef.com", 2, 30);
  EXPECT_TRUE(screen->IsOtpTimerCounting());
  // The first wait is 30 + 1 s: after 29 s the button is still locked, and after 29 + 4 = 33 s it
  // is free.
  lobby.Run(29.f);
  EXPECT_FALSE(Enabled(screen->_otpScreen_ResendButton));
  EXPECT_TRUE(EndsWith(TextOf(screen->_otpScreen_ResendTimerText), "s"));
  lobby.Run(4.f);
  EXPECT_TRUE(Enabled(screen->_otpScreen_ResendButton));
  EXPECT_EQ(TextOf(screen->_otpScreen_ResendTimerText), "");
  EXPECT_FALSE(screen->IsOtpTimerCounting());

  // The screen remembers the path it came by, so the resend goes to register_user again and not to
  // the login endpoint.
  screen->RequestOTP(true);
  EXPECT_EQ(Value(Sent("register_user").form, "resend_otp"), "Y");
  // Each accepted resend replaces both numbers: one retry is left and a new, shorter wait begins.
  Reply("register_user", {{"response_code", 1}, {"msg", "We sent a new code"}, {"otp_retry", 1}, {"otp_expiry", 10}});
  EXPECT_EQ(TextOf(screen->_invalidOTP), "<color=#B2B2B2FF> We sent a new code </color>");
  EXPECT_FALSE(Enabled(screen->_otpScreen_ResendButton));
  EXPECT_EQ(screen->ResendRetryCount(), 1);
  lobby.Run(4.2f);
  EXPECT_EQ(TextOf(screen->_invalidOTP), "");  // the note goes after 4 s
  lobby.Run(5.f);
  EXPECT_FALSE(Enabled(screen->_otpScreen_ResendButton));  // 9.2 s of the second wait of 10 + 1
  // Brings the second wait to 4.2 + 5 + 4 = 13.2 s, past its 11 s.
  lobby.Run(4.f);
  EXPECT_TRUE(Enabled(screen->_otpScreen_ResendButton));

  screen->RequestOTP(true);
  // With no retries left the expiry of 10 no longer matters: the button is hidden and no countdown
  // starts.
  Reply("register_user", {{"response_code", 1}, {"msg", "We sent a new code"}, {"otp_retry", 0}, {"otp_expiry", 10}});
  EXPECT_EQ(screen->ResendRetryCount(), 0);
  EXPECT_FALSE(screen->_otpScreen_ResendButton->gameObject()->activeSelf());
  EXPECT_FALSE(screen->IsOtpTimerCounting());
  const auto lines = lobby.AnalyticsLines();
  // Both resends are recorded, yet the success line appears once, because the reply to a resend
  // does not count as a new e-mail success.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "create_wallet/otp/resend_otp"), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "create_wallet/email/success"), 1);
}

TEST_F(LoginScreenTest, WithoutRetriesTheResendButtonIsHiddenAtOnce) {
  lobby.ShowLogin();
  // Uses the login path, so the rule about zero retries is covered there as well; the 30 s expiry
  // must not start a countdown.
  RequestCode(false, "kai@reef.com", 0, 30);
  EXPECT_FALSE(screen->_otpScreen_ResendButton->gameObject()->activeSelf());
  EXPECT_FALSE(screen->IsOtpTimerCounting());
}

TEST_F(LoginScreenTest, AWrongCodeShowsTheMessageAndFreesResendOnlyWhenNoWaitRuns) {
  lobby.ShowLogin();
  // One retry and a 5 s expiry keep resend locked during the first wrong code and free by the
  // second.
  RequestCode(false, "kai@reef.com", 1, 5);
  SubmitCode("111111");
  Reply("validate_otp", {{"response_code", 0}, {"msg", "INVALID OTP"}});
  EXPECT_EQ(TextOf(screen->_invalidOTP), "INVALID OTP");
  // The rejected code is cleared, so the player types the next one into an empty field.
  EXPECT_EQ(screen->_otpScreen_OTPInput->text(), "");
  EXPECT_FALSE(Enabled(screen->_otpScreen_ResendButton));  // the wait still runs
  EXPECT_TRUE(Logged("hide mini"));

  // 8 s is past the wait of 5 + 1, so after the second refusal the button has to be usable.
  lobby.Run(8.f);
  SubmitCode("222222");
  Reply("validate_otp", {{"response_code", 0}, {"msg", "INVALID OTP"}});
  EXPECT_TRUE(Enabled(screen->_otpScreen_ResendButton));
}

struct RefusalCase {
  const char* name;
  bool registerPath;
  int code;
  const char* panelMessage;  // what the e-mail panel's message text shows
  const char* otpMessage;
  const char* popup;
};

// The same server message lands in different places: a refused registration fills both texts,
// login code 2 opens a popup and leaves the texts empty, and login code 0 fills the e-mail panel's
// text alone.
const RefusalCase kRefusals[] = {
    {"registration refused", true, 0, "Already registered", "Already registered", ""},
    {"login of an unknown address", false, 2, "", "", "ALERT|Already registered|GOT IT||back"},
    {"login refused otherwise", false, 0, "Already registered", "", ""},
};

class OtpRequestRefusals : public LoginScreenTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(OtpRequestRefusals, ShowTheServersMessageForFourSeconds) {
  const RefusalCase& c = GetParam();
  lobby.ShowLogin();
  c.registerPath ? screen->OnRegisterBtnClick() : screen->OnLoginBtnClick();
  Type(c.registerPath ? screen->_registerScreen_EmailInput : screen->_emailIDScreen_EmailInput, "kai@reef.com");
  if (c.registerPath) screen->terms_conditionsToggle->SetIsOn(true);
  c.registerPath ? screen->OnRegisterSubmitBtnClick() : screen->OnLoginSubmitBtnClick();
  Reply(c.registerPath ? "register_user" : "login_user", {{"response_code", c.code}, {"msg", "Already registered"}});

  const auto& message = c.registerPath ? screen->_InvalidEmailTxt_registration : screen->_InvalidEmailTxt;
  const auto& info = c.registerPath ? screen->_registration_email_infoTxt : screen->_email_infoTxt;
  EXPECT_EQ(TextOf(message), c.panelMessage) << c.name;
  EXPECT_EQ(TextOf(screen->_invalidOTP), c.otpMessage) << c.name;
  // The popup is queried only when the row expects one; otherwise two empty strings are compared.
  EXPECT_EQ(std::string(c.popup).empty() ? "" : lobby.PopupSummary(), c.popup) << c.name;
  EXPECT_FALSE(Active(screen->otp_inputScreen));
  // An empty expected message starts with the null character, so the popup row skips the checks of
  // the timed message.
  if (*c.panelMessage) {
    EXPECT_FALSE(info->gameObject()->activeSelf());
    if (!c.registerPath) {
      // The typed address is valid, so it is the refusal that locks the button here.
      EXPECT_FALSE(Enabled(screen->loginSubmitBtnHold));
    }
    // Just past the four seconds for which the message replaces the info text.
    lobby.Run(4.2f);
    EXPECT_EQ(TextOf(message), "");
    EXPECT_TRUE(info->gameObject()->activeSelf());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OtpRequestRefusals, ::testing::ValuesIn(kRefusals));

struct NicknameAskCase {
  const char* value;  // of cs_name_screen; null: the key is absent
  bool nicknameStep;
};

class LoginAfterCode : public LoginScreenTest, public ::testing::WithParamInterface<NicknameAskCase> {};

TEST_P(LoginAfterCode, OpensTheNicknameStepOnlyWhenAsked) {
  lobby.ShowLogin();
  RequestCode(false, "kai@reef.com");
  SubmitCode();
  json reply = {{"response_code", 1}, {"token", "tok-2"}, {"aid", "aid-2"}, {"od_login", "N"}};
  // A null value leaves the key out of the reply, which must act like "N": the session goes on
  // without a nickname step.
  if (GetParam().value) reply["cs_name_screen"] = GetParam().value;
  Reply("validate_otp", reply);
  EXPECT_EQ(Player()._token, "tok-2");
  // This check and the next one are opposites: a login either opens step 6 or proceeds, and never
  // both.
  EXPECT_EQ(screen->LoginIndex() == 6, GetParam().nicknameStep);
  EXPECT_EQ(Logged("proceed"), !GetParam().nicknameStep);
  EXPECT_EQ(lobby.AnalyticsLines().back(), "connect_wallet/otp/success");
}

// The lower-case "y" row shows that the flag is compared without regard to case.
INSTANTIATE_TEST_SUITE_P(Cases, LoginAfterCode,
                         ::testing::Values(NicknameAskCase{"Y", true}, NicknameAskCase{"y", true},
                                           NicknameAskCase{"N", false}, NicknameAskCase{nullptr, false}));

TEST_F(LoginScreenTest, TheBackKeyGoesFromTheCodeToTheAddressAndThenToTheStart) {
  lobby.ShowLogin();
  RequestCode(true, "kai@reef.com");
  lobby.PressBack();
  EXPECT_TRUE(Active(screen->createWallet_popUp));
  EXPECT_FALSE(Active(screen->otp_inputScreen));
  EXPECT_EQ(screen->LoginIndex(), 1);
  lobby.PressBack();
  // The index changes at once, while the panels themselves are swapped by the slide, which is why
  // the visibility checks come after the 0.6 s.
  EXPECT_EQ(screen->LoginIndex(), 0);
  lobby.PressBack();  // ignored while the panels slide
  EXPECT_FALSE(PopupManager::instance->isActive());
  lobby.Run(0.6f);
  EXPECT_TRUE(Active(screen->startingScreen_popUp));
  EXPECT_FALSE(Active(screen->createWallet_popUp));
  // Going back to the start empties the form, so neither the address nor the accepted terms carry
  // over to another attempt.
  EXPECT_EQ(screen->_registerScreen_EmailInput->text(), "");
  EXPECT_FALSE(screen->terms_conditionsToggle->isOn());
  EXPECT_EQ(lobby.AnalyticsLines().back(), "create_wallet/back/email_back");
}

TEST_F(LoginScreenTest, AGuestWithoutANameTakesTheNicknameStepAndGoesOn) {
  lobby.ShowLogin();
  screen->OnGuestBtnClick();
  EXPECT_EQ(Sent("play_as_guest").timeoutMs, 20000);
  // The guest flag is set when the button is pressed, before the server has answered.
  EXPECT_TRUE(Player().guestUser);
  EXPECT_FALSE(Logged("show mini"));
  lobby.Run(0.6f);
  EXPECT_FALSE(Active(screen->guest_popUp));  // seen only once the reply asks for a name
  Reply("play_as_guest", {{"response_code", 1}, {"token", "g-tok"}, {"aid", "g-aid"}, {"cs_name_screen", "Y"}});
  EXPECT_EQ(Player()._token, "g-tok");
  EXPECT_EQ(Player()._emailId, "");
  EXPECT_TRUE(Active(screen->guest_popUp));
  EXPECT_TRUE(screen->nicknameBackBtn->gameObject()->activeSelf());
  // A guest can go back, so the submit button moves aside for the back button; for a registered
  // player it sits at 0.
  EXPECT_FLOAT_EQ(screen->nicknameSubmitBtn->anchoredPosition().x, LoginScreen::kNicknameSubmitShiftedX);

  // At 65 the label turns into "65+", and that text, not the number, is sent as the age.
  screen->ageSelectionSlider->SetValue(65.f);
  EXPECT_EQ(TextOf(screen->ageTxt), "65+");
  Type(screen->_userNameScreen_NameInput, "Kai");
  screen->OnClick_GuestUserNameAndReferralSubmitButton();
  EXPECT_EQ(Value(Sent("update_referralandnickname").form, "age"), "65+");
  EXPECT_EQ(Value(Sent("update_referralandnickname").headers, "Authorization"), "g-tok");
  EXPECT_TRUE(Logged("show full"));
  Reply("update_referralandnickname", {{"response_code", 1}, {"msg", "Welcome, Kai!"}});
  EXPECT_TRUE(Logged("proceed"));
  EXPECT_EQ(lobby.AnalyticsLines(),
            (std::vector<std::string>{"registration_screen/guestuser/clicked", "guest_user/nickname/submit"}));
}

TEST_F(LoginScreenTest, AGuestWithANameGoesStraightOnAndARefusalChangesNothing) {
  lobby.ShowLogin();
  screen->OnGuestBtnClick();
  // The refusal carries a token on purpose: with code 0 it must not be stored, and the screen
  // stays on the guest step.
  Reply("play_as_guest", {{"response_code", 0}, {"token", "ignored"}});
  EXPECT_EQ(Player()._token, "");
  EXPECT_EQ(screen->LoginIndex(), 3);
  EXPECT_FALSE(Logged("proceed"));

  // A refused guest can press the button again; the new request is answered on its own terms.
  screen->OnGuestBtnClick();
  Reply("play_as_guest", {{"response_code", 1}, {"token", "g-tok"}, {"aid", "g-aid"}, {"cs_name_screen", "N"}});
  EXPECT_TRUE(Logged("proceed"));
  EXPECT_EQ(lobby.AnalyticsLines().back(), "guest_user/already_guest/success");
}

TEST_F(LoginScreenTest, AGuestReplyAfterThePlayerClosedTheGuestPanelIsIgnored) {
  lobby.ShowLogin();
  screen->OnGuestBtnClick();
  lobby.Run(0.6f);
  lobby.PressBack();
  lobby.Run(0.6f);
  EXPECT_EQ(screen->LoginIndex(), 0);
  // The request is still waiting after the panel was closed, so the reply does arrive. It must
  // change neither the token nor the panels, although it would have opened the nickname step.
  Reply("play_as_guest", {{"response_code", 1}, {"token", "g-tok"}, {"aid", "g-aid"}, {"cs_name_screen", "Y"}});
  EXPECT_EQ(Player()._token, "");
  EXPECT_FALSE(Active(screen->guest_popUp));
  EXPECT_TRUE(Active(screen->startingScreen_popUp));
  EXPECT_EQ(screen->LoginIndex(), 0);
  EXPECT_FALSE(Logged("proceed"));
}

struct NameCase {
  const char* typed;  // typed one character at a time
  const char* shown;
  bool submitEnabled;
};

// The minimum is three characters as typed, inner spaces included: "a  b" shrinks to "a b", which
// still has three.
const NameCase kNames[] = {
    {" ", "", false},         // a lone space goes
    {"a ", "a ", false},      // two characters: not enough
    {"a  b", "a b", true},    // a second space in a row is refused
    {"abc", "abc", true},
};

class NicknameTyping : public LoginScreenTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NicknameTyping, FollowsTheSpaceAndLengthRules) {
  lobby.ShowLogin();
  std::string typed = GetParam().typed;
  // One character at a time, because the space rules depend on what the field holds when each
  // character arrives.
  for (char c : typed) screen->_userNameScreen_NameInput->Append(std::string(1, c));
  EXPECT_EQ(screen->_userNameScreen_NameInput->text(), GetParam().shown);
  EXPECT_EQ(Enabled(screen->_UserNameSubmitBtnHold), GetParam().submitEnabled);
}

INSTANTIATE_TEST_SUITE_P(Cases, NicknameTyping, ::testing::ValuesIn(kNames));

TEST_F(LoginScreenTest, TheNicknameIsCheckedTrimmedAndRefusalsShowUnderTheField) {
  lobby.ShowLogin();
  screen->OnGuestBtnClick();
  Reply("play_as_guest", {{"response_code", 1}, {"token", "g-tok"}, {"aid", "g-aid"}, {"cs_name_screen", "Y"}});
  // Three typed characters enable the button, but trimming leaves "ab", which is too short, so the
  // handler warns and sends nothing.
  Type(screen->_userNameScreen_NameInput, "ab ");
  ASSERT_TRUE(Enabled(screen->_UserNameSubmitBtnHold));
  screen->OnClick_GuestUserNameAndReferralSubmitButton();
  EXPECT_EQ(SentCount("update_referralandnickname"), 0);
  EXPECT_NE(TextOf(screen->_userNameWarningTxt), "");

  Type(screen->_userNameScreen_NameInput, "Kai");
  screen->OnClick_GuestUserNameAndReferralSubmitButton();
  // Code 2 puts no text under the field, although the reply has a message, and it clears the
  // earlier warning. Code 0 below does show its message.
  Reply("update_referralandnickname", {{"response_code", 2}, {"msg", "Nothing changed."}});
  EXPECT_EQ(TextOf(screen->_userNameWarningTxt), "");
  screen->OnClick_GuestUserNameAndReferralSubmitButton();
  Reply("update_referralandnickname", {{"response_code", 0}, {"msg", "Names use 3 to 16 letters"}});
  EXPECT_EQ(TextOf(screen->_userNameWarningTxt), "Names use 3 to 16 letters");
  EXPECT_EQ(Player().nickname, "");
  EXPECT_FALSE(Logged("proceed"));
}

class OtherDevice : public LoginScreenTest {
 protected:
  // Stops at the open prompt. The token in this reply works as a grant for the takeover, and
  // od_login "Y" is what holds the session back.
  void ReachThePrompt() {
    lobby.ShowLogin();
    RequestCode(false, "Kai@Reef.com");
    SubmitCode();
    Reply("validate_otp", {{"response_code", 1},
                           {"msg", "This account is in use on another device. Continue on this one?"},
                           {"token", "grant-1"},
                           {"aid", "aid-9"},
                           {"od_login", "Y"},
                           {"cs_name_screen", "N"}});
  }
};

TEST_F(OtherDevice, ContinueTakesOverWithTheGrantAndKeepsTheNewSessionToken) {
  ReachThePrompt();
  EXPECT_EQ(lobby.PopupSummary(),
            "LOGIN INFO|This account is in use on another device. Continue on this one?|CONTINUE|BACK|noback");
  EXPECT_FALSE(screen->IsOtpTimerCounting());
  lobby.PressPopup(true);
  const tl::HttpRequest& takeover = Sent("update_otherdevicelogin");
  EXPECT_EQ(Value(takeover.headers, "Authorization"), "grant-1");
  EXPECT_EQ(Value(takeover.form, "aid"), "aid-9");
  EXPECT_EQ(Value(takeover.form, "email_id"), "kai@reef.com");
  EXPECT_EQ(takeover.timeoutMs, 10000);
  EXPECT_TRUE(Logged("show full"));
  // The reply brings a new token but no account id, so the token is replaced and "aid-9" from the
  // code reply stays.
  Reply("update_otherdevicelogin", {{"response_code", 1}, {"msg", "You are now playing on this device."},
                                    {"token", "session-2"}});
  EXPECT_EQ(Player()._token, "session-2");
  EXPECT_EQ(Player()._orvaleId, "aid-9");
  EXPECT_TRUE(Logged("proceed"));
}

TEST_F(OtherDevice, BackRestartsTheSessionWithTheDataCleared) {
  ReachThePrompt();
  lobby.PressPopup(false);
  EXPECT_TRUE(Logged("relaunch clear"));
  // Declining must not touch the other device, so no takeover request may go out.
  EXPECT_EQ(SentCount("update_otherdevicelogin"), 0);
}

class TakeoverRefusals : public OtherDevice, public ::testing::WithParamInterface<json> {};

TEST_P(TakeoverRefusals, DropTheGrantAndStayOnTheScreen) {
  ReachThePrompt();
  lobby.PressPopup(true);
  Reply("update_otherdevicelogin", GetParam());
  EXPECT_EQ(Player()._token, "");
  EXPECT_FALSE(Logged("proceed"));
  EXPECT_TRUE(Logged("hide full"));
  // Only the title is compared, since the three replies carry different messages or none.
  EXPECT_EQ(lobby.ToastSummary().substr(0, 5), "INFO|");
}

// A success code is not enough: the token must be there and be a string. The second row has none
// and the third holds the number 7.
INSTANTIATE_TEST_SUITE_P(Replies, TakeoverRefusals,
                         ::testing::Values(json{{"response_code", 0}, {"msg", "The grant has expired."}},
                                           json{{"response_code", 1}, {"msg", "No token"}},
                                           json{{"response_code", 1}, {"token", 7}}));

TEST_F(LoginScreenTest, TheSessionFlowCanOpenTheScreenOnTheNicknameStep) {
  // The request is sent before the screen is shown and has to be kept until then.
  lobby.navigator->SendMessageToScreen(ScreenName::LoginScreen, {std::any(true)});
  lobby.ShowLogin();
  EXPECT_TRUE(Active(screen->guest_popUp));
  EXPECT_EQ(screen->LoginIndex(), 6);
  // No time has run since the show, so the start panel must be placed out of view directly instead
  // of sliding there.
  EXPECT_FLOAT_EQ(screen->startingScreen_popUp->anchoredPosition().y, LoginScreen::kStartPanelHiddenY);
  // The request is spent: the next show is the start panel again.
  screen->Show();
  EXPECT_EQ(screen->LoginIndex(), 0);
}

TEST_F(LoginScreenTest, TheTermsLinkOpensTheConfiguredAddress) {
  // Set before the press, so that the address opened can be traced to this setting.
  GameManager::instance->Privacy_Url = "https://tidelark.test/terms";
  lobby.ShowLogin();
  screen->OnTermsAndConditionBtnClick();
  EXPECT_EQ(lobby.host.openedUrls, (std::vector<std::string>{"https://tidelark.test/terms"}));
}

}  // namespace
