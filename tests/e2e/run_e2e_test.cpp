// A whole run as a player meets it: the real tidelark binary, headless, against a real
// tidelark-server on 127.0.0.1, from the main menu through the run and its wipe-out to the result
// screen; and a game that stops while its result is on the way sends it at the next start.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <SDL.h>
#include <SDL_image.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/e2e_support.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::kScreens;

class RunEndToEnd : public e2e::ServerFixture {
 protected:
  /// The first level takes 10 XP, so a short run can level up.
  RunEndToEnd() : e2e::ServerFixture(e2e::RulesWithXpLevels("run_rules", {kFirstLevelXp, 250, 450, 700, 1000})) {}
  static constexpr int kFirstLevelXp = 10;

  /// Runs the game on `script` over the test's one data folder; returns its output (and the exit code).
  std::string Play(const std::string& name, const std::string& script, int& code) {
    e2e::GameRun run = e2e::RunGame(dir, name, script, server.baseUrl(), dir / "game");
    code = run.code;
    return run.output;
  }
  bool Pending() const { return fs::exists(dir / "game" / "lastsurfdata.dat"); }

  static std::string GuestToFirstRun() {
    return e2e::GuestToMainMenu("Nalu") +
           "wait 200\n"
           "tap " + kScreens + "MainMenu/LowerPanel/SurfButton\n"
           "wait_until screen InGameUIScreen 60s\n";
  }

  /// The clip of `soundType` in the shipped collection `collection` (a file under content/resources/audio).
  static std::string ClipOf(const std::string& collection, const std::string& soundType) {
    const nlohmann::json doc = e2e::ReadJson(fs::path(TL_SOURCE_DIR) / "content/resources/audio" / collection);
    if (doc.is_object() && doc.contains("audioEntities")) {
      for (const auto& entry : doc["audioEntities"]) {
        if (entry.value("soundType", "") == soundType) return entry.value("audioClipAssetRef", "");
      }
    }
    return "";
  }

  /// The mixer group of the shipped sound manager's group `group` ("sfxGrp", "ambientGrp").
  static std::string MixerGroup(const std::string& group) {
    const nlohmann::json doc = e2e::ReadJson(fs::path(TL_SOURCE_DIR) / "content/resources/prefabs/audio/audio_manager.json");
    return doc.is_discarded() ? "" : doc["components"][0][group].value("audioMixerGroup", "");
  }

  /// The mean of the colour channels of a PNG (0 black .. 255 white), or -1 when it cannot be read.
  static double MeanLevel(const fs::path& png) {
    SDL_Surface* loaded = IMG_Load(png.string().c_str());
    if (!loaded) return -1;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    double total = 0;
    for (int y = 0; y < s->h; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
      for (int x = 0; x < s->w * 4; x += 4) total += row[x] + row[x + 1] + row[x + 2];
    }
    const double mean = total / (3.0 * s->w * s->h);
    SDL_FreeSurface(s);
    return mean;
  }

  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

};

TEST_F(RunEndToEnd, ARunEndsOnTheResultScreenWithTheServersFiguresAndGoesHome) {
  int code = -1;
  const std::string out = Play("run", GuestToFirstRun() +
                                          "wait_until state SURF 30s\n"
                                          "set xp " + std::to_string(kFirstLevelXp) + "\n"
                                          "wait_s 2\n"
                                          "screenshot " + (dir / "hud.png").string() + "\n"
                                          "wait_until screen ResultScreen 120s\n"
                                          "wait_s 5\n"
                                          "screenshot " + (dir / "result.png").string() + "\n"
                                          "tap RunCanvas/ResultScreen/ButtonGroup/Home\n"
                                          "wait_until screen MainMenu 60s\n"
                                          "quit\n",
                               code);
  ASSERT_EQ(code, 0) << out;
  EXPECT_EQ(out.find("[error]"), std::string::npos) << out;
  EXPECT_EQ(Count(out, "API == update_score == HTTP 200 status S"), 1) << out;
  EXPECT_FALSE(Pending());
  // The run's XP took the character to its next level: the result screen says so once.
  const std::string levelUp = ClipOf("sfx_collection.json", "LevelUp");
  ASSERT_FALSE(levelUp.empty());
  EXPECT_EQ(Count(out, "sound \"" + levelUp + "\" played on " + MixerGroup("sfxGrp")), 1) << out;
  for (const char* shot : {"hud.png", "result.png"}) EXPECT_TRUE(fs::exists(dir / shot)) << shot;
}

