// A whole run as a player meets it: the real tidelark binary, headless, against a real
// tidelark-server on 127.0.0.1, from the main menu through the run and its wipe-out to the result
// screen; and a game that stops while its result is on the way sends it at the next start.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/game/net/server_process.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kScreens = "LobbyCanvas/Screens/";

class RunEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running());
    dir = fs::path(TL_BINARY_DIR) / "test-output" / "e2e" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }

  /// Runs the game on `script` over the test's one data folder; returns its output (and the exit code).
  std::string Play(const std::string& name, const std::string& script, int& code) {
    const fs::path path = dir / (name + ".script");
    std::ofstream(path) << script;
    const std::string command = std::string(TL_TIDELARK_BINARY) + " --headless --seed 11 --data-dir " +
                                (dir / "game").string() + " --api " + server.baseUrl() + " --script " +
                                path.string() + " 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buf[4096];
      while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
      const int status = pclose(pipe);
      code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::ofstream(dir / (name + ".log")) << output;
    return output;
  }
  bool Pending() const { return fs::exists(dir / "game" / "lastsurfdata.dat"); }

  static std::string GuestToFirstRun() {
    const std::string login = kScreens + "LoginScreen/";
    return "wait_until screen LoginScreen 60s\n"
           "wait 300\n"
           "tap " + login + "StartPanel/Guest\n"
           "wait 150\n"
           "tap " + login + "NicknamePanel/NameField\n"
           "text Nalu\n"
           "wait 5\n"
           "tap " + login + "NicknamePanel/Submit\n"
           "wait_until screen MainMenu 60s\n"
           "wait 200\n"
           "tap " + kScreens + "MainMenu/LowerPanel/SurfButton\n"
           "wait_until screen InGameUIScreen 60s\n";
  }

  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  nettest::ServerProcess server;
  fs::path dir;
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
