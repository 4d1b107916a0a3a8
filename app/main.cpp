/*
 * Turns the command line into AppOptions and runs the game, or only delivers due reminders.
 * Defaults are filled in first, so options not given keep them; parsing and its checks come next,
 * and may already end the program. The reminder mode branches off before an App exists, so it
 * opens no engine or window. Otherwise the last derived options are set and App::Run supplies the
 * exit code.
 */
#include <map>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/app.hpp"
#include "engine/services/notification_scheduler.hpp"
#include "tools/cli/program_cli.hpp"

#ifndef TL_DEFAULT_RESOURCES
// A relative path, so it holds from the project's folder; the build can define another one.
#define TL_DEFAULT_RESOURCES "content/resources"
#endif
#ifndef TL_DEFAULT_CONTENT
#define TL_DEFAULT_CONTENT "build/content"
#endif

namespace {

constexpr int kMaxFrames = 100'000'000;  // about 19 days at 60 frames a second
// 6 * 3600 = 21600 s, that is six hours, after which the waiting process need not linger.
constexpr double kReminderClickWaitSeconds = 6 * 3600.0;  // s a delivered reminder may wait for its click

}  // namespace

int main(int argc, char** argv) {
  tl::AppOptions options;
  options.resourcesDir = TL_DEFAULT_RESOURCES;
  options.contentDir = TL_DEFAULT_CONTENT;
  CLI::App cli{"Tidelark: the surfing game"};
  tl::cli::Prepare(cli, "tidelark");
  cli.add_flag("--headless", options.headless, "Run without a window, frames at a fixed 1/60 s");
  cli.add_option("--data-dir", options.dataDir, "Folder for the player's files (empty: the XDG data folder)");
  cli.add_option("--resources", options.resourcesDir, "Folder of scene documents and settings")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--content", options.contentDir, "Folder of the baked bundles and catalogue");
  cli.add_option("--api", options.apiBaseUrl, "The game server's address, e.g. http://127.0.0.1:8700/ (empty: the settings' one)")
      ->check(tl::cli::HttpUrl());
  cli.add_option("--content-server", options.contentServer,
                 "Download content from this catalogue address, e.g. http://127.0.0.1:8700/content/catalog.json")
      ->check(tl::cli::HttpUrl());
  // Kept so that --screenshot-every can demand it: rewriting a picture needs a path to write to.
  CLI::Option* screenshot =
      cli.add_option("--screenshot", options.screenshotPath, "Write the frame after --frames frames as PNG, then exit");
  // The range starts at 0.5, so 0 cannot be given; it remains the default that means no repeated
  // pictures.
  cli.add_option("--screenshot-every", options.screenshotEvery,
                 "Instead, keep running and rewrite the --screenshot file this often (s of real time)")
      ->check(CLI::Range(0.5f, 3600.f))
      ->needs(screenshot);
  cli.add_option("--frames", options.frames, "Frames to run (0: until quit)")->check(CLI::Range(0, kMaxFrames));
  cli.add_option("--script", options.scriptPath, "Play timed input from a file")->check(CLI::ExistingFile);
  cli.add_option("--width", options.width, "Window or frame width (px)")->check(CLI::Range(320, 7680));
  cli.add_option("--height", options.height, "Window or frame height (px)")->check(CLI::Range(240, 4320));
  cli.add_option("--seed", options.seed, "Seed of the random source (0: from the clock)");
  // The keys must match the names in the IsMember check below, as the lookup after parsing throws
  // for a missing key.
  const std::map<std::string, tl::RenderPath> paths{
      {"gpu", tl::RenderPath::Gpu}, {"software", tl::RenderPath::Software}, {"none", tl::RenderPath::None}};
  std::string renderPath = "gpu";
  cli.add_option("--renderer", renderPath,
                 "gpu: GL (offscreen when headless), the software renderer when no GL context can be made; "
                 "software; none: draws nothing")
      ->check(CLI::IsMember({"gpu", "software", "none"}))
      ->capture_default_str();
  cli.add_option("--ad-script", options.adScriptPath,
                 "Outcomes of the simulated ads, one a line, as \"rewarded: skip\" or \"interstitial: load-fail:204\"")
      ->check(CLI::ExistingFile);
  // Has no dashes, so it is positional: the desktop can pass the link as a plain argument.
  cli.add_option("link", options.link,
                 "A tidelark: link to open; a game already running on the same data folder takes it instead");
  cli.add_flag("--dump-tree", options.dumpTree, "When the run ends, print the path of every live object");
  bool deliverReminders = false;
  cli.add_flag("--deliver-reminders", deliverReminders,
               "Show the reminders that are due on the desktop and wait for a click, which starts the game "
               "(a user timer runs this while the game is closed)");
  // A returned code means the program should end now, so nothing below runs on a command line that
  // was not accepted.
  if (auto code = tl::cli::Parse(cli, argc, argv)) return *code;
  if (deliverReminders) {
    // The command that a click on a reminder starts. It repeats the data folder when one was
    // given, so the game opens with the same player's files.
    std::vector<std::string> game = {tl::App::ProgramPath()};
    if (!options.dataDir.empty()) game.insert(game.end(), {"--data-dir", options.dataDir});
    return tl::DeliverNotificationsWhileClosed(options.dataDir, game, kReminderClickWaitSeconds);
  }
  options.renderPath = paths.at(renderPath);
  // A screenshot path alone means one frame and one picture. With --screenshot-every 5 the count
  // stays 0, and the game runs on while the picture is rewritten.
  if (!options.screenshotPath.empty() && options.screenshotEvery <= 0.f && options.frames == 0) options.frames = 1;
  tl::App app(std::move(options));
  return app.Run();
}
