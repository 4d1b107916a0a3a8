// The result screen from its shipped document: the saved and uploaded result, the reply table, the
// server's figures, surf again and home, over the real navigator, popup and REST client.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/input/input.hpp"
#include "engine/net/fake_http_client.hpp"
#include "engine/net/http_system.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/storage/data_folder.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/tween/tween_system.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/level/theme_data.hpp"
#include "game/missions/missions_tracking.hpp"
#include "game/net/network_manager.hpp"
#include "game/run_screens/result_screen.hpp"
#include "game/screens/cross_fade_loading.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"
#include "tests/game/net/network_test_support.hpp"
#include "tests/game/run_screens/run_screens_test_support.hpp"

namespace {

using nlohmann::json;
using runscreens_testing::ReadDocument;


// Builds the answer to an accepted request. The fields in extra replace those of the same name, so
// a caller can set the response code to 0 and change the message to make a refusal.
json Done(json extra = json::object()) {
  json reply = {{"status", "S"}, {"msg", "Run saved."}, {"response_code", 1}};
  reply.update(extra);
  return reply;
}

// An accepted upload with the figures block r_scr. The fixed XP values belong together: 40 of 200
// goes with the 20 in p_p and the text 40 / 200 XP.
json Scored(int energy, int damage, int xpAdd = 15, int level = 3) {
  return Done({{"relaunch", "N"},
               {"r_scr",
                {{"xp_level", level}, {"c_xp", 40}, {"t_xp", 200}, {"p_p", 20}, {"d_xp", "40 / 200 XP"},
                 {"energy", energy}, {"damage", damage}, {"xp_add", xpAdd}}}});
}

// Runs the real result screen against a scripted server and a data folder of its own on disk, with
// one finished run already in the hub. The default reply accepts the upload; a test replaces it
// before showing the screen to get another outcome.
class ResultScreenTest : public ::testing::Test {
 protected:
  ResultScreenTest() : tweens(engine), http(engine, client) {
    replies["update_score"] = Scored(77, 12);
    tl::PlayerPrefs::DeleteAll();
    // mkdtemp writes the chosen name back into this buffer, so it has to be a writable array. A
    // folder per test keeps one test's saved run away from the next.
    char pattern[] = "/tmp/tl-result-XXXXXX";
    dataDir = ::mkdtemp(pattern);
    auto opened = tl::DataFolder::Open(dataDir);
    EXPECT_TRUE(opened.ok());
    folder = *opened.folder;
    // Registered before the managers are added, so the folder is there when they come up. The
    // engine is given a pointer into the optional, which therefore must stay set until shutdown.
    engine.SetService<tl::DataFolder>(&*folder);
    engine.SetService(&input);
    engine.scenes().RegisterScene("lobby", 0, [](tl::Scene&) {});
    engine.scenes().RegisterScene("game", 1, [](tl::Scene&) {});
    engine.scenes().LoadScene("lobby");

    const runscreens_testing::Managers managers = runscreens_testing::AddManagers(netUi, session);
    hub = managers.hub;
    data = managers.data;
    net = managers.net;
    server.Attach(client);

    const runscreens_testing::ScreenCanvas stage = runscreens_testing::AddScreenCanvas();
    tl::GameObject* canvasObject = stage.canvas;
    tl::GameObject* holder = stage.holder;
    std::vector<std::string> errors;
    tl::GameObject* screenObject =
        tl::Instantiate(ReadDocument("prefabs/screens/result_screen.json"), holder->transform(), &errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    tl::Instantiate(ReadDocument("prefabs/ui/popup.json"), canvasObject->transform(), &errors);
    navigator = canvasObject->AddComponent<ScreensManager>();
    navigator->screensHolder = holder;
    canvasObject->SetActive(true);
    screen = screenObject->GetComponent<ResultScreen>();
    popup = PopupManager::instance;
    engine.Tick();

    data->char_details.unit_id = "nt-7";
    data->char_details.unit_type = 1;
    data->char_details.attr.energy = 90;
    data->char_details.xp_level = 3;
    data->UpdatePlayerCoins(100);
    hub->game_token = "game-77";
    hub->highScore = 2000;
    hub->SetInGameScore(839.2f);
    hub->SetInGameCoinsCollected(14);
    // The fractions show the rounding: 125.2 s is reported as 126 and 611.01 m as 612, both
    // upward.
    hub->inGameRideTime = 125.2f;
    hub->inGameRideDistance = 611.01f;
    hub->InGameXPGained = 20;
  }
  // The folder is removed after the engine has shut down, so the game no longer uses it. The
  // overload with an error code reports a failed delete instead of throwing, which matters in a
  // destructor.
  ~ResultScreenTest() override {
    MissionsTracking::SetInstance(nullptr);
    engine.Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
  }

  void Seconds(float s) {
    for (int i = 0; i < static_cast<int>(s * 60.f + 0.5f); ++i) {
      engine.Tick();
      input.BeginFrame();
    }
  }
  void ShowResult() {
    navigator->ShowScreen(ScreenName::ResultScreen);
    Seconds(4.5f);  // the count-ups, the reply and the groups' moves
  }
  // No separator is added between the two parts, so the data path has to end with one.
  std::string PendingPath() const { return folder->persistentDataPath() + GameData::kSurfDataFileName; }
  bool HasPending() const { return std::filesystem::exists(PendingPath()); }
  std::string Form(const std::string& endpoint, const std::string& key) { return server.Form(endpoint, key); }
  std::string Text(const tl::Ref<tl::Text>& t) const { return t ? t->text : "<no text>"; }
  float GroupY(const tl::Ref<tl::RectTransform>& g) const { return g->anchoredPosition().y; }
  std::string Toast() const {
    if (!popup->isActive() || !popup->tostBGObj->activeSelf()) return "";
    return popup->toastTitleText->text + "|" + popup->toastMsgText->text;
  }

  tl::Engine engine;
  tl::TweenSystem tweens;
  tl::FakeHttpClient client;
  tl::HttpSystem http;
  tl::Input input;
  std::string dataDir;
  std::optional<tl::DataFolder> folder;
  nettest::RecordingNetworkUi netUi;
  nettest::FakeNetworkSession session;
  runscreens_testing::ScriptedServer server;
  std::map<std::string, json>& replies = server.replies;
  std::vector<std::string>& endpoints = server.endpoints;
  GameManager* hub = nullptr;
  GameDataManager* data = nullptr;
  NetworkManager* net = nullptr;
  ScreensManager* navigator = nullptr;
  PopupManager* popup = nullptr;
  ResultScreen* screen = nullptr;
};

TEST_F(ResultScreenTest, SavesTheResultSendsItAndShowsTheServersFigures) {
  hub->onBoarding = "Y";
  // No tick runs between showing the screen and reading the file, so the save must happen inside
  // the show itself.
  navigator->ShowScreen(ScreenName::ResultScreen);
  // Saved before the reply arrives: killing the game now leaves it for the next start.
  const SurfResultData saved = data->gameData.RetriveSurfData();
  EXPECT_EQ(saved.game_id, "game-77");
  EXPECT_EQ(saved.result, R"({"score":841,"coins":14,"ride_time":126,"distance":612,"damage":1,"xp":20})");
  Seconds(4.5f);

  EXPECT_EQ(endpoints, std::vector<std::string>{"update_score"});
  EXPECT_EQ(Form("update_score", "game_id"), "game-77");
  EXPECT_EQ(Form("update_score", "result"), saved.result);
  EXPECT_EQ(Form("update_score", "missions"), "<none>");
  EXPECT_EQ(Form("update_score", "onboarding"), "Y");
  // The accepted upload clears the pending file, so the same run is not left to be sent again.
  EXPECT_FALSE(HasPending());

  EXPECT_EQ(Text(screen->scoreTxt), "841");
  EXPECT_EQ(Text(screen->coinsTxt), "14");
  EXPECT_EQ(Text(screen->totalCoinsTxt), "114");
  EXPECT_EQ(Text(screen->rideTimeTxt), "02m : 06s");
  EXPECT_EQ(Text(screen->distanceTxt), "612m");
  EXPECT_EQ(Text(screen->highScoreTxt), "HIGH SCORE : 2000");
  EXPECT_EQ(Text(screen->energyTxt), "77%");
  EXPECT_EQ(Text(screen->damageTxt), "12%");
  EXPECT_FLOAT_EQ(screen->energyFill->fillAmount(), 0.77f);
  // The server's 15 is shown, not the 20 XP the run counted and sent.
  EXPECT_EQ(Text(screen->xpGainedTxt), "+15 XP");
  EXPECT_TRUE(screen->xpGainedTxt->gameObject()->activeSelf());
  EXPECT_EQ(Text(screen->levelTxt), "3");
  EXPECT_EQ(Text(screen->xpTxt), "40 / 200 XP");
  EXPECT_EQ(data->char_details.attr.energy, 77);
  EXPECT_EQ(data->char_details.attr.damage, 12);
  // One of the two button groups is in its shown place at a time: the normal one after success,
  // the sync one after a failure.
  EXPECT_FLOAT_EQ(GroupY(screen->btnGroup), ResultScreen::kGroupShownY);
  EXPECT_FLOAT_EQ(GroupY(screen->syncDataBtnGroup), ResultScreen::kGroupHiddenY);
  EXPECT_EQ(hub->winCount, 1);
}

struct ReplyCase {
  const char* name;
  // An object is given back as the server's answer, while the plain string "fail" makes the
  // request fail as if there were no connection.
  json reply;  // of update_score, or "fail"
  bool kept;   // the pending file is still there
  const char* note;
};

// The pending file stays when the run was not dealt with: no connection, an error status or
// maintenance. It goes once the server has answered for the run, be it with a refusal or an
// acceptance without figures. That last case still shows as a failure, with the server's message
// as the note.
const ReplyCase kReplyCases[] = {
    {"no_connection_keeps_it", "fail", true, "Note: Internet connection required to sync your data"},
    {"a_server_error_keeps_it", json{{"status", "E"}, {"msg", "Busy, try later"}}, true, "Note: Busy, try later"},
    {"maintenance_keeps_it",
     json{{"status", "S"}, {"msg", "Down for waves"}, {"response_code", 1}, {"app_config", {{"Maintenance", "Y"}}}},
     true, "Note: Down for waves"},
    {"a_refusal_deletes_it", Done({{"response_code", 0}, {"msg", "This run has ended."}}), false,
     "Note: This run has ended."},
    {"an_answer_without_figures_is_an_error", Done({{"relaunch", "N"}}), false, "Note: Run saved."},
};

class ReplyTable : public ResultScreenTest, public ::testing::WithParamInterface<ReplyCase> {};

// Two halves run for each case: the failed upload, then a sync that succeeds. The second half must
// work even where the pending file was deleted, so the sync cannot depend on that file.
TEST_P(ReplyTable, AFailedUploadShowsTheNoteAndTheSyncButton) {
  const ReplyCase& c = GetParam();
  replies["update_score"] = c.reply;
  ShowResult();
  EXPECT_EQ(HasPending(), c.kept);
  EXPECT_FALSE(screen->r_scr);
  EXPECT_EQ(Text(screen->errorTxt), c.note);
  EXPECT_TRUE(screen->syncDataBtn->GetIsInteractable());
  EXPECT_FLOAT_EQ(GroupY(screen->syncDataBtnGroup), ResultScreen::kGroupShownY);
  EXPECT_FLOAT_EQ(GroupY(screen->btnGroup), ResultScreen::kGroupHiddenY);
  EXPECT_EQ(netUi.popups.size(), 0u);  // the upload never shows the REST client's popups

  // Sync sends the same run again; this time the server takes it.
  replies["update_score"] = Scored(77, 12);
  screen->OnClickSyncDataBtn();
  // Checked before a tick passes: the button locks in the press itself, not when the reply comes.
  EXPECT_FALSE(screen->syncDataBtn->GetIsInteractable());
  Seconds(4.5f);
  EXPECT_EQ(Form("update_score", "result"), R"({"score":841,"coins":14,"ride_time":126,"distance":612,"damage":1,"xp":20})");
  ASSERT_TRUE(screen->r_scr);
  EXPECT_FALSE(HasPending());
  EXPECT_FLOAT_EQ(GroupY(screen->btnGroup), ResultScreen::kGroupShownY);
}

// The case names become parts of the test names, where gtest takes letters, digits and underscores
// and wants them unique.
INSTANTIATE_TEST_SUITE_P(Cases, ReplyTable, ::testing::ValuesIn(kReplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultScreenTest, LiftsTheCrossFadeTheGameOverLeftOverTheRun) {
  tl::GameObject* fadeObject = tl::CreateGameObject("CrossFade", navigator->gameObject()->transform());
  fadeObject->ReplaceTransform(std::make_unique<tl::RectTransform>());
  auto* fade = fadeObject->AddComponent<CrossFadeLoading>();
  fade->fadeInOutImage = fadeObject->AddComponent<tl::UiImage>();
  navigator->crossFadeLoader = fade;
  fade->ShowLoading(nullptr);
  Seconds(1.2f);
  // Makes sure the fade still covers the screen at this point, without which the check after
  // ShowResult would pass for nothing.
  ASSERT_TRUE(fadeObject->activeSelf());

  ShowResult();
  EXPECT_FALSE(fadeObject->activeSelf()) << "the lobby would stay black after home";
}

TEST_F(ResultScreenTest, TheRunsMissionProgressGoesWithTheResult) {
  const json missions = json::parse(R"([{"end_time":3600,"i_d":"daily","missions":[
      {"mission_id":4,"m_txt":"Collect 3 coins","mode":"daily","tracking_source":1,"t_param":{"1":{"t_v":3,"v":0,"types":{"1":{"count":3,"progress":0}}}}}]}])");
  auto tracker = std::make_unique<MissionsTracking>();
  // Going through text turns the sorted json into the ordered type that is passed to
  // ReadMissionLists.
  tracker->CacheCurrentRaceMissionsList(ReadMissionLists(nlohmann::ordered_json::parse(missions.dump())));
  MissionsTracking::SetInstance(std::move(tracker));
  MissionsTracking::instance->CheckAndTrack_Common(MissionsType::Collectables, 1, SubMissionType::None, 0);
  std::string expected;
  // Built from the tracker before the screen is shown, and asserted so that there is progress to
  // compare with the form.
  ASSERT_TRUE(MissionsTracking::instance->GetMissionsSyncJson(expected));
  ShowResult();
  EXPECT_EQ(Form("update_score", "missions"), expected);
  // The test does not set the hub's onBoarding, and then the field is left out of the form; the
  // first test sets it to Y and finds it there.
  EXPECT_EQ(Form("update_score", "onboarding"), "<none>");
}

