/*
 * Hands push messages and tokens directly to the controller and checks where they end up. A
 * message should make at most one screen pending on the navigator, which is replaced by a recorder
 * set on the hub. A token should land in the player data, with a preference key telling whether it
 * has been uploaded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/storage/player_prefs.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/services/push_notification_controller.hpp"
#include "tests/game/frame/frame_test_support.hpp"

namespace {

/// Writes down the pending screen the controller sets.
struct PendingScreen : IScreensNavigator {
  void ShowScreen(ScreenName) override {}
  void HideLoading() override {}
  void CheckForDeeplinks() override {}
  void DeepLinkWhenAppIsOpen(ScreenName) override {}
  ScreenName currentScreen() const override { return ScreenName::MainMenu; }
  tl::Event<ScreenLoadEnum>& OnGameSceneToggleEvent() override { return toggle; }
  // Appends instead of overwriting, so a test can tell no call, one call and repeated calls apart.
  void SetDeepLinkScreen(ScreenName s) override { pending.push_back(s); }
  tl::Event<ScreenLoadEnum> toggle;
  std::vector<ScreenName> pending;
};

class PushNotificationControllerTest : public tl::testing::LobbyFixture {
 protected:
  PushNotificationControllerTest() {
    tl::GameObject* go = tl::CreateGameObject("Managers");
    hub = go->AddComponent<GameManager>();
    data = go->AddComponent<GameDataManager>();
    push = go->AddComponent<PushNotificationController>();
    // The recorder is in place before the first frame runs, so the components never see the hub
    // without a navigator.
    hub->screensManager.Set(&screens);
    engine.Tick();
  }
  /// The screens a message with `dataString` (absent when null) makes pending.
  std::vector<ScreenName> Route(const char* dataString) {
    screens.pending.clear();
    tl::PushMessage message;
    // Null leaves the key out altogether, while "" stores the key with empty text; both cases are
    // tested.
    if (dataString) message.data["dataString"] = dataString;
    push->OnMessageReceived(message);
    return screens.pending;
  }

  PendingScreen screens;
  GameManager* hub = nullptr;
  GameDataManager* data = nullptr;
  PushNotificationController* push = nullptr;
};

TEST_F(PushNotificationControllerTest, AMessagesScreenCodeBecomesThePendingScreen) {
  using S = std::vector<ScreenName>;
  EXPECT_EQ(Route(R"({"data":3})"), S{ScreenName::RankingScreen});
  EXPECT_EQ(Route(R"({"title":"Cup","type":"x","data":5,"url":""})"), S{ScreenName::ShareScreen});
  EXPECT_EQ(Route(R"({"title":"no code"})"), S{ScreenName::ShopScreen});  // a missing code reads as 0
  // Code 5 still routes, so 6 is the first number past the range and -1 the one below it. The
  // others are a number in quotes, an array, text cut off in the middle and empty text.
  for (const char* nothing : {R"({"data":6})", R"({"data":-1})", R"({"data":"3"})", "[3]",
                              "{\"data\":", ""}) {
    EXPECT_EQ(Route(nothing), S{}) << nothing;
  }
  EXPECT_EQ(Route(nullptr), S{});
  // The order of the list above matters: -1 comes after 6, and the unreadable texts that follow it
  // must not overwrite the record.
  EXPECT_EQ(push->data.data, -1);  // the last record that was read, though it routed nothing
}

TEST_F(PushNotificationControllerTest, ANewTokenIsStoredAndMarkedForUploadAndSurvivesADataClear) {
  push->OnTokenReceived("token-a");
  // Plays a finished upload, so the repeated token has a mark it could wrongly remove.
  tl::PlayerPrefs::SetString(PushNotificationController::kUploadedKey, "Y");
  push->OnTokenReceived("token-a");
  EXPECT_TRUE(tl::PlayerPrefs::HasKey(PushNotificationController::kUploadedKey));  // the same token: stays uploaded
  EXPECT_EQ(data->player_data()._fcmToken, "token-a");
  push->OnTokenReceived("token-b");
  // A missing key is what marks the token for upload, so a changed token has to delete it.
  EXPECT_FALSE(tl::PlayerPrefs::HasKey(PushNotificationController::kUploadedKey));
  data->ClearAllData();
  EXPECT_EQ(data->player_data()._fcmToken, "token-b");
  data->ClearPlayerRecord();
  EXPECT_EQ(data->player_data()._fcmToken, "token-b");
}

}  // namespace
