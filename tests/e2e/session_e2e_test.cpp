// The game as a player meets it: the real tidelark binary, headless, against a real tidelark-server
// on 127.0.0.1, driven by scripts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <string>
#include <thread>

#include "tests/game/net/server_process.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kScreens = "LobbyCanvas/Screens/";

struct GameRun {
  int code = -1;
  std::string output;
};

class SessionEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running());
    dir = fs::path(TL_BINARY_DIR) / "test-output" / "e2e" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }

  /// Runs the game on `script` with the test's data folder; returns its exit code and output.
  GameRun Play(const std::string& name, const std::string& script) {
    const fs::path path = dir / (name + ".script");
    std::ofstream(path) << script;
    const std::string command = std::string(TL_TIDELARK_BINARY) + " --headless --seed 11 --data-dir " +
                                (dir / "game").string() + " --api " + server.baseUrl() + " --script " +
                                path.string() + " 2>&1";
    GameRun run;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buf[4096];
      while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) run.output.append(buf, n);
      int status = pclose(pipe);
      run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::ofstream(dir / (name + ".log")) << run.output;
    return run;
  }

  nettest::ServerProcess server;
  fs::path dir;
};

TEST_F(SessionEndToEnd, AGuestReachesTheMainMenuAndTheNextStartLogsInByItself) {
  const std::string login = kScreens + "LoginScreen/";
  GameRun first = Play("first", "wait_until screen LoginScreen 60s\n"
                                "wait 30\n"
                                "screenshot " + (dir / "login.png").string() + "\n"
                                "tap " + login + "StartPanel/Guest\n"
                                "wait 90\n"
                                "tap " + login + "NicknamePanel/NameField\n"
                                "text Kai\n"
                                "tap " + login + "NicknamePanel/Submit\n"
                                "wait_until screen MainMenu 60s\n"
                                "wait 60\n"
                                "expect text " + kScreens + "MainMenu/UpperPanel/NameButton/Name Kai\n"
                                "screenshot " + (dir / "main_menu.png").string() + "\n"
                                "quit\n");
  ASSERT_EQ(first.code, 0) << first.output;
  EXPECT_TRUE(fs::exists(dir / "login.png"));
  EXPECT_TRUE(fs::exists(dir / "main_menu.png"));

  // The stored session takes the second start straight to the main menu.
  GameRun second = Play("second", "wait_until screen MainMenu 60s\n"
                                  "expect text " + kScreens + "MainMenu/UpperPanel/NameButton/Name Kai\n"
                                  "quit\n");
  EXPECT_EQ(second.code, 0) << second.output;
}

TEST_F(SessionEndToEnd, ARegistrationByEMailTakesTheCodeFromTheServersOutbox) {
  const std::string login = kScreens + "LoginScreen/";
  const fs::path codeFile = dir / "code.txt";
  const std::string email = "reef.rider@example.com";
  // The code reaches the game the way a player reads it: from the mail the server sent.
  auto relay = std::async(std::launch::async, [&] {
    for (int i = 0; i < 600; ++i) {
      std::string code = server.LatestCode(email);
      if (!code.empty()) {
        std::ofstream(codeFile) << code;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  });
  GameRun run = Play("register", "wait_until screen LoginScreen 60s\n"
                                 "wait 30\n"
                                 "tap " + login + "StartPanel/Register\n"
                                 "wait 60\n"
                                 "tap " + login + "RegisterPanel/EmailField\n"
                                 "text " + email + "\n"
                                 "tap " + login + "RegisterPanel/Terms\n"
                                 "tap " + login + "RegisterPanel/Submit\n"
                                 "wait 90\n"
                                 "tap " + login + "OtpPanel/CodeField\n"
                                 "type_file " + codeFile.string() + "\n"
                                 "tap " + login + "OtpPanel/Submit\n"
                                 "wait 90\n"
                                 "tap " + login + "NicknamePanel/NameField\n"
                                 "text Reef\n"
                                 "tap " + login + "NicknamePanel/Submit\n"
                                 "wait_until screen MainMenu 60s\n"
                                 "quit\n");
  EXPECT_TRUE(relay.get());
  EXPECT_EQ(run.code, 0) << run.output;
}

}  // namespace
