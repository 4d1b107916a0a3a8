// Stunts as a player meets them: the real tidelark binary, headless, against a real tidelark-server on
// 127.0.0.1. A guest whose character is level 10 (three buttons, long cycles) rides a left-hand run,
// fills the stunt bar, buys a tube ride, a carve and a 360 spin with the buttons and sees each one
// named and scored over the wave.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/e2e/e2e_support.hpp"

namespace {

namespace fs = std::filesystem;

/// The server's rules with the first nine XP levels free, so a new guest's character is level 10.
std::vector<std::string> LevelTenRules() {
  std::ifstream in(std::string(TL_SOURCE_DIR) + "/server/config/rules.json");
  nlohmann::json levels = nlohmann::json::parse(in)["xp_levels"];
  for (int i = 0; i < 9; ++i) levels.insert(levels.begin(), 0);
  return e2e::RulesWithXpLevels("level_ten_rules", levels);
}

class StuntsEndToEnd : public e2e::ServerFixture {
 protected:
  StuntsEndToEnd() : e2e::ServerFixture(LevelTenRules()) {}

  static constexpr const char* kControl = "RunCanvas/InGameUIScreen/SurfControl";
  static constexpr const char* kButtons = "RunCanvas/InGameUIScreen/StuntPanel/StuntSelection/Buttons/StuntButton";
  static constexpr const char* kPopup = "RunCanvas/InGameUIScreen/StuntScorePopup/Popup/";

  std::string Shot(const std::string& name) const { return "screenshot " + (dir / (name + ".png")).string() + "\n"; }

  /// Rides low in the wave, where the in-wave zone is, with the control let go.
  static std::string RideLow() { return "wait_until value height < -4.2 10s\n"; }

  /// The lines that wait for the trick's end and check its popup.
  static std::string Scored(const std::string& name, const std::string& score) {
    return "wait_until state SURF 12s\n"
           "expect text " + std::string(kPopup) + "Name/Label " + name + "\n"
           "expect text " + std::string(kPopup) + "Score/Label " + score + "\n";
  }
};

TEST_F(StuntsEndToEnd, ATubeRideACarveAndA360AreBoughtWithTheBarAndScored) {
  // The settings' endless-life switch: the scripted rider cannot dodge what the spawner lays.
  fs::create_directories(dir / "game");
  std::ofstream(dir / "game" / "prefs.json") << R"({"endlessLife": 0})";
  const std::string b = kButtons;
  const std::string script =
      e2e::GuestToMainMenu("Kai") +
      "wait 200\n"
      "tap " + e2e::kScreens + "MainMenu/LowerPanel/SurfButton\n"
      "wait_until screen InGameUIScreen 60s\n"
      "wait_until state SURF 30s\n" + RideLow() +
      "stunt_energy 1\n"
      "wait_s 0.5\n" + Shot("bar") +
      // The tube ride on the second button, 4 tenths of the bar: held up as the zone's time runs
      // out, so the lip does not catch the surfer at the bottom, and held through the ride.
      "tap " + b + "1\n"
      "wait_s 1.25\n"
      "press " + kControl + "\n"
      "wait_until state INWAVESTATE 3s\n"
      "wait_s 4\n" + Shot("tube") + Scored("TUBERIDE", "+500") +
      "release " + std::string(kControl) + "\n"
      "wait_s 0.3\n" + Shot("tube_score") +
      // The carve: the first button's first stunt, 2 tenths.
      "wait_s 2\n" + RideLow() +
      "tap " + b + "0\n"
      "wait_until state INWAVESTATE 4s\n"
      "wait_s 0.8\n" + Shot("carve") + Scored("CARVE", "+100") +
      "wait_s 0.3\n" + Shot("carve_score") +
      // The first button moved on to the 360 spin.
      "wait_s 2\n" + RideLow() +
      "tap " + b + "0\n"
      "wait_until state INWAVESTATE 4s\n"
      "wait_s 0.6\n" + Shot("spin") + Scored("360\u00b0 spin", "+350") +
      "wait_s 0.3\n" + Shot("spin_score") +
      "expect value score >= 950\n"
      "quit\n";
  const e2e::GameRun run = e2e::RunGame(dir, "stunts", script, server.baseUrl(), dir / "game");
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;
  for (const char* shot : {"bar", "carve", "carve_score", "spin", "spin_score", "tube", "tube_score"}) {
    EXPECT_TRUE(fs::exists(dir / (std::string(shot) + ".png"))) << shot;
  }
}

}  // namespace
