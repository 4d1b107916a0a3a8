/*
 * Drives the lobby menu through a fixture with a fake HTTP client, fake input and recorded
 * analytics, and checks what a player would see or send. The usual path is to show the menu, set
 * the character's energy and damage or the tilt, call a click handler, answer the pending request
 * and advance frames before reading the result. The frames matter because screens, fades, sliders
 * and physics move with the engine loop, so a check made straight after a click can read the old
 * state. Static hooks and recorder vectors are shared state, which is why table-driven tests clear
 * or replace them between cases. Two geometry helpers and a stub downloader support the drawing
 * and picture tests.
 */
#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/physics/rigidbody_2d.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/rect_transform_utility.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/lobby/beach_ball.hpp"
#include "game/lobby/shop_id.hpp"
#include "tests/game/lobby/main_menu_test_support.hpp"

namespace {

using menu_testing::MainMenuFixture;
using menu_testing::StandInScreen;
using SoundType = UIController::SoundType;

// A toast is compared as one string: title, message, then the two button captions, where the one
// before the slash answers to 'y' and the one after it to 'n'.
constexpr const char* kEnergyToast = "ENERGY INFO|ENERGIZE your Surfer/select different Surfer|PROFILE/GOT IT";
constexpr const char* kBoardToast = "BOARD INFO|Kindly REPAIR your Surf Board to Surf|PROFILE/GOT IT";

// One row of the surf button table: the state set before the click, then what the click must leave
// behind.
struct SurfCase {
  const char* name;
  bool relaunch;
  int energy, damage;
  // Compared with the last entry in relaunches, so "" means the click restarted nothing.
  const char* relaunched;  // "" or "keep"
  const char* toast;       // "" for none
  // The number of surf requests this click adds, not the running total.
  int requests;
  const char* analytics;   // the last event logged, "" for none
};

// The rows overlap on purpose to fix the order of the checks. The relaunch row also has energy 0
// and damage 100, yet shows no toast, and the next row has both faults but shows the energy toast.
// The limits are tested on both sides: energy 1 passes where 0 fails, and damage 99 passes where
// 100 fails.
TEST_F(MainMenuFixture, SurfButtonChecksRelaunchThenEnergyThenBoardBeforeAskingForARun) {
  const SurfCase cases[] = {
      {"a pending relaunch restarts the session and sends nothing", true, 0, 100, "keep", "", 0, ""},
      {"energy 0 wins over a broken board", false, 0, 100, "", kEnergyToast, 0,
       "landing_screen/insufficient_fund/energize_to_surf_shown"},
      {"negative energy", false, -5, 0, "", kEnergyToast, 0, "landing_screen/insufficient_fund/energize_to_surf_shown"},
      {"damage exactly 100", false, 1, 100, "", kBoardToast, 0, "landing_screen/insufficient_fund/repair_to_surf_shown"},
      {"damage 99 surfs", false, 1, 99, "", "", 1, ""},
      {"a fresh character surfs", false, 100, 0, "", "", 1, ""},
  };
  ShowMenu();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorders keep growing over the loop, so without clearing them a row that expects ""
    // would read the entry of an earlier row.
    relaunches.clear();
    analytics.events.clear();
    // The request count is cumulative, so the row is judged by the difference from here.
    const int before = SurfRequests();
    navigator->isRelaunch = c.relaunch;
    SetCharacter(c.energy, c.damage);
    menu->OnClickSurfBtn();
    Frames(1);
    EXPECT_EQ(relaunches.empty() ? "" : relaunches.back(), std::string(c.relaunched));
    // The flag must be down after the click in every row: the relaunch row uses it up, and the
    // others start with it false.
    EXPECT_FALSE(navigator->isRelaunch);
    EXPECT_EQ(Toast(), c.toast);
    EXPECT_EQ(SurfRequests() - before, c.requests);
    EXPECT_EQ(analytics.events.empty() ? "" : Analytics().back(), std::string(c.analytics));
    // A row that surfs leaves a request waiting. It is answered with a timeout, so no run is
    // granted and the next row starts from the menu, and the popup this may raise is thrown away.
    if (c.requests == 1) {
      const auto& form = client.sent().back().form;
      EXPECT_NE(std::find(form.begin(), form.end(), std::pair<std::string, std::string>("unit_id", "nt-7")), form.end());
      EXPECT_NE(std::find(form.begin(), form.end(), std::pair<std::string, std::string>("unit_type", "1")), form.end());
      client.ReplyOldest(tl::FakeHttpClient::Fail(tl::HttpError::TimedOut));
      Frames(1);
      netUi.popups.clear();
    }
    // A toast left open would still be read by Toast() in the next row.
    if (!Toast().empty()) CloseToast('n');
  }
}

