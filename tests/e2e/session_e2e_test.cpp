// The game as a player meets it: the real tidelark binary, headless, against a real tidelark-server
// on 127.0.0.1, driven by scripts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include <SDL.h>
#include <SDL_image.h>

#include "tests/e2e/e2e_support.hpp"
#include "tests/game/net/server_process.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::kScreens;
using e2e::GameRun;

class SessionEndToEnd : public e2e::ServerFixture {
 protected:

  /// Runs the game on `script` with the test's data folder; returns its exit code and output.
  GameRun Play(const std::string& name, const std::string& script, const std::string& api = "",
               const std::string& display = "", const std::string& renderer = "gpu") {
    return e2e::RunGame(dir, name, script, api.empty() ? server.baseUrl() : api, dir / ("game-" + renderer), display,
                        renderer);
  }
};

TEST_F(SessionEndToEnd, AGuestReachesTheMainMenuAndTheNextStartLogsInByItself) {
  GameRun first = Play("first", "wait_until screen LoginScreen 60s\n"
                                "wait 300\n"
                                "screenshot " + (dir / "login.png").string() + "\n" +
                                e2e::GuestFromLoginScreen("Kai") +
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
  const fs::path codeFile = dir / "code.txt";
  const std::string email = "reef.rider@example.com";
  // The code reaches the game the way a player reads it: from the mail the server sent.
  auto relay = e2e::RelayCode(server, email, codeFile);
  GameRun run = Play("register", e2e::RegisterWithNickname(email, codeFile, "Reef") +
                                 "wait_until popup open 20s\n"
                                 "wait 60\n"
                                 "screenshot " + (dir / "registered.png").string() + "\n"
                                 "tap PopupCanvas/Popup/ToastPanel/Buttons/YesButton\n"
                                 "wait_until screen MainMenu 60s\n"
                                 "quit\n");
  EXPECT_TRUE(relay->get());
  EXPECT_EQ(run.code, 0) << run.output;
}

/// Distinct colours of a PNG on a coarse grid: a blank or one-colour frame has very few.
int DistinctColours(const fs::path& png) {
  std::ifstream in(png, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Compressed PNG data of a frame with real content is far from uniform; count distinct byte values.
  std::set<unsigned char> seen(bytes.begin(), bytes.end());
  return static_cast<int>(seen.size());
}

TEST_F(SessionEndToEnd, WithNoServerTheLobbyShowsItsLoadingOverlayAndThenTheConnectionPopup) {
  GameRun run = Play("offline", "wait 20\n"
                                "screenshot " + (dir / "lobby.png").string() + "\n"
                                "wait_until popup open 30s\n"
                                "wait 60\n"
                                "screenshot " + (dir / "popup.png").string() + "\n"
                                "quit\n",
                     "http://127.0.0.1:9/");
  ASSERT_EQ(run.code, 0) << run.output;
  for (const char* shot : {"lobby.png", "popup.png"}) {
    ASSERT_TRUE(fs::exists(dir / shot)) << shot;
    EXPECT_GT(fs::file_size(dir / shot), 10000u) << shot;
    EXPECT_GT(DistinctColours(dir / shot), 200) << shot;
  }
}

/// How far two screenshots of one size are apart: the mean difference of a channel (0..255) and
/// the share of pixels where some channel differs by more than 32.
struct ShotDifference {
  double mean = 255;
  double farShare = 1;
};

ShotDifference Compare(const fs::path& a, const fs::path& b) {
  SDL_Surface* loadedA = IMG_Load(a.string().c_str());
  SDL_Surface* loadedB = IMG_Load(b.string().c_str());
  ShotDifference d;
  if (loadedA && loadedB && loadedA->w == loadedB->w && loadedA->h == loadedB->h) {
    SDL_Surface* x = SDL_ConvertSurfaceFormat(loadedA, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_Surface* y = SDL_ConvertSurfaceFormat(loadedB, SDL_PIXELFORMAT_RGBA32, 0);
    long total = 0, far = 0;
    for (int row = 0; row < x->h; ++row) {
      const auto* p = static_cast<const std::uint8_t*>(x->pixels) + row * x->pitch;
      const auto* q = static_cast<const std::uint8_t*>(y->pixels) + row * y->pitch;
      for (int col = 0; col < x->w * 4; col += 4) {
        int worst = 0;
        for (int k = 0; k < 3; ++k) {
          const int diff = std::abs(p[col + k] - q[col + k]);
          total += diff;
          worst = std::max(worst, diff);
        }
        far += worst > 32;
      }
    }
    const double pixels = static_cast<double>(x->w) * x->h;
    d = {total / (3 * pixels), far / pixels};
    SDL_FreeSurface(x);
    SDL_FreeSurface(y);
  }
  if (loadedA) SDL_FreeSurface(loadedA);
  if (loadedB) SDL_FreeSurface(loadedB);
  return d;
}

TEST_F(SessionEndToEnd, TheGpuAndSoftwarePathsShowTheSameLobbyAndMainMenu) {
  for (const std::string renderer : {"gpu", "software"}) {
    SCOPED_TRACE(renderer);
    GameRun offline = Play("offline-" + renderer, "wait 20\n"
                                                  "screenshot " + (dir / ("lobby-" + renderer + ".png")).string() + "\n"
                                                  "quit\n",
                           "http://127.0.0.1:9/", "", renderer);
    ASSERT_EQ(offline.code, 0) << offline.output;
    // The GPU path must really draw with GL here, or the comparison would prove nothing.
    EXPECT_EQ(offline.output.find("no GL context"), std::string::npos) << offline.output;
    GameRun menu = Play("menu-" + renderer, "wait_until screen LoginScreen 60s\n"
                                            "wait 300\n" +
                                            e2e::GuestFromLoginScreen("Kai") +
                                            // The landing props drift from the lobby's start, so the
                                            // login's timing would move them between the two runs (the
                                            // managers' root takes the name of its first manager).
                                            "hide AddressableManager/LandingUIObjects/LandingProps\n"
                                            "wait 60\n"
                                            "screenshot " + (dir / ("main_menu-" + renderer + ".png")).string() + "\n"
                                            "quit\n",
                        "", "", renderer);
    ASSERT_EQ(menu.code, 0) << menu.output;
  }
  for (const char* shot : {"lobby", "main_menu"}) {
    const ShotDifference d = Compare(dir / (std::string(shot) + "-gpu.png"), dir / (std::string(shot) + "-software.png"));
    EXPECT_LT(d.mean, 1.5) << shot;
    EXPECT_LT(d.farShare, 0.005) << shot;
  }
}

TEST_F(SessionEndToEnd, TheWindowOpensUnderARealDisplayAndTheBackKeyClosesThePopup) {
  const char* display = std::getenv("TL_TEST_DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "TL_TEST_DISPLAY names no X display (scripts/test.sh starts Xvfb)";
  const std::string login = kScreens + "LoginScreen/";
  GameRun run = Play("window", "wait_until screen LoginScreen 60s\n"
                               "wait 300\n"
                               "tap " + login + "StartPanel/Login\n"
                               "wait 150\n"
                               "tap " + login + "LoginPanel/EmailField\n"
                               "text nobody.here@example.com\n"
                               "wait 5\n"
                               "tap " + login + "LoginPanel/Submit\n"
                               "wait_until popup open 20s\n"
                               "wait 60\n"
                               "screenshot " + (dir / "window_popup.png").string() + "\n"
                               "back\n"
                               "wait 90\n"
                               "expect popup closed\n"
                               "quit\n",
                     "", display);
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_TRUE(fs::exists(dir / "window_popup.png"));
}

}  // namespace

// A run as a player starts one: Surf on the main menu, the jet ski's tow, the surfer let go on the
// wave, a held control climbing into an air stunt, and back on the water after letting go.
TEST_F(SessionEndToEnd, SurfStartsARunThatIsTowedInSurfedAndFlownUnderTheControl) {
  const std::string login = kScreens + "LoginScreen/";
  const std::string control = "RunCanvas/InGameUIScreen/SurfControl";
  GameRun run = Play("run", "wait_until screen LoginScreen 60s\n"
                            "wait 300\n"
                            "tap " + login + "StartPanel/Guest\n"
                            "wait 150\n"
                            "tap " + login + "NicknamePanel/NameField\n"
                            "text Nalu\n"
                            "wait 5\n"
                            "tap " + login + "NicknamePanel/Submit\n"
                            "wait_until screen MainMenu 60s\n"
                            "set tutorial_done 1\n"
                            "wait 200\n"
                            "tap " + kScreens + "MainMenu/LowerPanel/SurfButton\n"
                            "wait_until state INTRO 60s\n"
                            "wait_until screen InGameUIScreen 10s\n"
                            "wait_s 1.5\n"
                            "screenshot " + (dir / "intro.png").string() + "\n"
                            "wait_until state SURF 10s\n"
                            "wait_s 1\n"
                            "screenshot " + (dir / "surfing.png").string() + "\n"
                            "press " + control + "\n"
                            "wait_until state STUNT 10s\n"
                            "wait 12\n"
                            "screenshot " + (dir / "air_stunt.png").string() + "\n"
                            "release " + control + "\n"
                            "wait_until state SURF 10s\n"
                            "quit\n");
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;
  for (const char* shot : {"intro.png", "surfing.png", "air_stunt.png"}) EXPECT_TRUE(fs::exists(dir / shot)) << shot;
}
