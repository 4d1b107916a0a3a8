// The run's hazards as a player meets them: the real tidelark binary, headless, against a real
// tidelark-server, in the debug mode that lays a boss after every three parts. Each boss is met on
// purpose (the script's `boss` command) with endless life on, and a picture is taken of each attack;
// one run changes to the dusk theme first. Another run, with
// collisions on, lets the kraken knock the surfer down and shows that nothing more lands until the
// run ends, and that the world stays held behind the result.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.hpp"

namespace {

namespace fs = std::filesystem;

struct BossRun {
  std::string boss;
  std::vector<float> shotsAfterArrival;  // s after the boss stopped the world
  std::vector<std::string> sounds;       // sounds its attack must play
  bool dusk = false;
};

std::ostream& operator<<(std::ostream& out, const BossRun& run) { return out << run.boss; }

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class HazardsEndToEnd : public e2e::ServerFixture {
 protected:
  /// A guest's first run from a data folder whose debug switches lay bosses only, with endless
  /// life when `endless`.
  std::string Play(const std::string& name, const std::string& runScript, bool endless, int& code) {
    fs::create_directories(dir / "game");
    std::ofstream(dir / "game" / "prefs.json") << "{\"onlyBossMode\": 0, \"endlessLife\": " << (endless ? 0 : 1) << "}\n";
    const std::string script = e2e::GuestToMainMenu("Nalu") +
                               "wait 200\n"
                               "tap " + e2e::kScreens + "MainMenu/LowerPanel/SurfButton\n"
                               "wait_until screen InGameUIScreen 60s\n" +
                               runScript;
    e2e::GameRun run = e2e::RunGame(dir, name, script, server.baseUrl(), dir / "game");
    code = run.code;
    return run.output;
  }
};

class EachBoss : public HazardsEndToEnd, public ::testing::WithParamInterface<BossRun> {};

TEST_P(EachBoss, StopsTheWorldAndAttacks) {
  const BossRun& b = GetParam();
  std::string script = "boss " + b.boss + "\n";
  if (b.dusk) script += "wait_s 2\ntheme Dusk\n";
  script += "wait_until world WAIT_FOR_BOSS 240s\n";
  float at = 0.f;
  for (std::size_t i = 0; i < b.shotsAfterArrival.size(); ++i) {
    script += "wait_s " + std::to_string(b.shotsAfterArrival[i] - at) + "\nscreenshot " +
              (dir / (b.boss + "_" + std::to_string(i) + ".png")).string() + "\n";
    at = b.shotsAfterArrival[i];
  }
  // How each boss lets the world go again is shown by the world's own tests; the run ends here.
  script += "expect world WAIT_FOR_BOSS\nquit\n";
  int code = -1;
  const std::string out = Play(b.boss, script, true, code);
  ASSERT_EQ(code, 0) << out;
  EXPECT_EQ(out.find("[error]"), std::string::npos) << out;
  for (const std::string& sound : b.sounds) EXPECT_GE(Count(out, "sound \"audio/" + sound + "\" played"), 1) << sound;
  for (std::size_t i = 0; i < b.shotsAfterArrival.size(); ++i) {
    EXPECT_TRUE(fs::exists(dir / (b.boss + "_" + std::to_string(i) + ".png"))) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hazards, EachBoss,
    ::testing::Values(BossRun{"kraken", {4.6f, 5.3f}, {"kraken_boss", "kraken_swing", "alert_indicator"}},
                      BossRun{"shark", {2.f, 5.9f}, {"shark_boss", "shark_crossing"}},
                      // Drawn low, the fish comes within reach only close to the surfer: up to 2.4 s after arrival.
                      BossRun{"pufferfish", {0.8f, 2.6f}, {"pufferfish", "pufferfish_attack"}},
                      BossRun{"volcano", {0.3f, 3.5f}, {"lava_entering", "lava_boom", "cannon_hit_water"}, true},
                      BossRun{"pirate_ship", {2.5f, 4.9f}, {"pirate_ship_enter", "canon_hit"}}),
    [](const ::testing::TestParamInfo<BossRun>& info) { return info.param.boss; });

TEST_F(HazardsEndToEnd, AfterTheKrakenKnocksTheSurferDownNothingMoreLandsUntilTheRunEnds) {
  const std::string script =
      "boss kraken\n"
      "wait_until world WAIT_FOR_BOSS 240s\n"
      "wait_until state FALL 60s\n"
      "screenshot " + (dir / "knocked_down.png").string() + "\n"
      "wait_s 3\n"
      "expect state FALL\n"
      "wait_until screen ResultScreen 120s\n"
      // The kraken ends its attack a few seconds after the strike: the world stays held behind the result.
      "wait_s 5\n"
      "expect world WAIT_FOR_RESPAWN\n"
      "quit\n";
  int code = -1;
  const std::string out = Play("knocked_down", script, false, code);
  ASSERT_EQ(code, 0) << out;
  EXPECT_EQ(out.find("[error]"), std::string::npos) << out;
  const std::size_t fall = out.find("a boss strike knocks the surfer down");
  ASSERT_NE(fall, std::string::npos) << out;
  // The strike that lands ends the kraken's attacks: no tentacle swings again while the surfer is
  // down, and no second knock-down comes before the result.
  const std::size_t result = out.find("update_score ::Start", fall);
  ASSERT_NE(result, std::string::npos) << out;
  const std::string down = out.substr(fall + 1, result - fall - 1);
  EXPECT_EQ(Count(down, "a boss strike knocks the surfer down"), 0) << out;
  EXPECT_EQ(Count(down, "sound \"audio/kraken_swing\" played"), 0) << out;
  EXPECT_TRUE(fs::exists(dir / "knocked_down.png"));
}

}  // namespace