// The same toast is raised twice, because the first answer closes it. 'n' leaves the menu as the
// current screen, while 'y' opens the profile and logs a "clicked" event in place of the "shown"
// one.
TEST_F(MainMenuFixture, TheEnergyToastsProfileButtonOpensTheProfileAndGotItStays) {
  ShowMenu();
  SetCharacter(0, 0);
  menu->OnClickSurfBtn();
  CloseToast('n');
  EXPECT_EQ(navigator->currentScreen(), ScreenName::MainMenu);
  menu->OnClickSurfBtn();
  CloseToast('y');
  EXPECT_EQ(navigator->currentScreen(), ScreenName::ProfileScreen);
  EXPECT_EQ(Analytics().back(), "landing_screen/insufficient_fund/energize_to_surf_clicked");
}

// Follows one granted run from the reply to the loaded scene: the hub's fields, the ad, the
// missions and the analytics are checked after two frames, the scene later, since loading takes
// longer. A second run then checks a reply that carries no missions.
TEST_F(MainMenuFixture, AGrantedRunStoresItsDataStartsTheMissionsAndLoadsTheGameScene) {
  std::vector<std::string> missions;
  // The hook gets a null pointer when there is no list to start, and records that as "cleared" so
  // both outcomes fit in one vector.
  MainMenuHooks::startRunMissions = [&](const nlohmann::json* list) {
    missions.push_back(list ? list->dump() : "cleared");
  };
  int ads = 0;
  MainMenuHooks::showInterstitialAd = [&] { ++ads; };
  std::vector<ScreenLoadEnum> sceneEvents;
  auto subscription = navigator->OnGameSceneToggleEvent().Subscribe([&](ScreenLoadEnum e) { sceneEvents.push_back(e); });
  ShowMenu();
  SetCharacter(50, 10);
  // Set to true first, so that the false expected below must come from handling the reply and not
  // from a default.
  hub->canSpawnEnergy = true;

  menu->OnClickSurfBtn();
  // The values all differ, so a field stored in the wrong place shows up: ded_value 2 must land in
  // respawn_energyCan_count, h_score 700 in highScore, l_dist 300 in longestSurf and e_t 75 in
  // eligileSurfTime.
  client.ReplyOldest(tl::FakeHttpClient::Make(
      200, R"({"status":"S","response_code":1,"msg":"ok","game_token":"run-9","ded_value":2,"h_score":700,)"
           R"("l_dist":300,"e_t":75,"missions":[{"mission_id":4}]})"));
  Frames(2);
  EXPECT_EQ(ads, 1);
  EXPECT_EQ(hub->game_token, "run-9");
  EXPECT_EQ(hub->respawn_energyCan_count, 2);
  EXPECT_EQ(hub->highScore, 700);
  EXPECT_EQ(hub->longestSurf, 300);
  EXPECT_EQ(hub->eligileSurfTime, 75);
  EXPECT_FALSE(hub->canSpawnEnergy);  // the reply has no c_energy
  EXPECT_EQ(missions, (std::vector<std::string>{R"([{"mission_id":4}])"}));
  // Kept in a local so that both iterators below belong to the same vector. Just the last two
  // events are compared, which leaves out whatever showing the menu logged.
  const auto events = Analytics();
  EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()),
            (std::vector<std::string>{"landing_screen/surf/clicked", "gameplay/character/selected_character_type_1_id_nt-7"}));
  // Loading spans an unknown number of frames, so the loop ticks until the event arrives and gives
  // up after 600.
  EXPECT_TRUE(engine.TickUntil([&] { return !sceneEvents.empty(); }, 600));
  EXPECT_EQ(sceneEvents, (std::vector<ScreenLoadEnum>{ScreenLoadEnum::Game}));
  EXPECT_NE(engine.scenes().GetSceneByBuildIndex(1), nullptr);

  // Surfing again without missions in the reply clears the tracker's list.
  menu->OnClickSurfBtn();
  client.ReplyOldest(tl::FakeHttpClient::Make(200, R"({"status":"S","response_code":1,"game_token":"run-10"})"));
  Frames(2);
  EXPECT_EQ(missions.back(), "cleared");
}

