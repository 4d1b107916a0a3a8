// A new guest's first run is the tutorial, played through as a player would on the real binaries:
// the greeting, the lifted HUD groups, the in-wave and air-stunt messages, the end; the run's result
// then tells the server, so the next run is an ordinary one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/e2e_support.hpp"

namespace fs = std::filesystem;

namespace {

using e2e::kScreens;

class TutorialEndToEnd : public e2e::ServerFixture {
 protected:
  std::string Shot(const std::string& name) const { return "screenshot " + (dir / (name + ".png")).string() + "\n"; }
};

TEST_F(TutorialEndToEnd, ANewGuestsFirstRunIsTheTutorialAndTheNextRunIsNot) {
  const std::string panels = "RunCanvas/InGameUIScreen/TutorialOverlay/OnBoarding/";
  const std::string control = "RunCanvas/InGameUIScreen/SurfControl";
  const std::string hold = "press " + control + "\nwait 10\nrelease " + control + "\n";
  // A message waits for its next button, then for the player to hold the control again.
  const auto message = [&](const std::string& text) {
    return "wait_until active " + panels + "MessagePanel 120s\n" +
           (text.empty() ? "" : "expect text " + panels + "MessagePanel/Text " + text + "\n");
  };
  const std::string next = "tap " + panels + "MessagePanel/Next\nwait 5\n" + hold;
  const e2e::GameRun run = e2e::RunGame(
      dir, "tutorial",
      e2e::GuestToMainMenu("sam", true) +
          "wait 200\n"
          "tap " + kScreens + "MainMenu/LowerPanel/SurfButton\n"
          "wait_until screen InGameUIScreen 60s\n"
          "wait_until active " + panels + "IntroPanel 120s\n"
          "wait 30\n" +
          Shot("intro") + hold +
          "wait_until active " + panels + "ProfilePanel 60s\n"
          "wait 30\n" +
          Shot("profile_lifted") +
          "tap " + panels + "ProfilePanel/Next\n"
          "wait_until active " + panels + "InfoPanel 60s\n"
          "wait 30\n"
          "tap " + panels + "InfoPanel/Next\n"
          "wait 5\n" + hold +
          // The bar fills as the surfer rides; a player waits for it, the script does not.
          "stunt_energy 0.25\n"
          "wait_until active " + panels + "StuntPanel 60s\n"
          "wait 30\n"
          "tap RunCanvas/InGameUIScreen/StuntPanel/StuntSelection/Buttons/StuntButton0\n"
          "wait 5\n" + hold +
          message("Stay in the highlighted zone to perform In-Wave tricks.") + next +
          message("") + next +  // the trick's outcome, praised or not
          message("Surf from bottom to top to perform Aerial tricks.") +
          "tap " + panels + "MessagePanel/Next\n"
          "wait 5\n"
          "press " + control + "\n"
          "wait 40\n"
          "release " + control + "\n" +
          message("Well done! You are good to explore the Surfing Adventure.") + "wait 30\n" + Shot("last_message") + next +
          "wait_until world MOVING 60s\n"
          "wait_until screen ResultScreen 300s\n"
          "wait_s 5\n"
          "tap RunCanvas/ResultScreen/ButtonGroup/Home\n"
          "wait_until screen MainMenu 60s\n"
          "wait 200\n"
          "tap " + kScreens + "MainMenu/LowerPanel/SurfButton\n"
          "wait_until state SURF 60s\n"
          "wait_s 1\n"
          "expect world MOVING\n"  // in the tutorial the world waits for it
          "quit\n",
      server.baseUrl(), dir / "game");
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("API == update_score == HTTP 200 status S"), std::string::npos) << run.output;
  for (const char* shot : {"intro.png", "profile_lifted.png", "last_message.png"}) EXPECT_TRUE(fs::exists(dir / shot)) << shot;
}

}  // namespace
