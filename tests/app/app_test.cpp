/*
 * Runs the game binary as a separate process and judges it from outside, by its exit code, its
 * output and the files it leaves. The tests share a fixture that gives each one a scratch
 * directory, and the paths passed on the command line all lie inside it.
 */
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>

#include "tests/tools/program_run.hpp"

namespace {

namespace fs = std::filesystem;

tooltest::ProgramRun RunGame(const std::string& args) {
  return tooltest::RunProgram(std::string(TL_TIDELARK_BINARY) + " --headless --seed 7 " + args);
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests running at the same time out of each other's files.
    dir = fs::temp_directory_path() / ("tl-app-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

/// Distinct colours in a PNG, counted on a coarse grid.
int DistinctColours(const fs::path& png) {
  SDL_Surface* loaded = IMG_Load(png.string().c_str());
  // 0 means the picture could not be read, so a count of 1 or more also proves that the PNG
  // decodes.
  if (!loaded) return 0;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  std::set<std::uint32_t> colours;
  for (int y = 0; y < s->h; y += 8) {
    for (int x = 0; x < s->w; x += 8) {
      // The pitch is in bytes and may include padding, so dividing it by the 4 bytes of a pixel
      // gives the true step between rows.
      colours.insert(static_cast<std::uint32_t*>(s->pixels)[y * (s->pitch / 4) + x]);
    }
  }
  SDL_FreeSurface(s);
  return static_cast<int>(colours.size());
}

TEST_F(AppTest, HeadlessRunWritesTheScreenshotAfterTheAskedFrames) {
  fs::path shot = dir / "lobby.png";
  tooltest::ProgramRun run = RunGame("--data-dir " + (dir / "data").string() + " --screenshot " + shot.string() + " --frames 5");
  ASSERT_EQ(run.code, 0) << run.out;
  ASSERT_TRUE(fs::exists(shot)) << run.out;
  EXPECT_GT(fs::file_size(shot), 100u);
  EXPECT_GE(DistinctColours(shot), 1);
  EXPECT_TRUE(fs::exists(dir / "data" / "device_id"));
}

TEST_F(AppTest, AScriptRunsToItsEndAndAFailedCheckEndsTheGameWithAnError) {
  // The temporary stream closes at the end of the statement, so the script is complete before the
  // game starts.
  std::ofstream(dir / "ok.script") << "wait 3\nscreenshot " << (dir / "s.png").string() << "\nquit\n";
  tooltest::ProgramRun ok = RunGame("--data-dir " + (dir / "data").string() + " --script " + (dir / "ok.script").string());
  EXPECT_EQ(ok.code, 0) << ok.out;
  EXPECT_TRUE(fs::exists(dir / "s.png"));

  // With no quit in this script, the failed check itself has to end the game, with code 2.
  std::ofstream(dir / "bad.script") << "wait 1\nexpect no-such-check\n";
  tooltest::ProgramRun bad = RunGame("--data-dir " + (dir / "data").string() + " --script " + (dir / "bad.script").string());
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.out.find("no check named \"no-such-check\""), std::string::npos) << bad.out;
}

}  // namespace