TEST_F(RunEndToEnd, APausedRunResumesAfterItsCountdownAndAWipeOutPastTheMarkOffersAContinue) {
  const std::string control = "RunCanvas/InGameUIScreen/";
  int code = -1;
  // Obstacles pass harmlessly until the run has been paused and resumed; then the run is put past
  // the continue mark and the next obstacle wipes the surfer out.
  const std::string out = Play("continue", GuestToFirstRun() +
                                               "set endless_life 1\n"
                                               "wait_until state SURF 30s\n"
                                               "tap " + control + "TopPanel/Pause\n"
                                               "wait_until screen PauseScreen 10s\n"
                                               "wait_s 1.2\n"  // the pause fades in from black
                                               "screenshot " + (dir / "pause.png").string() + "\n"
                                               "tap RunCanvas/PauseScreen/Panel/Resume\n"
                                               "wait_until screen InGameUIScreen 10s\n"
                                               "wait_s 4\n"
                                               "set distance 505\n"
                                               "set endless_life 0\n"
                                               "wait_until state FALL 60s\n"
                                               "wait_s 1.8\n"
                                               "screenshot " + (dir / "continue.png").string() + "\n"
                                               "wait_until screen ResultScreen 30s\n"
                                               "screenshot " + (dir / "fade.png").string() + "\n"
                                               "wait_s 1.5\n"
                                               "screenshot " + (dir / "result.png").string() + "\n"
                                               "quit\n",
                                           code);
  ASSERT_EQ(code, 0) << out;
  EXPECT_EQ(out.find("[error]"), std::string::npos) << out;
  // What a player hears, each sound from its collection on its group.
  const std::string sfx = MixerGroup("sfxGrp");
  const std::string ambience = MixerGroup("ambientGrp");
  const struct {
    const char* collection;
    const char* soundType;
    std::string group;
  } heard[] = {{"ambient_ingame_collection.json", "SurfingOnWaterAmbiance", ambience},
               {"ambient_ingame_collection.json", "IntroJetSki", ambience},
               {"sfx_collection.json", "ResumeCountDown", sfx},
               {"sfx_collection.json", "TimeOverInGameOver", sfx},
               {"sfx_collection.json", "GameOver", sfx},
               {"sfx_collection.json", "ResultScreen", sfx},
               {"sfx_collection.json", "ResultScreenVoice", sfx}};
  for (const auto& sound : heard) {
    const std::string clip = ClipOf(sound.collection, sound.soundType);
    ASSERT_FALSE(clip.empty()) << sound.soundType << " has no clip in " << sound.collection;
    EXPECT_EQ(Count(out, "sound \"" + clip + "\" played on " + sound.group), 1) << sound.soundType << "\n" << out;
  }
  // The offer came and ran out: the run ended by its time-out, not by a continue.
  EXPECT_EQ(out.find("energy_can_deduct"), std::string::npos) << out;
  for (const char* shot : {"pause.png", "continue.png"}) EXPECT_TRUE(fs::exists(dir / shot)) << shot;
  // The fade that led to the result still covers it as it opens, the run's canvas included, and
  // lifts from it.
  EXPECT_LT(MeanLevel(dir / "fade.png"), 16.0) << "the result draws over the fade";
  EXPECT_GT(MeanLevel(dir / "result.png"), 48.0) << "the fade stays over the result";
}

/// The first whole number after `key` in `text` (`"coins":14` gives 14), or -1.
int NumberAfter(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return -1;
  std::size_t end = at + key.size();
  int n = -1;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') n = (n < 0 ? 0 : n * 10) + (text[end++] - '0');
  return n;
}

TEST_F(RunEndToEnd, AGameStoppedDuringTheUploadSendsTheResultAtTheNextStartAndTheWalletIsCreditedOnce) {
  const std::string wallet = kScreens + "MainMenu/UpperPanel/CoinCounter/Value";
  int code = -1;
  // The surfer climbs through the coin rows with obstacles passing harmlessly, then wipes out; the
  // game quits in the frame the result screen shows, before the server's answer is read.
  std::string out = Play("stopped", GuestToFirstRun() +
                                        "set endless_life 1\n"
                                        "wait_until state SURF 30s\n"
                                        "press RunCanvas/InGameUIScreen/SurfControl\n"
                                        "wait_s 0.6\n"
                                        "release RunCanvas/InGameUIScreen/SurfControl\n"
                                        "wait_until value coins >= 1 60s\n"
                                        "wait 4\n"
                                        "screenshot " + (dir / "pickup.png").string() + "\n"
                                        "wait_s 2\n"
                                        "set endless_life 0\n"
                                        "wait_until screen ResultScreen 120s\n"
                                        "quit\n",
                         code);
  ASSERT_EQ(code, 0) << out;
  ASSERT_TRUE(Pending()) << "the result is saved before it is sent";
  EXPECT_TRUE(fs::exists(dir / "pickup.png"));
  const int before = NumberAfter(out, "\"coin_balance\":");
  std::ifstream file(dir / "game" / "lastsurfdata.dat", std::ios::binary);
  // The result is a JSON text inside the record, so its quotes are escaped.
  const int coins = NumberAfter(std::string(std::istreambuf_iterator<char>(file), {}), R"(\"coins\":)");
  ASSERT_GE(before, 0) << out;
  ASSERT_GT(coins, 0) << "the pending result holds no coins";
  const std::string credited = std::to_string(before + coins);

  // The main menu shows the wallet as the server's dashboard gives it, after the resend.
  out = Play("next_start", "wait_until screen MainMenu 60s\nwait 60\nwait_until text " + wallet + " " + credited + " 10s\nquit\n", code);
  ASSERT_EQ(code, 0) << out;
  const std::size_t resend = out.find("update_score ::Start");
  const std::size_t dashboard = out.find("get_dashboarddetails ::Start");
  ASSERT_NE(resend, std::string::npos) << out;
  EXPECT_LT(resend, dashboard);
  EXPECT_EQ(Count(out, "API == update_score == HTTP 200 status S"), 1) << out;
  EXPECT_FALSE(Pending());

  // A third start has nothing left to send, and the wallet holds the run's coins once.
  out = Play("third_start", "wait_until screen MainMenu 60s\nwait 60\nexpect text " + wallet + " " + credited + "\nquit\n", code);
  ASSERT_EQ(code, 0) << out;
  EXPECT_EQ(out.find("update_score"), std::string::npos) << out;
}

}  // namespace
