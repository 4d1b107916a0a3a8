// The settings, the rankings and the rating prompt as a player meets them: the real tidelark binary,
// headless, against a real tidelark-server on 127.0.0.1, driven by scripts, with screenshots.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "server/store/sqlite/sqlite_store.hpp"
#include "tests/e2e/e2e_support.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::kScreens;

// A missing file reads as an empty string, which the parsing callers turn into a discarded value
// rather than an exception.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every Play in a test uses the same "game" folder, so a second start continues the first one's
// session. PATH is changed for the whole test process, and the games it starts inherit it.
class SocialEndToEnd : public e2e::ServerFixture {
 protected:
  SocialEndToEnd() : ServerFixture(e2e::ServeBakedContent()) {}
  void SetUp() override {
    ServerFixture::SetUp();
    // The desktop's opener, standing in for the browser and the mail program: it notes each
    // argument it is started with, one a line.
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    // Quoting "$@" keeps an argument with spaces whole, and passing it through '%s' keeps the %20
    // escapes of a mail address from being read as printf formats. Output is appended, so repeated
    // calls would add lines rather than hide earlier ones.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
                                    << (dir / "opened.txt").string() << "'; done\n";
    // Without the execute permission the PATH search would pass over this script and could find a
    // real opener.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // getenv returns null for an unset variable, which must not be assigned to a string. The value
    // is copied before setenv, which may invalidate the pointer.
    oldPath = getenv("PATH") ? getenv("PATH") : "";
    // The folder goes in front so that its xdg-open is found before an installed one.
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
  }
  // Tests in one process share the environment, so the change must not outlast this test.
  void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

  e2e::GameRun Play(const std::string& name, const std::string& script) {
    return e2e::RunGame(dir, name, script, server.baseUrl(), dir / "game");
  }
  std::string Shot(const std::string& name) { return "screenshot " + (dir / (name + ".png")).string() + "\n"; }
  // The file is read afresh on each call. If it is missing or broken the result is a discarded
  // value, on which value() throws, so check is_object() before reading settings from it.
  nlohmann::json Prefs() { return nlohmann::json::parse(ReadFile(dir / "game" / "prefs.json"), nullptr, false); }

  /// The script lines of one run from the main menu back to it, the surfer left to wipe out.
  static std::string OneRun() {
    // It starts and ends on the main menu and closes with a newline, so several runs can be
    // chained by plain addition. No control is pressed, which is why the result screen is given as
    // long as 300 s.
    return "wait 200\n"
           "tap " + kScreens + "MainMenu/LowerPanel/SurfButton\n"
           "wait_until screen InGameUIScreen 60s\n"
           "wait_until screen ResultScreen 300s\n"
           "wait_s 5\n"
           "tap RunCanvas/ResultScreen/ButtonGroup/Home\n"
           "wait_until screen MainMenu 60s\n";
  }

  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  std::string oldPath;
};

