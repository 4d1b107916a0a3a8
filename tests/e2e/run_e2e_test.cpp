// A whole run as a player meets it: the real tidelark binary, headless, against a real
// tidelark-server on 127.0.0.1, from the main menu through the run and its wipe-out to the result
// screen; and a game that stops while its result is on the way sends it at the next start.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/e2e_support.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::kScreens;

class RunEndToEnd : public e2e::ServerFixture {
 protected:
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

  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

};

TEST_F(RunEndToEnd, ARunEndsOnTheResultScreenWithTheServersFiguresAndGoesHome) {
  int code = -1;
  const std::string out = Play("run", GuestToFirstRun() +
                                          "wait_s 6\n"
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
  for (const char* shot : {"hud.png", "result.png"}) EXPECT_TRUE(fs::exists(dir / shot)) << shot;
}

TEST_F(RunEndToEnd, AGameStoppedDuringTheUploadSendsTheResultAtTheNextStart) {
  int code = -1;
  // The game quits in the frame the result screen shows, before the server's answer is read.
  std::string out = Play("stopped", GuestToFirstRun() + "wait_until screen ResultScreen 120s\nquit\n", code);
  ASSERT_EQ(code, 0) << out;
  ASSERT_TRUE(Pending()) << "the result is saved before it is sent";

  out = Play("next_start", "wait_until screen MainMenu 60s\nwait 60\nquit\n", code);
  ASSERT_EQ(code, 0) << out;
  const std::size_t resend = out.find("update_score ::Start");
  const std::size_t dashboard = out.find("get_dashboarddetails ::Start");
  ASSERT_NE(resend, std::string::npos) << out;
  EXPECT_LT(resend, dashboard);
  EXPECT_EQ(Count(out, "API == update_score == HTTP 200 status S"), 1) << out;
  EXPECT_FALSE(Pending());

  // A third start has nothing left to send.
  out = Play("third_start", "wait_until screen MainMenu 60s\nquit\n", code);
  ASSERT_EQ(code, 0) << out;
  EXPECT_EQ(out.find("update_score"), std::string::npos) << out;
}

}  // namespace
