#pragma once
// Runs the real tidelark binary for the end-to-end tests: headless (or under an X display), on a
// script, against a server address, with a data folder of its own.
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/game/net/server_process.hpp"

namespace e2e {

/// The JSON document at `path`; a discarded value when it is missing or malformed.
inline nlohmann::json ReadJson(const std::filesystem::path& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
}

struct GameRun {
  int code = -1;
  std::string output;
};

/// Writes `script` to dir/name.script, runs the game on it with `dataDir` and `api` on the render path
/// `renderer` ("gpu" or "software") and `extraArgs` (a leading space before each), keeps its
/// output in dir/name.log and returns its exit code and output.
inline GameRun RunGame(const std::filesystem::path& dir, const std::string& name, const std::string& script,
                       const std::string& api, const std::filesystem::path& dataDir, const std::string& display = "",
                       const std::string& renderer = "gpu", const std::string& extraArgs = "") {
  const std::filesystem::path path = dir / (name + ".script");
  std::ofstream(path) << script;
  const std::string mode = display.empty() ? " --headless" : "";
  const std::string game = std::string(TL_TIDELARK_BINARY) + mode + " --renderer " + renderer + " --seed 11 --data-dir " +
                           dataDir.string() + " --api " + api + " --script " + path.string() + extraArgs + " 2>&1";
  // The X and GL client libraries keep allocations to the end; their leaks are not the game's.
  const std::string command =
      display.empty() ? game
                      : "DISPLAY=" + display + " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " + game;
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

}  // namespace e2e

namespace e2e {

inline const std::string kScreens = "LobbyCanvas/Screens/";

/// The script lines that type `nickname` on the login screen's nickname step and submit it.
inline std::string SubmitNickname(const std::string& nickname) {
  const std::string panel = kScreens + "LoginScreen/NicknamePanel/";
  return "tap " + panel + "NameField\ntext " + nickname + "\nwait 5\ntap " + panel + "Submit\n";
}

/// The script lines that play as a guest called `nickname` from the login screen to the main menu.
/// A new guest's first run is the tutorial; unless `withTutorial`, the guest plays on as one who
/// has finished it, so runs start as runs.
inline std::string GuestFromLoginScreen(const std::string& nickname, bool withTutorial = false) {
  return "tap " + kScreens + "LoginScreen/StartPanel/Guest\n"
         "wait 150\n" +
         SubmitNickname(nickname) + "wait_until screen MainMenu 60s\n" + (withTutorial ? "" : "set tutorial_done 1\n");
}

/// The script lines that take a first start in as a guest called `nickname`, up to the main menu.
inline std::string GuestToMainMenu(const std::string& nickname, bool withTutorial = false) {
  return "wait_until screen LoginScreen 60s\n"
         "wait 300\n" +
         GuestFromLoginScreen(nickname, withTutorial);
}

/// The server arguments for the tree's rules as `change` edits them, written to
/// test-output/e2e/<name>-<test name>.json. The tests of one fixture run side by side as processes
/// of their own, so each writes its own file: one test rewriting a shared file while another's
/// server read it handed that server half a document.
inline std::vector<std::string> RulesChangedBy(const std::string& name,
                                               const std::function<void(nlohmann::json&)>& change) {
  const std::filesystem::path dir = std::filesystem::path(TL_BINARY_DIR) / "test-output" / "e2e";
  std::filesystem::create_directories(dir);
  nlohmann::json rules = ReadJson(std::filesystem::path(TL_SOURCE_DIR) / "server/config/rules.json");
  change(rules);
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string testName = test != nullptr ? std::string("-") + test->name() : std::string();
  const std::filesystem::path path = dir / (name + testName + ".json");
  std::ofstream(path) << rules.dump(2);
  return {"--rules", path.string()};
}

/// The server arguments for the tree's rules with the XP levels `xpLevels` (the XP each level takes).
inline std::vector<std::string> RulesWithXpLevels(const std::string& name, const nlohmann::json& xpLevels) {
  return RulesChangedBy(name, [&](nlohmann::json& rules) { rules["xp_levels"] = xpLevels; });
}

/// The server arguments that hand out the build's baked content, the profile pictures among it.
inline std::vector<std::string> ServeBakedContent() {
  return {"--content", (std::filesystem::path(TL_BINARY_DIR) / "content").string()};
}

/// A test with a server of its own and a folder for its runs under test-output/e2e/<test name>.
class ServerFixture : public ::testing::Test {
 protected:
  /// `rulesChange` replaces keys of the rules' sections, as `nettest::ServerProcess` takes it.
  explicit ServerFixture(const std::vector<std::string>& serverArgs = {},
                         const nlohmann::json& rulesChange = nlohmann::json::object())
      : server(rulesChange, serverArgs) {}
  void SetUp() override {
    ASSERT_TRUE(server.running());
    dir = std::filesystem::path(TL_BINARY_DIR) / "test-output" / "e2e" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }

  nettest::ServerProcess server;
  std::filesystem::path dir;
};

/// The script lines that register `email` on the login screen, type the one-time code from
/// `codeFile` and submit `nickname`; the registration toast comes next.
inline std::string RegisterWithNickname(const std::string& email, const std::filesystem::path& codeFile,
                                        const std::string& nickname) {
  const std::string login = kScreens + "LoginScreen/";
  return "wait_until screen LoginScreen 60s\n"
         "wait 300\n"
         "tap " + login + "StartPanel/Register\n"
         "wait 150\n"
         "tap " + login + "RegisterPanel/EmailField\n"
         "text " + email + "\n"
         "wait 5\n"
         "tap " + login + "RegisterPanel/Terms\n"
         "tap " + login + "RegisterPanel/Submit\n"
         "wait 150\n"
         "tap " + login + "OtpPanel/CodeField\n"
         "type_file " + codeFile.string() + "\n"
         "wait 5\n"
         "tap " + login + "OtpPanel/Submit\n"
         "wait 150\n" +
         SubmitNickname(nickname);
}

/// Relays the newest one-time code the server mailed to an address into a file, the way a player
/// reads it from the mail, for as long as the game may ask for it: a loaded machine can take minutes
/// to reach the code field, so the relay runs until `get` says the game is done.
class CodeRelay {
 public:
  CodeRelay(const nettest::ServerProcess& server, std::string email, std::filesystem::path file, std::string spent)
      : done_(std::async(std::launch::async, [this, &server, email = std::move(email), file = std::move(file),
                                               spent = std::move(spent)] {
          while (!stop_) {
            const std::string code = server.LatestCode(email);
            if (!code.empty() && code != spent) {
              std::ofstream(file) << code;
              return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
          return false;
        })) {}
  CodeRelay(const CodeRelay&) = delete;
  CodeRelay& operator=(const CodeRelay&) = delete;
  ~CodeRelay() { get(); }

  /// Called once the game has run: whether a code reached the file.
  bool get() {
    stop_ = true;
    if (done_.valid()) result_ = done_.get();
    return result_;
  }

 private:
  std::atomic<bool> stop_{false};
  bool result_ = false;
  std::future<bool> done_;
};

/// Starts relaying the code mailed to `email` into `file` as soon as there is one other than `spent`.
inline std::unique_ptr<CodeRelay> RelayCode(const nettest::ServerProcess& server, const std::string& email,
                                            const std::filesystem::path& file, const std::string& spent = "") {
  return std::make_unique<CodeRelay>(server, email, file, spent);
}

}  // namespace e2e