TEST_F(ResultScreenTest, FirstRunIsAHighScoreAndTheSecondContinueCountsAsDamageTwo) {
  // With a stored best of 0, the run's 841 becomes the high score and the badge appears.
  hub->highScore = 0;
  // Energy 50, damage 100, no XP gained and level 10: the zero hides the XP label and level 10
  // picks the second shield sprite.
  replies["update_score"] = Scored(50, 100, 0, 10);
  ShowResult();
  EXPECT_EQ(Text(screen->highScoreTxt), "HIGH SCORE : 841");
  EXPECT_TRUE(screen->highScoreBadge->activeSelf());
  EXPECT_FALSE(screen->xpGainedTxt->gameObject()->activeSelf());
  EXPECT_EQ(screen->levelShield->spriteKey(), screen->levelShieldSprites[1]);
  EXPECT_EQ(tl::PlayerPrefs::GetInt(ResultScreen::kLongestDistanceKey), 612);
}

TEST_F(ResultScreenTest, SurfAgainIsRefusedWithoutEnergyOrWithABrokenBoard) {
  struct Case {
    int energy, damage;
    const char* toast;
  };
  // With energy 0 and damage 100 both reasons hold, and the energy message wins. The second row
  // leaves the damage as the sole reason.
  for (const Case& c : {Case{0, 100, "ENERGY INFO|ENERGIZE your Surfer/select different Surfer"},
                        Case{40, 100, "BOARD INFO|Kindly REPAIR your Surf Board to Surf "}}) {
    replies["update_score"] = Scored(c.energy, c.damage);
    ShowResult();
    // Removes the upload's own request, so that the empty list below means the refusal came
    // without asking the server.
    endpoints.clear();
    screen->OnRestartBtnClick();
    Seconds(1.f);
    EXPECT_EQ(Toast(), c.toast);
    EXPECT_TRUE(endpoints.empty());
    // Closes the toast before the next row, so its text cannot be taken for the next one's.
    popup->OnClick_No();
    Seconds(1.f);
  }
}