// Two starts share one account. The first registers by e-mail, changes the settings and opens the
// support mail; the second comes back on the stored session and signs out, so the login screen
// must appear again.
TEST_F(SocialEndToEnd, SettingsChangeVolumeAndSideComposeTheSupportMailAndSignOut) {
  const std::string email = "kai.settings@example.com";
  // The relay has to be running before Play, which blocks this thread until the game ends, because
  // the game needs the code in the middle of its script.
  auto code = e2e::RelayCode(server, email, dir / "code.txt");
  const std::string settings = kScreens + "SettingScreen/Panel/";
  const e2e::GameRun run = Play(
      "settings", e2e::RegisterWithNickname(email, dir / "code.txt", "Kai") +
                      "wait_until popup open 30s\n"
                      "wait 60\n"
                      "tap PopupCanvas/Popup/ToastPanel/Buttons/YesButton\n"
                      "wait_until screen MainMenu 60s\n"
                      "wait 200\n"
                      "tap " + kScreens + "MainMenu/RightGroup/SettingsSlot/Button\n"
                      "wait_until screen SettingScreen 10s\n"
                      "wait 60\n" +
                      Shot("settings_open") +
                      "tap " + settings + "MusicSlider\n"
                      "tap " + settings + "SideSwitch\n"
                      "wait 30\n" +
                      Shot("settings_changed") +
                      "tap " + settings + "Support\n"
                      "wait 45\n"  // past the buttons' shared cool-down
                      "tap " + settings + "Back\n"
                      "wait_until screen MainMenu 10s\n"
                      "wait 60\n"
                      "quit\n");
  // Checked before the exit code, so that a mail that did not arrive is reported as such and not
  // as a failed game.
  ASSERT_TRUE(code->get());
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;
  // Written when the screen hid: the middle of the music slider and the right-hand side.
  const nlohmann::json userSettings = nlohmann::json::parse(ReadFile(dir / "game" / "usersets.dat"), nullptr, false);
  ASSERT_TRUE(userSettings.is_object()) << ReadFile(dir / "game" / "usersets.dat");
  // The tolerance accepts 0.45 to 0.55, as a tap need not hit the exact middle. The defaults here
  // and below are values the checks reject, so a missing key fails too.
  EXPECT_NEAR(userSettings.value("MusicLevel", 0.f), 0.5f, 0.05f);
  // The sound level was not touched, so this catches a music slider that moves both.
  EXPECT_FLOAT_EQ(userSettings.value("SoundLevel", 0.f), 1.f);
  EXPECT_FALSE(userSettings.value("playerDirection", true));
  // The opener got the whole mail address as its one argument.
  const std::string opened = ReadFile(dir / "opened.txt");
  // rfind with position 0 can match only at the very start, which makes this a "starts with" test.
  EXPECT_EQ(opened.rfind("mailto:support@tidelark.example?subject=", 0), 0u) << opened;
  EXPECT_NE(opened.find("Device%20Model%20%3A%20"), std::string::npos) << opened;
  // The opener writes one line per argument, so a single newline means one call with one argument.
  // An address split at a space would give more.
  EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1) << opened;

  const e2e::GameRun signOut = Play("sign_out", "wait_until screen MainMenu 60s\n"
                                                "wait 200\n"
                                                "tap " + kScreens + "MainMenu/RightGroup/SettingsSlot/Button\n"
                                                "wait_until screen SettingScreen 10s\n"
                                                "wait 60\n"
                                                "tap " + settings + "Connected\n"
                                                "wait_until popup open 10s\n"
                                                "wait 60\n" +
                                                Shot("settings_account") +
                                                "tap PopupCanvas/Popup/AccountPanel/YesButton\n"
                                                "wait_until screen LoginScreen 60s\n"
                                                "wait 120\n" +
                                                Shot("settings_signed_out") + "quit\n");
  ASSERT_EQ(signOut.code, 0) << signOut.output;
  EXPECT_EQ(signOut.output.find("[error]"), std::string::npos) << signOut.output;
  EXPECT_NE(signOut.output.find("API == logout == HTTP 200 status S"), std::string::npos) << signOut.output;
  EXPECT_FALSE(Prefs().contains("fcmUpdated"));
  for (const char* shot : {"settings_open", "settings_changed", "settings_account", "settings_signed_out"})
    EXPECT_TRUE(fs::exists(dir / (std::string(shot) + ".png"))) << shot;
}