// One way to close the refusal toast, and whether it must restart the session.
struct RefusalCase {
  char how;  // y, n: a button; b: the back key's close
  bool restarts;
};

// The reply has status "S" but response_code 0, so it arrives intact and still grants no run. Both
// buttons restart the session with "keep", while the back key just closes the toast and leaves the
// menu in use.
TEST_F(MainMenuFixture, ARefusedRunShowsAToastWhoseButtonsRestartTheSession) {
  const RefusalCase cases[] = {{'n', true}, {'y', true}, {'b', false}};
  ShowMenu();
  SetCharacter(50, 10);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.how));
    relaunches.clear();
    menu->OnClickSurfBtn();
    client.ReplyOldest(tl::FakeHttpClient::Make(200, R"({"status":"S","response_code":0,"msg":"Surf is closed today"})"));
    Frames(2);
    EXPECT_EQ(Toast(), "INFO|Surf is closed today|GOT IT/GOT IT");
    // Showing the toast must not restart anything yet; the restart waits for the button.
    EXPECT_TRUE(relaunches.empty());
    CloseToast(c.how);
    EXPECT_EQ(relaunches, c.restarts ? std::vector<std::string>{"keep"} : std::vector<std::string>{});
    EXPECT_EQ(Toast(), "");
    EXPECT_EQ(navigator->currentScreen(), ScreenName::MainMenu);
  }
}

TEST_F(MainMenuFixture, ATransportFailureOffersRetryWhichSendsTheRequestAgain) {
  ShowMenu();
  SetCharacter(50, 10);
  menu->OnClickSurfBtn();
  client.ReplyOldest(tl::FakeHttpClient::Fail(tl::HttpError::TimedOut));
  Frames(1);
  // These two are ASSERTs because the lines after them use the last popup and call its callback,
  // which would crash on an empty list or an empty function.
  ASSERT_FALSE(netUi.popups.empty());
  ASSERT_TRUE(netUi.last().yes);
  netUi.last().yes();
  // One request from the click and one from the retry, counted from the start of the test.
  EXPECT_EQ(SurfRequests(), 2);
}

struct ButtonCase {
  const char* button;  // the handler's object in the document
  // nullopt means that the click logs nothing, as with shop1, which opens the shop silently.
  std::optional<std::string> analytics;
  ScreenName opens;
};