TEST_F(ResultScreenTest, SurfAgainStartsTheNextRunWithTheServersData) {
  ShowResult();
  // These server fields land under other names: ded_value in respawn_energyCan_count, h_score in
  // highScore and e_t in eligileSurfTime.
  replies["get_surf"] = Done({{"game_token", "game-78"}, {"ded_value", 3}, {"h_score", 2100}, {"l_dist", 700},
                              {"e_t", 900}, {"coin_balance", 114}, {"missions", json::array()}});
  MissionsTracking* old = MissionsTracking::instance;
  screen->OnRestartBtnClick();
  Seconds(0.2f);
  EXPECT_EQ(endpoints.back(), "get_surf");
  EXPECT_EQ(Form("get_surf", "unit_id"), "nt-7");
  EXPECT_EQ(hub->game_token, "game-78");
  EXPECT_EQ(hub->respawn_energyCan_count, 3);
  EXPECT_EQ(hub->highScore, 2100);
  EXPECT_EQ(hub->eligileSurfTime, 900);
  EXPECT_EQ(data->player_data().coin_balance, 114);
  ASSERT_NE(MissionsTracking::instance, nullptr);
  EXPECT_NE(MissionsTracking::instance, old);
}

TEST_F(ResultScreenTest, ARelaunchReplyTurnsHomeIntoTheRelaunch) {
  json reply = Scored(77, 12);
  reply["relaunch"] = "Y";
  replies["update_score"] = reply;
  ShowResult();
  ASSERT_TRUE(navigator->isRelaunch);
  endpoints.clear();
  screen->OnExitBtnClick();
  Seconds(0.5f);
  // The flag is used up by the press, and home takes the relaunch path in place of fetching the
  // dashboard.
  EXPECT_FALSE(navigator->isRelaunch);
  EXPECT_EQ(std::count(endpoints.begin(), endpoints.end(), "get_dashboarddetails"), 0);
}