// The guest has to log in first, because the seeding below raises the best score of an account
// that must already exist on the server. The second start then shows the board built from those
// rows.
TEST_F(SocialEndToEnd, RankingsShowThePlayerOutsideTheTopTen) {
  const e2e::GameRun first = Play("rankings_login", e2e::GuestToMainMenu("Nalu") + "wait 60\nquit\n");
  ASSERT_EQ(first.code, 0) << first.output;
  {
    // Eleven surfers with better scores than the guest's, and the guest's own best, written where
    // the server keeps them: as if they had all surfed.
    std::string error;
    // This opens the running server's own database file. The store is local to the block, so it is
    // released before the next game starts.
    auto store = tls::OpenSqliteStore((server.dataDir / "tidelark.db").string(), error);
    ASSERT_TRUE(store) << error;
    ASSERT_EQ(store->Run(true,
                         [](tls::Tx& tx) {
                           // The guest is the fresh server's first account.
                           const auto guest = tx.AccountById(1);
                           // A failed ASSERT in here returns only from the lambda, not from the
                           // test, and it compiles only because the lambda returns nothing.
                           ASSERT_TRUE(guest && guest->nickname == "Nalu");
                           tx.RaiseBests(guest->id, 4200, 300);
                           // The scores run from 199000 for Pro 1 down to 189000 for Pro 11. All
                           // beat the guest's 4200, which puts the guest in place 12 and Pro 10 in
                           // place 10.
                           for (int i = 1; i <= 11; ++i) {
                             tls::Account a;
                             // The number goes into every identifier so that no two seeded
                             // accounts share one.
                             a.aid = "aid-seed-" + std::to_string(i);
                             a.deviceId = "seed-device-" + std::to_string(i);
                             a.nickname = "Pro " + std::to_string(i);
                             a.referralCode = "SEED" + std::to_string(i);
                             a.referralTransId = "seed-trans-" + std::to_string(i);
                             tx.RaiseBests(tx.InsertAccount(a), 200000 - i * 1000, 5000);
                           }
                         }),
              tls::StoreError::None);
  }
  const std::string board = kScreens + "RankingScreen/Panel/";
  // The script waits for the player's name before it checks rank and score, because the board
  // fills only once the server has answered. Rows count from zero, so Row9 is the tenth place.
  const e2e::GameRun run = Play("rankings", "wait_until screen MainMenu 60s\n"
                                            "wait 200\n"
                                            "tap " + kScreens + "MainMenu/LeftGroup/RankingSlot/Button\n"
                                            "wait_until screen RankingScreen 10s\n"
                                            "wait_until text " + board + "YouTopScore/Name Nalu 10s\n"
                                            "wait 60\n" +
                                            Shot("rankings_top_score") +
                                            "expect text " + board + "YouTopScore/Rank 12\n"
                                            "expect text " + board + "YouTopScore/Score 4200\n"
                                            "expect text " + board + "List/Rows/Row9/Name Pro 10\n"
                                            "tap " + board + "Tabs/TournamentTab\n"
                                            "wait_until popup open 10s\n"
                                            "wait 60\n" +
                                            Shot("rankings_guest_tournament") + "quit\n");
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;
  // The top scores only: a guest's tournament tab asks nothing of the server.
  EXPECT_EQ(Count(run.output, "API == get_rankings =="), 1) << run.output;
}

TEST_F(SocialEndToEnd, TheRatingPromptFollowsTheThirdFinishedRun) {
  // After the second run the script pauses and expects the main menu, which gives an early prompt
  // time to show itself. The prompt is awaited as RateUsNowScreen, but its buttons are found under
  // RateNowScreen; the two names are not interchangeable.
  const e2e::GameRun run = Play("rating", e2e::GuestToMainMenu("Nalu") + OneRun() + OneRun() +
                                              "wait 150\n"
                                              "expect screen MainMenu\n" + OneRun() +
                                              "wait_until screen RateUsNowScreen 10s\n"
                                              "wait 60\n" +
                                              Shot("rating_prompt") +
                                              "tap " + kScreens + "RateNowScreen/Panel/RateNow\n"
                                              "wait_until popup open 10s\n"
                                              "wait 30\n" +
                                              Shot("rating_review") +
                                              "tap PopupCanvas/Popup/MessagePanel/Buttons/YesButton\n"
                                              "wait_until screen MainMenu 10s\n"
                                              "wait 60\n"
                                              "quit\n");
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;
  // Three accepted scores confirm that each run was finished and sent, so the prompt did not come
  // from a lower count.
  EXPECT_EQ(Count(run.output, "API == update_score == HTTP 200 status S"), 3) << run.output;
  const nlohmann::json prefs = Prefs();
  ASSERT_TRUE(prefs.is_object()) << ReadFile(dir / "game" / "prefs.json");
  // The default of -1 makes a missing key fail instead of passing as 0.
  EXPECT_EQ(prefs.value("ShouldAskForReview", -1), 0);
  EXPECT_TRUE(prefs.contains("LastRateAndReviewClicked"));
  EXPECT_FALSE(fs::exists(dir / "opened.txt")) << "the in-app review ran, so the store page stayed shut";
}

}  // namespace
