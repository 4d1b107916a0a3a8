// The login screen's prefab document: it builds without problems, its panels fit a 1280 × 720 screen
// when shown, and each state is rendered offscreen to a PNG for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/net/fake_http_client.hpp"
#include "engine/render/sdl_renderer.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/toggle.hpp"
#include "engine/ui/ui_render_system.hpp"
#include "game/screens/custom_button.hpp"
#include "tests/game/lobby/login_test_support.hpp"

namespace {

// create_directories accepts a directory that already exists, so each snapshot can call this
// without checking first.
std::filesystem::path OutputDir() {
  std::filesystem::path dir = std::filesystem::path(TL_BINARY_DIR) / "test-output" / "lobby";
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(LoginScreenDocument, NamesOnlyRegisteredComponentsFieldsAndReferences) {
  const nlohmann::json doc = logintest::LoginPrefab();
  ASSERT_TRUE(doc.is_object());
  std::vector<std::string> errors;
  // The callback answers true for every string it is given, so it cannot be the source of an error
  // here; what remains comes from the document itself.
  EXPECT_TRUE(tl::ValidatePrefabDocument(doc, [](std::string_view) { return true; }, errors));
  // Each problem becomes a failure of its own, so one run lists them all.
  for (const auto& e : errors) ADD_FAILURE() << e;
}

class LoginScreenView : public ::testing::Test {
 protected:
  LoginScreenView() {
    tl::SdlRendererDef def;
    def.target = tl::SdlRendererDef::Target::Offscreen;
    def.width = 1280;
    def.height = 720;
    std::string error;
    renderer = tl::SdlRenderer::Create(def, &error);
    // ASSERT macros return from the function and cannot be used in a constructor, so a missing
    // renderer is recorded here and stops the test in Snapshot.
    EXPECT_NE(renderer, nullptr) << error;
    NetworkSO settings;
    settings.baseRemoteApiUrl = "https://config.tidelark.test/";
    lobby = std::make_unique<logintest::LoginLobby>(http, settings, "https://api.tidelark.test/");
    // The engine gets a plain pointer while the fixture keeps ownership of the renderer.
    if (renderer) lobby->engine.SetService<tl::Renderer>(renderer.get());
    screen = lobby->screen;
  }

  /// Draws the lobby's canvas and writes `name`.png.
  void Snapshot(const std::string& name) {
    ASSERT_NE(renderer, nullptr);
    renderer->BeginFrame(tl::Color::Black());
    tl::UiRenderSystem::DrawCanvases(*renderer);
    renderer->EndFrame();
    // The call returns an optional that holds a value on failure, so an empty one means the
    // picture was written.
    EXPECT_FALSE(renderer->SaveScreenshotPng((OutputDir() / (name + ".png")).string()).has_value());
  }

  /// The panel lies inside the 1280 × 720 screen.
  static ::testing::AssertionResult OnScreen(tl::RectTransform* panel) {
    const auto corners = panel->GetWorldCorners();
    for (const auto& c : corners) {
      // Half a unit of slack absorbs rounding in the layout: a corner at 1280.4 passes, one at
      // 1281 does not.
      if (c.x < -0.5f || c.x > 1280.5f || c.y < -0.5f || c.y > 720.5f) {
        return ::testing::AssertionFailure() << panel->gameObject()->name() << " reaches " << c.x << "," << c.y;
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Members are destroyed in reverse order, so the lobby goes first, while the client and renderer
  // it was given still exist.
  tl::FakeHttpClient http;
  std::unique_ptr<tl::SdlRenderer> renderer;
  std::unique_ptr<logintest::LoginLobby> lobby;
  LoginScreen* screen = nullptr;
};

TEST_F(LoginScreenView, EveryPanelFitsTheScreenAndIsRendered) {
  ASSERT_NE(screen, nullptr);
  lobby->ShowLogin();
  lobby->Run(1.f);
  // The layout is brought up to date before the corners are read and the picture is drawn.
  lobby->canvas->Layout();
  EXPECT_TRUE(OnScreen(screen->startingScreen_popUp));
  Snapshot("login_start");

  screen->OnRegisterBtnClick();
  lobby->Run(1.2f);
  screen->_registerScreen_EmailInput->SetText("kai.surfer@reef.com");
  screen->terms_conditionsToggle->SetIsOn(true);
  lobby->canvas->Layout();
  EXPECT_TRUE(OnScreen(screen->createWallet_popUp));
  EXPECT_TRUE(screen->registration_SubmitBtnHold->GetIsInteractable());
  Snapshot("login_register");

  screen->OnRegisterSubmitBtnClick();
  // Written out with its status, because this fixture has no Reply helper to add the envelope.
  nlohmann::json reply = {{"status", "S"}, {"response_code", 1}, {"msg", "sent"}, {"otp_retry", 2}, {"otp_expiry", 30}};
  // Answers whatever request has waited longest, without looking at the endpoint, so each step
  // must be answered before the next one is sent.
  ASSERT_TRUE(http.ReplyOldest(tl::FakeHttpClient::Make(200, reply.dump())));
  lobby->Run(3.f);
  // Four digits show the field partly filled in the picture; the full code follows once the
  // snapshot is taken.
  screen->_otpScreen_OTPInput->SetText("4821");
  lobby->canvas->Layout();
  EXPECT_TRUE(OnScreen(screen->otp_inputScreen));
  Snapshot("login_otp");

  screen->_otpScreen_OTPInput->SetText("482193");
  screen->OnClick_OTPSubmit();
  reply = {{"status", "S"}, {"response_code", 1}, {"token", "t"}, {"aid", "a"}, {"od_login", "N"}, {"cs_name_screen", "Y"}};
  ASSERT_TRUE(http.ReplyOldest(tl::FakeHttpClient::Make(200, reply.dump())));
  lobby->Run(1.2f);
  screen->_userNameScreen_NameInput->SetText("Kai Lani");
  lobby->canvas->Layout();
  EXPECT_TRUE(OnScreen(screen->guest_popUp));
  Snapshot("login_nickname");
}

TEST_F(LoginScreenView, TheGuestNicknameStepShowsItsBackButton) {
  ASSERT_NE(screen, nullptr);
  lobby->ShowLogin();
  screen->OnGuestBtnClick();
  nlohmann::json reply = {{"status", "S"}, {"response_code", 1}, {"token", "g"}, {"aid", "a"}, {"cs_name_screen", "Y"}};
  ASSERT_TRUE(http.ReplyOldest(tl::FakeHttpClient::Make(200, reply.dump())));
  lobby->Run(1.2f);
  lobby->canvas->Layout();
  EXPECT_TRUE(OnScreen(screen->guest_popUp));
  // The back button is shown for guests and not for registered players, so its position is checked
  // here.
  EXPECT_TRUE(OnScreen(screen->nicknameBackBtn));
  Snapshot("login_guest_nickname");
}

}  // namespace