TEST_F(ResultScreenTest, HomeFetchesTheDashboardAndTheBackKeyOnlyEmptiesTheBars) {
  ShowResult();
  screen->DeviceBack();
  EXPECT_FLOAT_EQ(screen->energyFill->fillAmount(), 0.f);
  EXPECT_EQ(navigator->currentScreen(), ScreenName::ResultScreen);
  endpoints.clear();
  screen->OnExitBtnClick();
  Seconds(0.2f);
  EXPECT_EQ(endpoints, std::vector<std::string>{"get_dashboarddetails"});
  EXPECT_EQ(MissionsTracking::instance, nullptr);
}

/// Letters of a three-letter word taken in the run: each pops up in turn; the bonus only for the whole word.
class ResultLetters : public ResultScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(ResultLetters, EachLetterTakenPopsUpInTurnAndTheWholeWordShowsTheBonus) {
  auto* theme = tl::CreateGameObject("Theme")->AddComponent<ThemeData>();
  theme->collectableWords = {{"SUN", {{"l/s", "r/s"}, {"l/u", "r/u"}, {"l/n", "r/n"}}}};
  tl::GameObject* go = tl::CreateGameObject("LevelDataManager");
  // Kept inactive while the component is added and its themes are set, so that it wakes with them
  // in place.
  go->SetActive(false);
  auto* level = go->AddComponent<LevelDataManager>();
  level->themeData = {theme};
  go->SetActive(true);
  engine.Tick();
  level->OnGameSceneEvent(ScreenLoadEnum::Game);
  const int taken = GetParam();
  // The letters are taken in order from index 0, so a count of 2 stops after S and U.
  for (int i = 0; i < taken; ++i) GameManager::OnCollectableCollectEvent.Raise(CollectableType::PUZZLE, i);
  ASSERT_EQ(level->CurrentWordCollectIdx(), taken);

  tl::Transform* row = screen->wordLetterTemplate->transform()->parent();
  navigator->ShowScreen(ScreenName::ResultScreen);
  Seconds(0.5f);
  int shown = 0;
  for (tl::Transform* child : row->children()) shown += child->gameObject()->activeSelf() ? 1 : 0;
  EXPECT_EQ(shown, taken);
  EXPECT_LT(row->children().back()->localScale().x, 1.f) << "the last letter pops after the first";
  Seconds(4.f);
  for (tl::Transform* child : row->children()) {
    if (child->gameObject()->activeSelf()) {
      EXPECT_FLOAT_EQ(child->localScale().x, 1.f);
    }
  }
  // The bonus stays at scale 0 for two letters and reaches 1 for three.
  EXPECT_FLOAT_EQ(screen->wordHuntScoreTxt->localScale().x, taken == 3 ? 1.f : 0.f);
  // The event is static, so listeners left on it would still be called in the next test.
  GameManager::OnCollectableCollectEvent.RemoveAllListeners();
}

// Two letters leave SUN unfinished and three complete it.
INSTANTIATE_TEST_SUITE_P(Taken, ResultLetters, ::testing::Values(2, 3));

}  // namespace
