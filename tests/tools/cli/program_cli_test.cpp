// The command lines of the four programs, run as a player or a developer types them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/tools/program_run.hpp"
#include "tools/cli/program_cli.hpp"

namespace {

using tooltest::ProgramRun;
using tooltest::RunProgram;

// The build supplies these paths as string literals. The tests paste them unquoted into shell
// command lines, so a path has to be a single shell word, without spaces.
const std::string kGame = TL_TIDELARK_BINARY;
const std::string kBake = TL_BAKE_BINARY;
const std::string kChargen = TL_CHARGEN_BINARY;
const std::string kChartool = TL_CHARTOOL_BINARY;

TEST(ProgramCommandLine, EveryProgramSaysItsVersionAndShowsItsDefaults) {
  // `helpOf` carries its own leading space because it is joined straight onto the program path.
  // The chartool row asks for the help of a subcommand, since its sample default belongs to an
  // option of that subcommand.
  const struct {
    std::string program, name, helpOf, someDefault;
  } programs[] = {
      {kGame, "tidelark", "", "--width INT:INT in [320 - 7680]=1280"},
      {kBake, "tidelark-bake", "", "--out TEXT=build/content"},
      {kChargen, "tidelark-chargen", "", "--preview TEXT"},
      {kChartool, "tidelark-chartool", " CaptureProfileImage", "--size INT:INT in [64 - 4096]=1028"},
  };
  for (const auto& p : programs) {
    const ProgramRun version = RunProgram(p.program + " --version");
    EXPECT_EQ(version.code, 0) << p.name;
    // The comparison is exact and covers stdout and stderr together, so a single extra line on
    // either stream fails it.
    EXPECT_EQ(version.out, p.name + " " + tl::cli::Version() + "\n");
    const ProgramRun help = RunProgram(p.program + p.helpOf + " --help");
    EXPECT_EQ(help.code, 0) << p.name;
    EXPECT_NE(help.out.find(p.someDefault), std::string::npos) << help.out;
  }
}

TEST(ProgramCommandLine, ABadCommandLineExitsWithTwoAndOneLineThatNamesTheMistake) {
  const struct {
    std::string command, says;
  } cases[] = {
      {kGame + " --frob", "tidelark: The following argument was not expected: --frob"},
      {kGame + " --frames -3", "--frames: Value -3 not in range"},
      {kGame + " --frames many", "--frames"},
      {kGame + " --width 20", "--width"},
      {kGame + " --api ftp://127.0.0.1/", "the address ftp://127.0.0.1/ must start with http:// or https://"},
      {kGame + " --api http:///path", "names no host"},
      {kGame + " --content-server 127.0.0.1:8700/content/catalog.json", "--content-server"},
      {kGame + " --script /nonexistent/script.txt", "/nonexistent/script.txt"},
      {kBake + " --frob", "tidelark-bake: The following argument was not expected: --frob"},
      {kChargen + " --frob", "tidelark-chargen: The following argument was not expected: --frob"},
      {kChargen, "--out is required"},
      {kChartool + " --frob", "tidelark-chartool: The following argument was not expected: --frob"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunProgram(c.command);
    // RunProgram reports -1 when the shell cannot be started or does not exit normally, so such a
    // run cannot pass for a usage error.
    EXPECT_EQ(run.code, tl::cli::kUsageError) << c.command << ": " << run.out;
    // Rows that hold only an option name, such as "--width", check that the message points at the
    // option and leave the rest of its wording free.
    EXPECT_NE(run.out.find(c.says), std::string::npos) << c.command << ": " << run.out;
    // Exactly one newline means that the message ends its line and no usage text follows it.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << c.command << ": " << run.out;
  }
}

TEST(ProgramCommandLine, AddressesMustBeHttpOrHttpsWithAHost) {
  const struct {
    std::string address;
    bool accepted;
  } cases[] = {
      {"http://127.0.0.1:8700/", true}, {"https://tidelark.example", true}, {"http://host:1/a?b=c", true},
      {"ftp://host/", false},           {"http://", false},                 {"http://:8700/", false},
      {"127.0.0.1:8700", false},        {"HTTP://host/", false},            {"http://user@host/", false},
      {"", false},
  };
  // A CLI11 validator returns an empty string for a value it accepts and the error text for one it
  // refuses. It may also rewrite the string it is given, so each check works on a copy of the
  // table's address.
  const CLI::Validator check = tl::cli::HttpUrl();
  for (const auto& c : cases) {
    std::string value = c.address;
    EXPECT_EQ(check(value).empty(), c.accepted) << c.address;
  }
}

TEST(ProgramCommandLine, ATransportErrorNamesTheAddressTheGameTried) {
  // Nothing listens on the discard port of the loopback address.
  const ProgramRun run = RunProgram(kGame + " --headless --frames 90 --data-dir " + std::string(TL_BINARY_DIR) +
                                    "/test-output/cli/game --api http://127.0.0.1:9/");
  // A refused connection is reported but does not fail the run: the game still plays its frames
  // and exits with 0.
  EXPECT_EQ(run.code, 0) << run.out;
  // The base address ends in a slash and the expected text has a single slash before the endpoint
  // name, so this also pins how the two are joined.
  EXPECT_NE(run.out.find("get_remoteconfig == failed: could not connect at http://127.0.0.1:9/get_remoteconfig"),
            std::string::npos)
      << run.out;
}

TEST(ProgramCommandLine, DumpTreePrintsTheScenePathsScriptsUse) {
  const ProgramRun run = RunProgram(kGame + " --headless --frames 3 --dump-tree --data-dir " +
                                    std::string(TL_BINARY_DIR) + "/test-output/cli/tree --api http://127.0.0.1:9/");
  EXPECT_EQ(run.code, 0) << run.out;
  // The newlines in these patterns are anchors. A leading one demands that the path begins its
  // line, as a path from the scene root does; a trailing one demands that nothing follows, while
  // any parents may stand in front.
  EXPECT_NE(run.out.find("# scene Lobby\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nLobbyCanvas/Screens/MainMenu"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("/LandingObjects/BoardStand/BoardHolder\n"), std::string::npos) << run.out;
}

TEST(ProgramCommandLine, TheGameKeepsAPictureOfItsScreenAndStopsCleanlyOnCtrlC) {
  const std::string dir = std::string(TL_BINARY_DIR) + "/test-output/cli/watch";
  // A picture left by an earlier run would satisfy the file check below even if this run wrote
  // none, so the folder starts empty.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string shot = dir + "/screen.png";
  // As play.sh runs it without a display: real-time frames, SDL's dummy drivers, then Ctrl-C.
  const ProgramRun run = RunProgram("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + kGame + " --data-dir " + dir +
                                    "/game --api http://127.0.0.1:9/ --screenshot " + shot +
                                    " --screenshot-every 0.5 & game=$!; sleep 4; kill -INT $game; wait $game");
  // The shell's exit code is that of its last command, `wait $game`, which is the game's own. A
  // shell without job control starts background jobs with SIGINT ignored, so the game has to
  // install its own handler; otherwise the signal has no effect and `wait` goes on waiting. A 0
  // therefore means that the game took the signal and ended by itself.
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_TRUE(std::filesystem::is_regular_file(shot));
  // The signal can arrive at any point of a frame, so the test also demands that no partial file
  // stays beside the picture.
  EXPECT_FALSE(std::filesystem::exists(shot + ".part"));
  EXPECT_EQ(RunProgram(kGame + " --screenshot-every 5").code, tl::cli::kUsageError) << "it needs --screenshot";
}

}  // namespace
