// The login screen against a real tidelark-server on 127.0.0.1: registration by e-mail with the code
// read from the server's outbox, then the nickname step, then the hand-over to the session flow.
#include <gtest/gtest.h>

#include <string>

#include "engine/net/curl_http_client.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/toggle.hpp"
#include "game/screens/custom_button.hpp"
#include "tests/game/lobby/login_test_support.hpp"
#include "tests/game/net/server_process.hpp"

namespace {

NetworkSO SettingsFor(const nettest::ServerProcess& server) {
  std::string error;
  auto so = NetworkSO::Load(std::string(TL_SOURCE_DIR) + "/content/resources/NetworkConfigSO.json", &error);
  EXPECT_TRUE(so) << error;
  NetworkSO settings = so.value_or(NetworkSO{});
  settings.baseRemoteApiUrl = server.baseUrl();
  return settings;
}

class LoginAgainstServer : public ::testing::Test {
 protected:
  LoginAgainstServer() : lobby(curl, SettingsFor(server), server.baseUrl()) { screen = lobby.screen; }

  /// Runs frames until no request is in flight; the bound only stops a broken test.
  void Settle() {
    for (int i = 0; i < 1000 && lobby.net->PendingRequests() > 0; ++i) {
      curl.WaitForActivity(20);
      lobby.Frames(1);
    }
    ASSERT_EQ(lobby.net->PendingRequests(), 0u);
    lobby.Frames(2);
  }

  nettest::ServerProcess server;
  tl::CurlHttpClient curl;
  logintest::LoginLobby lobby;
  LoginScreen* screen = nullptr;
};

TEST_F(LoginAgainstServer, RegistersByEmailWithTheCodeFromTheOutbox) {
  ASSERT_TRUE(server.running());
  ASSERT_NE(screen, nullptr);
  lobby.ShowLogin();
  screen->OnRegisterBtnClick();
  lobby.Run(0.6f);
  screen->_registerScreen_EmailInput->SetText("Kai.Surfer@Reef.com");
  screen->terms_conditionsToggle->SetIsOn(true);
  ASSERT_TRUE(screen->registration_SubmitBtnHold->GetIsInteractable());
  screen->OnRegisterSubmitBtnClick();
  Settle();
  ASSERT_TRUE(screen->otp_inputScreen->gameObject()->activeSelf());

  // The server files its mail under the address as it was sent: trimmed and in lower case.
  const std::string code = server.LatestCode("kai.surfer@reef.com");
  ASSERT_EQ(code.size(), 6u);
  screen->_otpScreen_OTPInput->SetText(code);
  ASSERT_TRUE(screen->_OTPSubmitBtnHold->GetIsInteractable());
  screen->OnClick_OTPSubmit();
  Settle();
  const Player_Details& player = GameDataManager::instance->player_data();
  EXPECT_EQ(player._emailId, "kai.surfer@reef.com");
  EXPECT_FALSE(player._token.empty());
  EXPECT_FALSE(player._orvaleId.empty());
  EXPECT_EQ(screen->LoginIndex(), 6);
  EXPECT_TRUE(screen->guest_popUp->gameObject()->activeSelf());

  screen->_userNameScreen_NameInput->SetText("Kai Lani");
  screen->OnClick_GuestUserNameAndReferralSubmitButton();
  Settle();
  EXPECT_EQ(player.nickname, "Kai Lani");
  EXPECT_EQ(lobby.ToastSummary(), "REGISTRATION|Welcome, Kai Lani!|button");
  lobby.PressPopup(false);
  EXPECT_EQ(lobby.log.back(), "proceed");
}

TEST_F(LoginAgainstServer, AGuestComesBackAfterALogoutWithItsDevicesSecret) {
  ASSERT_TRUE(server.running());
  lobby.ShowLogin();
  screen->OnGuestBtnClick();
  Settle();
  const Player_Details& player = GameDataManager::instance->player_data();
  const std::string aid = player._orvaleId;
  ASSERT_FALSE(aid.empty());
  EXPECT_EQ(player._guestSecret.size(), 64u);  // made by the device, sent with the request

  GameDataManager::instance->ClearAllData();  // a sign-out
  EXPECT_EQ(player._token, "");
  lobby.ShowLogin();
  screen->OnGuestBtnClick();
  Settle();
  EXPECT_EQ(player._orvaleId, aid);
  EXPECT_FALSE(player._token.empty());
}

}  // namespace
