/*
 * Plays a script against the character workbench with no window and a fixed time step. It loads
 * the script and the scene document, sets up an offscreen renderer and an engine with its modules,
 * loads the content catalogue and the scene, and then steps script and engine together frame by
 * frame. The script acts through the hooks and inspects the bench through the "workbench" check.
 * The result is 0 when the script or a quit ends the run, 1 when setup fails and 2 when the script
 * fails or runs too long.
 */
#include "tools/chartool/workbench_run.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "app/script_player.hpp"
#include "engine/anim/animator_system.hpp"
#include "engine/assets/asset_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/input/input.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sdl_renderer.hpp"
#include "engine/storage/resources.hpp"
#include "engine/tween/tween_system.hpp"
#include "game/characters/charc_maker_n_anim.hpp"
#include "tools/chartool/test_char_n_anim.hpp"

namespace tl::chartool {

namespace {

namespace fs = std::filesystem;

constexpr const char* kScene = "scenes/char_workbench";
constexpr const char* kWorkbenchObject = "Workbench";
// The script and the engine are given the same step, so timing does not depend on the machine's
// speed.
constexpr float kFrame = 1.f / 60.f;
constexpr int kCatalogFrames = 600;
constexpr int kMostFrames = 60 * 60 * 10;  // ten minutes of frames: a script that never ends is stopped

}  // namespace

int RunTestCharNAnim(const WorkbenchOptions& options, std::ostream& errors) {
  std::ifstream scriptFile(options.scriptPath);
  std::stringstream scriptText;
  scriptText << scriptFile.rdbuf();
  ScriptPlayer script;
  std::string error;
  if (!scriptFile || !script.Load(scriptText.str(), error)) {
    errors << options.scriptPath << ": " << (scriptFile ? error : "cannot be read") << "\n";
    return 1;
  }
  Resources resources(options.resourcesDir);
  const std::optional<std::string> sceneText = resources.Load(kScene);
  // A missing document becomes null and a malformed one a discarded value, so the one `is_object`
  // test below catches both.
  const json scene = sceneText ? json::parse(*sceneText, nullptr, false) : json();
  if (!scene.is_object()) {
    errors << "no readable workbench document " << kScene << " in " << options.resourcesDir << "\n";
    return 1;
  }
  SdlRendererDef def;
  def.target = SdlRendererDef::Target::Offscreen;
  def.width = options.width;
  def.height = options.height;
  std::unique_ptr<SdlRenderer> renderer = SdlRenderer::Create(def, &error);
  if (!renderer) {
    errors << "no offscreen renderer: " << error << "\n";
    return 1;
  }
  EngineConfig config;
  config.manualClock = true;
  // Declared after `resources` and `renderer`, which its services and modules refer to, so it is
  // destroyed before them.
  Engine engine(config);
  engine.SetService<Resources>(&resources);
  engine.EnsureModule<RenderSystem>(*renderer);
  Input& input = engine.EnsureModule<Input>();
  engine.EnsureModule<TweenSystem>(engine);
  engine.EnsureModule<AnimatorSystem>(engine);
  AssetSystemConfig assets;
  assets.builtinCatalogPath = (fs::path(options.contentDir) / "catalog.json").string();
  assets.localContentFolder = options.contentDir;
  auto init = engine.EnsureModule<AssetSystem>(engine).InitializeAsync(assets);
  // Gives up after `kCatalogFrames`; an unfinished load fails the status test below just like a
  // failed one.
  engine.TickUntil([&] { return init.IsDone(); }, kCatalogFrames);
  if (init.Status() != AsyncOperationStatus::Succeeded) {
    errors << "cannot read the content in " << options.contentDir << ": " << init.OperationException() << "\n";
    engine.Shutdown();
    return 1;
  }
  std::vector<std::string> sceneErrors;
  engine.scenes().RegisterScene("Workbench", 0, [&](Scene& s) { InstantiateScene(scene, s, &sceneErrors); });
  engine.scenes().LoadScene("Workbench");
  // The scene's errors and objects are looked at only after this tick. Errors are reported without
  // ending the run; a missing workbench ends it.
  engine.Tick(kFrame);
  for (const auto& e : sceneErrors) errors << kScene << ": " << e << "\n";
  GameObject* object = GameObject::Find(kWorkbenchObject);
  Ref<TestCharNAnim> bench(object ? object->GetComponent<TestCharNAnim>() : nullptr);
  if (!bench) {
    errors << kScene << " has no " << kWorkbenchObject << " object with a TestCharNAnim\n";
    engine.Shutdown();
    return 1;
  }

  // `bench` is captured as a `Ref`, so a check made after the object is gone still gets an answer.
  ScriptChecks::Instance().Register("workbench", [bench](const std::vector<std::string>& args, std::string& detail) {
    const std::string what = args.empty() ? "" : args[0];
    if (!bench) {
      detail = "the workbench is gone";
      return false;
    }
    if (what == "idle") {
      detail = "the workbench is still loading";
      return !bench->busy();
    }
    if (what == "built") {
      auto* maker = bench->gameObject()->GetComponent<CharcMakerNAnim>();
      detail = "no built character stands on the workbench";
      // The base body alone already provides an animator, so the maker's character is asked for
      // too.
      return !bench->busy() && bench->animator() && maker && maker->characterObj();
    }
    if ((what == "holds" || what == "lacks") && args.size() == 2) {
      // A part or material the workbench holds by its key text ("_Hair_", "_Skin_Mat_").
      const std::vector<std::string> keys = bench->loadedKeys();
      const bool held = std::find(keys.begin(), keys.end(), args[1]) != keys.end();
      detail = "the workbench " + std::string(held ? "holds " : "does not hold ") + args[1];
      // For "lacks _Hair_" with hair held this is true == false, so the check fails.
      return held == (what == "holds");
    }
    detail = "workbench checks are \"idle\", \"built\", \"holds KEY\" and \"lacks KEY\", not \"" + what + "\"";
    return false;
  });
  ScriptPlayer::Hooks hooks;
  hooks.input = &input;
  hooks.locate = &App::LocateOnScreen;
  hooks.quit = [&engine] { engine.Quit(); };
  hooks.screenshot = [&renderer](const std::string& path) -> std::string {
    auto err = renderer->SaveScreenshotPng(path);
    return err ? std::string("screenshot ") + path + ": " + ToString(*err) : std::string();
  };
  int code = 0;
  for (int frame = 0; !script.finished() && !engine.quitRequested(); ++frame) {
    if (frame >= kMostFrames) {
      errors << options.scriptPath << ": stopped after ten minutes of frames\n";
      code = 2;
      break;
    }
    // Input is prepared, then the script acts, then the engine ticks, so that what the script
    // feeds in is there for the same frame. AfterFrame runs once that frame is done.
    input.BeginFrame();
    if (!script.BeforeFrame(hooks, kFrame)) {
      code = 2;
      break;
    }
    engine.Tick(kFrame);
    if (!script.AfterFrame(hooks)) {
      code = 2;
      break;
    }
  }
  // The time limit has already printed its own message, so the script's error is added only if
  // there is one.
  if (code == 2 && !script.error().empty()) errors << options.scriptPath << ": " << script.error() << "\n";
  engine.Shutdown();
  return code;
}

}  // namespace tl::chartool
