#pragma once
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <glm/vec2.hpp>

namespace tl {

class Engine;
class GameObject;

/// How frames are drawn: SDL's accelerated renderer (GL offscreen when headless, falling back to the
/// software renderer when no GL context can be made), SDL's software renderer, or not at all.
enum class RenderPath { Gpu, Software, None };

struct AppOptions {
  bool headless = false;              ///< no window; a manual clock at 1/60 s per frame
  std::string dataDir;                ///< empty: the XDG data folder
  std::string resourcesDir;           ///< scene documents and settings assets
  std::string contentDir;             ///< the baked bundles and catalogue
  std::string apiBaseUrl;             ///< the game server's address in place of the settings' one
  std::string contentServer;          ///< catalogue address to download content from; empty: contentDir
  std::string screenshotPath;         ///< with `frames`: write the frame after that many frames and exit
  float screenshotEvery = 0.f;        ///< s of real time; above 0, rewrite `screenshotPath` this often while running
  int frames = 0;                     ///< 0: run until quit (or the script ends)
  std::string scriptPath;
  int width = 1280, height = 720;     ///< px
  std::uint32_t seed = 0;             ///< 0: seeded from the clock
  RenderPath renderPath = RenderPath::Gpu;
  bool dumpTree = false;              ///< at the end of the run, print every live object's path
  std::string adScriptPath;           ///< outcomes of the simulated ads, one a line; empty: every ad fills
  std::string link;                   ///< the game's link it was opened with ("tidelark:?type=refer&code=AB12")
};

/// The game program: opens the data folder, the renderer (a window, or offscreen when headless),
/// audio, input and the scenes (the lobby first), then runs frames until asked to stop.
class App {
 public:
  explicit App(AppOptions options);
  ~App();
  /// Runs to the end; the process exit code (0 on success).
  int Run();

  /// Opens everything and loads the lobby; the exit code of a failed start, else 0. With `Step`,
  /// lets a caller (a benchmark) run the frames itself.
  int Start();
  /// Runs one frame and the script's commands around it; false when the game should stop, with
  /// the exit code in `exitCode`. The end of the script stops `Run` only.
  bool Step(int& exitCode);
  /// Whether the script (if any) has run all its commands.
  bool scriptFinished() const;

  /// The path of this program's executable, for what starts it again (reminder timers).
  static std::string ProgramPath();

  /// The screen point (px) of an object: the middle of a UI rectangle, or a world object seen by the
  /// main camera.
  static std::optional<glm::vec2> LocateOnScreen(GameObject* object);
  /// Prints the path of every object of the loaded scenes, one a line, as scripts name them
  /// ("LobbyCanvas/Screens/MainMenu"), with "(inactive)" after those not active in the hierarchy.
  static void DumpTree(std::ostream& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tl