// The table's names are turned into handler calls by hand. The four shop rows share one handler
// and one screen and differ in the number passed, which must reach the shop as its message.
TEST_F(MainMenuFixture, EachSideButtonLogsItsClickAndOpensItsScreen) {
  const ButtonCase cases[] = {
      {"profile", "landing_screen/profile/clicked", ScreenName::ProfileScreen},
      {"ranking", "landing_screen/ranking/clicked", ScreenName::RankingScreen},
      {"upgrade", "landing_screen/upgrades/clicked", ScreenName::UpgradeScreen},
      {"settings", "landing_screen/settings/clicked", ScreenName::SettingScreen},
      {"missions", "landing_screen/missions/clicked", ScreenName::MissionsScreen},
      {"share", "landing_screen/share/clicked", ScreenName::ShareScreen},
      {"name", "landing_screen/nickname_edit/clicked", ScreenName::NameEditScreen},
      {"shop0", "landing_screen/shop/clicked", ScreenName::ShopScreen},
      {"shop1", std::nullopt, ScreenName::ShopScreen},
      {"shop2", "landing_screen/energy_button/clicked", ScreenName::ShopScreen},
      {"shop3", "landing_screen/coin_button/clicked", ScreenName::ShopScreen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // Closing down to None gives each row a freshly shown menu; otherwise the screen opened by the
    // row before would still be current.
    navigator->CloseScreensTill(ScreenName::None, true);
    Frames(1);
    ShowMenu();
    // Cleared after the menu is shown, so that just the click's own events are compared.
    analytics.events.clear();
    const std::string b = c.button;
    if (b == "profile") menu->OnClickProfileBtn();
    if (b == "ranking") menu->OnClickRankingBtn();
    if (b == "upgrade") menu->OnClickUpgradeBtn();
    if (b == "settings") menu->onClickSettingsBtn();
    if (b == "missions") menu->OnClickMissionsBtn();
    if (b == "share") menu->OnClickShareBtn();
    if (b == "name") menu->OnClickNameEditScreen();
    // The last character is the argument: "shop3" gives '3' - '0' = 3.
    if (b.starts_with("shop")) menu->OnClickShopBtn(b.back() - '0');
    Frames(1);
    EXPECT_EQ(navigator->currentScreen(), c.opens);
    EXPECT_EQ(analytics.events.empty() ? std::nullopt : std::optional<std::string>(Analytics().back()), c.analytics);
    if (b.starts_with("shop")) {
      auto* shop = navigator->CheckAndGetScreen<StandInScreen>(ScreenName::ShopScreen);
      // An ASSERT, since the next line reads element 0. The any_cast there throws unless the
      // message holds a ShopId itself, so a plain int would fail the test.
      ASSERT_EQ(shop->lastMessage.size(), 1u);
      EXPECT_EQ(static_cast<int>(std::any_cast<ShopId>(shop->lastMessage[0])), b.back() - '0');
    }
  }
}

TEST(ShopIdTest, TheCountersPlusButtonsOpenTheirOwnPacksInTheStore) {
  // The coin counter sends 3 and the can counter 2 (the numbers its analytics log); the store
  // finds the category by the name.
  EXPECT_EQ(StoreCategoryOf(static_cast<ShopId>(3)), StoreCategoryOf(ShopId::CoinsPack));
  // The category is not the id: id 3 maps to 4 and id 2 to 3, so the number a button sends can't
  // be used directly as a store category. An id outside the known ones, such as 7, gives -1.
  EXPECT_EQ(StoreCategoryOf(ShopId::CoinsPack), 4);
  EXPECT_EQ(StoreCategoryOf(static_cast<ShopId>(2)), StoreCategoryOf(ShopId::EnergyPack));
  EXPECT_EQ(StoreCategoryOf(ShopId::EnergyPack), 3);
  EXPECT_EQ(StoreCategoryOf(ShopId::ViewAds), 0);
  EXPECT_EQ(StoreCategoryOf(static_cast<ShopId>(7)), -1);
}

// The profile and shop screens are destroyed before the menu is shown, so a click starts the fade
// towards a screen that can't open. The menu must then stay current, with the fade transparent
// again and no loading overlay left on top.
TEST_F(MainMenuFixture, AScreenNotRegisteredYetFadesBackAndLeavesTheMenuInView) {
  for (ScreenName name : {ScreenName::ProfileScreen, ScreenName::ShopScreen}) {
    tl::Destroy(navigator->CheckAndGetScreen(name)->gameObject());
  }
  Frames(1);
  ShowMenu();
  // Lets the menu's own opening fade end, so that the alpha read later belongs to the click.
  Seconds(1.5f);
  tl::UiImage* fade = menu->sceneChangeFadeOut.Get();
  ASSERT_NE(fade, nullptr);
  for (const char* b : {"profile", "shop", "coins"}) {
    SCOPED_TRACE(b);
    const std::string button = b;
    if (button == "profile") menu->OnClickProfileBtn();
    if (button == "shop") menu->OnClickShopBtn(0);
    if (button == "coins") menu->OnClickShopBtn(3);
    Seconds(1.5f);
    EXPECT_EQ(navigator->currentScreen(), ScreenName::MainMenu);
    EXPECT_LT(fade->color.a, 0.01f) << "the fade covers the menu";
    EXPECT_FALSE(navigator->isLoadingOpened());
  }
}

/// The UI images and texts under `root` in the order they are drawn (a parent before its children,
/// children in order), visible ones only.
void DrawOrder(tl::Transform* root, std::vector<tl::Component*>& out) {
  // An inactive object hides its whole subtree, so the walk stops here and its children are not
  // visited.
  if (!root->gameObject()->activeSelf()) return;
  for (tl::Component* c : root->gameObject()->GetComponents<tl::Component>()) {
    // An image with an alpha of 0.01 or less counts as invisible and can't cover anything.
    if (auto* image = dynamic_cast<tl::UiImage*>(c); image && image->color.a > 0.01f) out.push_back(c);
    if (dynamic_cast<tl::Text*>(c)) out.push_back(c);
  }
  for (int i = 0; i < root->childCount(); ++i) DrawOrder(root->GetChild(i), out);
}

// The comparisons are strict, so boxes that just touch don't overlap: with one ending at x 10 and
// the other starting at x 10, the test 10 < 10 is false.
bool Overlap(const tl::RectF& a, const tl::RectF& b) {
  return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

// Checks 150 frames one by one, because the buttons slide in and an icon could pass over a label
// for a moment and be clear of it at the end.
TEST_F(MainMenuFixture, NoSideButtonLabelIsCoveredByAnIconOfItsColumnWhileTheMenuSettles) {
  ShowMenu();
  for (int frame = 0; frame < 150; ++frame) {
    Frames(1);
    for (const auto* group : {&menu->_leftButtonGroup, &menu->_rightButtonGroup}) {
      // Two levels above the first button is the object that holds the column, so the draw order
      // covers the neighbours' icons as well as the button's own.
      tl::Transform* column = (*group)[0]->parent()->parent();
      std::vector<tl::Component*> order;
      DrawOrder(column, order);
      for (std::size_t i = 0; i < order.size(); ++i) {
        auto* label = dynamic_cast<tl::Text*>(order[i]);
        if (!label) continue;
        const tl::RectF box = tl::RectTransformUtility::ScreenRect(*static_cast<tl::RectTransform*>(label->transform()));
        // Starts after the label, since an image earlier in the list is drawn beneath it and can't
        // hide it.
        for (std::size_t j = i + 1; j < order.size(); ++j) {
          auto* image = dynamic_cast<tl::UiImage*>(order[j]);
          if (!image) continue;
          const tl::RectF over = tl::RectTransformUtility::ScreenRect(*static_cast<tl::RectTransform*>(image->transform()));
          EXPECT_FALSE(Overlap(box, over)) << "frame " << frame << ": " << image->transform()->parent()->gameObject()->name()
                                           << "/" << image->gameObject()->name() << " covers the label of "
                                           << label->transform()->parent()->parent()->gameObject()->name();
        }
      }
    }
    // Stops at the first bad frame; otherwise the same overlap could be reported again for many
    // frames.
    if (HasFailure()) return;
  }
}

/// Hands out one picture and drops its own reference at once, as the image download does.
class OneShotDownloader : public IImageDownloader {
 public:
  std::shared_ptr<tl::Sprite> picture;
  std::string url;
  tl::Routine GetTextureRequest(std::string address, SpriteCallback callback, bool, float) override {
    url = address;
    // exchange hands over the sole reference and leaves picture null, so the sprite lives on just
    // as long as the receiver keeps the pointer. A second request would deliver null.
    callback(true, std::exchange(picture, nullptr));
    co_return;
  }
};

// Guards the ownership of a downloaded picture: the menu must keep its reference for as long as it
// shows the sprite. Comparing the texture id alone would not notice an early release, so a custom
// deleter records it.
TEST_F(MainMenuFixture, TheProfilePictureFromTheServerStaysShownAndUntinted) {
  auto released = std::make_shared<bool>(false);  // the menu outlives the test body
  tl::Sprite art;
  art.texture.id = 42;
  art.textureSize = {64, 64};
  art.rect = {0, 0, 64, 64};
  OneShotDownloader downloader;
  // The deleter holds its own copy of the flag's shared_ptr, so it can still write to it when the
  // sprite is freed after the test body has ended.
  downloader.picture = std::shared_ptr<tl::Sprite>(new tl::Sprite(art), [released](tl::Sprite* p) {
    *released = true;
    delete p;
  });
  hub->imageDownloader.Set(&downloader);
  hub->UpdateProfilePicURL("http://127.0.0.1:9/content/images/profile/");
  data->char_details.pic_url = "surfer_kai.png";
  ShowMenu();
  Frames(2);
  EXPECT_EQ(downloader.url, "http://127.0.0.1:9/content/images/profile/surfer_kai.png");
  tl::UiImage* picture = menu->profilePic.Get();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->sprite.texture.id, 42u);
  EXPECT_FALSE(*released) << "the texture of the picture shown was released";
  // White leaves the picture's colours as they are, as the image colour is a tint.
  EXPECT_EQ(picture->color, tl::Color::White());
  // The downloader is a local of this test, so the hub has to let go of it before it goes out of
  // scope.
  hub->imageDownloader.Clear();
}

TEST_F(MainMenuFixture, TheMenuShowsThePlayersBalancesLevelAndEnergy) {
  data->player_data().nickname = "WaveRider";
  data->player_data().coin_balance = 1250;
  data->player_data().energy = 7;
  data->char_details.xp_level = 4;
  data->char_details.d_xp = "120/300";
  // The slider takes p_p as it is, on a scale where 40 reads as 40, while d_xp is shown as text
  // and is not divided to get the bar. Energy 80 reaches its slider unscaled in the same way.
  data->char_details.p_p = 40;
  data->char_details.attr.energy = 80;
  ShowMenu();
  // Gives the sliders time to reach their values before they are read.
  Seconds(0.5f);
  EXPECT_EQ(menu->userNameText->text, "WaveRider");
  EXPECT_EQ(menu->totalCoinsInLobby->text, "1250");
  EXPECT_EQ(menu->totalCansInLobby->text, "7");
  EXPECT_EQ(menu->level_txt->text, "LEVEL 4");
  EXPECT_EQ(menu->xp_txt->text, "120/300");
  EXPECT_FLOAT_EQ(menu->xp_slider->value(), 40.f);
  EXPECT_FLOAT_EQ(menu->playerEnergySlider->value(), 80.f);
  // A balance change shows in the next frame.
  data->player_data().coin_balance = 1300;
  Frames(1);
  EXPECT_EQ(menu->totalCoinsInLobby->text, "1300");
}

// The two greeting lists given to the menu and the sounds expected from three shows in a row.
struct GreetingCase {
  int gender;
  std::vector<SoundType> male, female;
  std::vector<SoundType> played;  // over three shows
};

// The counter moves on before the sound is picked, so from 0 the second greeting plays first:
// three entries give 2, 3, 1 and two give 2, 1, 2. A list of one wraps to itself, and gender 0
// plays nothing.
TEST_F(MainMenuFixture, EachShowPlaysTheNextGreetingOfTheCharactersGender) {
  const SoundType m1 = SoundType::CharIntro_1, m2 = SoundType::CharIntro_2, m3 = SoundType::CharIntro_3;
  const SoundType f1 = SoundType::F_CharIntro_1, f2 = SoundType::F_CharIntro_2;
  const GreetingCase cases[] = {
      {1, {m1, m2, m3}, {f1, f2}, {m2, m3, m1}},
      {2, {m1, m2, m3}, {f1, f2}, {f2, f1, f2}},
      {1, {m1}, {}, {m1, m1, m1}},
      {0, {m1}, {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<SoundType> played;
    MainMenuHooks::playEffect = [&](SoundType s) { played.push_back(s); };
    data->char_details.gender = c.gender;
    menu->CharacterIntro = c.male;
    menu->f_CharacterIntro = c.female;
    // The counters live on in the menu, so without this reset a row would start wherever the
    // previous one stopped.
    menu->tempRound = menu->f_tempRound = 0;
    for (int i = 0; i < 3; ++i) {
      // The greeting belongs to showing the menu, so it has to be closed before it can be shown
      // again.
      navigator->CloseScreensTill(ScreenName::None, true);
      Frames(1);
      ShowMenu();
    }
    EXPECT_EQ(played, c.played) << "gender " << c.gender;
  }
}

TEST_F(MainMenuFixture, TheTiltFilterBlendsEachReadingWithTheLastOne) {
  input.SetAcceleration({0.f, 0.f, -2.f});  // flat on the table: no tilt
  EXPECT_EQ(menu->DeviceAccelerometerX(), glm::vec2(0.f));
  input.SetAcceleration({3.f, 4.f, 0.f});  // normalised to (0.6, 0.8)
  // x takes half the reading and half the last result: 0.3, then (0.3 + 0.6) / 2 = 0.45, then
  // 0.525. y takes 0.3 of each: 0.3 * 0.8 = 0.24, then 0.24 + 0.3 * 0.24 = 0.312, then 0.3336.
  // Calling the method advances the filter, so it is called once per expected value.
  const glm::vec2 expected[] = {{0.3f, 0.24f}, {0.45f, 0.312f}, {0.525f, 0.3336f}};
  for (const glm::vec2& e : expected) {
    const glm::vec2 got = menu->DeviceAccelerometerX();
    EXPECT_NEAR(got.x, e.x, 1e-5f);
    EXPECT_NEAR(got.y, e.y, 1e-5f);
  }
  // These fields hold the normalised reading before the blend.
  EXPECT_FLOAT_EQ(menu->deviceAccelerometerX, 0.6f);
  EXPECT_FLOAT_EQ(menu->deviceAccelerometerY, 0.8f);
  input.SetAcceleration({0.f, 0.f, 0.f});  // no reading at all is no tilt, not a division by zero
  // The zero reading still blends with the last result: 0.525 / 2 = 0.2625.
  EXPECT_NEAR(menu->DeviceAccelerometerX().x, 0.2625f, 1e-5f);
}

// Time is counted from the first show: 1.9 s and three frames stay under 2 s, so the buttons must
// not move yet, and a further 0.2 s passes the limit. After that a full tilt pulls them towards x
// 40.
TEST_F(MainMenuFixture, SideButtonsDriftWithTheTiltOnlyAfterTwoSecondsAndAtLimitedSpeed) {
  ShowMenu();
  Seconds(1.9f);  // the buttons have settled at y 0 from their slide in
  tl::RectTransform* button = menu->_leftButtonGroup.front().Get();
  ASSERT_NE(button, nullptr);
  input.SetAcceleration({1.f, 0.f, 0.f});
  const glm::vec2 start = button->anchoredPosition();
  Frames(3);  // still within the first 2 s of updates
  EXPECT_EQ(button->anchoredPosition(), start);
  Seconds(0.2f);
  const glm::vec2 p1 = button->anchoredPosition();
  Frames(1);
  // At 60 frames a second, a limit of 50 units a second allows about 0.83 units in one frame, and
  // the small extra absorbs rounding.
  EXPECT_LE(glm::length(button->anchoredPosition() - p1), 50.f / 60.f + 1e-4f);
  EXPECT_GT(button->anchoredPosition().x, p1.x);
  // More than enough at that speed: 40 units take 0.8 s, and the rest lets the filter settle.
  Seconds(4.f);
  // Every reading advances the filter, so with a steady tilt it settles at the tilt itself.
  for (const auto& group : {menu->_leftButtonGroup, menu->_rightButtonGroup}) {
    for (const auto& b : group) {
      EXPECT_NEAR(b->anchoredPosition().x, 40.f, 0.01f);
      EXPECT_NEAR(b->anchoredPosition().y, 0.f, 0.01f);
    }
  }
}

TEST_F(MainMenuFixture, TheBeachBallJumpsWhenTappedAndStaysOnTheSandUnderTilt) {
  ShowMenu();
  Seconds(3.f);  // the ball has settled on the ground
  tl::Rigidbody2D* ball = menu->beachBall.Get();
  ASSERT_NE(ball, nullptr);
  auto* ballRect = static_cast<tl::RectTransform*>(ball->transform());
  // The resting height is measured rather than fixed, and the later jump and sinking checks are
  // relative to it.
  const float restY = ballRect->anchoredPosition().y;
  EXPECT_NEAR(ball->velocity().y, 0.f, 5.f);

  ball->GetComponent<BeachBall>()->Knock(ball->position().x - 10.f);  // tapped left of its centre
  Frames(2);
  EXPECT_GT(ball->velocity().y, 0.f);
  EXPECT_GT(ball->velocity().x, 0.f);  // away from the finger
  Seconds(0.3f);
  EXPECT_GT(ballRect->anchoredPosition().y, restY + 5.f);

  for (float tilt : {1.f, -1.f}) {
    input.SetAcceleration({tilt, 0.f, 0.f});
    float lowest = 1e9f;
    // Forty seconds of steady tilt per side. Speed and height are checked on each frame, as a
    // brief burst or a dip into the ground would not show in the final position.
    for (int i = 0; i < 60 * 40; ++i) {
      Frames(1);
      EXPECT_LE(std::abs(ball->velocity().x), UIController::kBallMaxSpeedX + 1e-3f);
      lowest = std::min(lowest, ballRect->anchoredPosition().y);
    }
    // Pushed against the wall on the tilted side, still on screen and on the sand.
    const float x = ballRect->anchoredPosition().x;
    // Multiplying by the tilt makes the position positive on the side it leans to, so one check
    // serves both directions.
    EXPECT_GT(tilt * x, 500.f);
    EXPECT_LT(std::abs(x), 640.f - 45.f + 1.f);
    EXPECT_GT(lowest, restY - 2.f);
  }
}

// The bars' resting places are read after the slide in. The energy is set to 80 beforehand so that
// the slider has something to lose, and its 0 after hiding lets the next show fill it from empty.
TEST_F(MainMenuFixture, HidingSlidesTheBarsAwayAndEmptiesTheSliders) {
  data->char_details.attr.energy = 80;
  ShowMenu();
  Seconds(1.f);
  EXPECT_FLOAT_EQ(menu->upperPanel->anchoredPosition().y, -150.f);
  EXPECT_FLOAT_EQ(menu->lowerPanel->anchoredPosition().y, 150.f);
  menu->OnClickProfileBtn();
  Frames(1);
  EXPECT_FALSE(menu->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(menu->playerEnergySlider->value(), 0.f);
  EXPECT_FALSE(menu->surfBtnShineSq.IsActive());
}

TEST_F(MainMenuFixture, TheBackKeyAsksBeforeQuittingOnlyWhenNoPopupIsUp) {
  ShowMenu();
  menu->DeviceBack();
  Frames(1);
  EXPECT_EQ(popup->titleText->text, "QUIT GAME");
  EXPECT_EQ(popup->msgText->text, "Are you sure you want to quit the game?");
  EXPECT_TRUE(popup->canTakeDeviceBack);
  // Blanked as a marker: if the second back key built the popup again, the question would be back
  // in the text.
  popup->msgText->text = "";
  menu->DeviceBack();  // the quit popup is up: nothing new
  EXPECT_EQ(popup->msgText->text, "");
  popup->OnClick_No();
  // The popup takes a moment to close. Answering no must leave the engine running.
  Seconds(1.f);
  EXPECT_FALSE(popup->isActive());
  EXPECT_FALSE(engine.quitRequested());
}

}  // namespace
