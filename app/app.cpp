/*
 * Starts the game, runs its frames and shuts it down, whether in a window or headless. Start opens
 * the data folder first, then builds the services, the renderer, the engine modules, the script
 * hooks and finally the lobby scene; later steps rely on earlier ones. Loop repeats Step, which
 * collects input, lets a script act, ticks the engine and checks the frame limit. Stop saves the
 * preferences and takes everything down, engine first, because the engine holds plain pointers to
 * objects owned by Impl. The script checks and settings reach the running game through its global
 * instances, so they test those for null.
 */
#include "app/app.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "app/script_player.hpp"
#include "engine/assets/asset_system.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/transform.hpp"
#include "engine/anim/animator_system.hpp"
#include "engine/input/input.hpp"
#include "engine/net/curl_http_client.hpp"
#include "engine/net/http_system.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/system_app_host.hpp"
#include "engine/platform/system_device_info.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sdl_renderer.hpp"
#include "engine/services/deep_link_service.hpp"
#include "engine/services/json_lines_analytics_sink.hpp"
#include "engine/services/link_socket.hpp"
#include "engine/services/notification_scheduler.hpp"
#include "engine/services/user_timers.hpp"
#include "engine/services/push_client.hpp"
#include "engine/services/simulated_ad_provider.hpp"
#include "engine/storage/data_folder.hpp"
#include "engine/storage/player_prefs.hpp"
#include "engine/storage/preferences.hpp"
#include "engine/storage/resources.hpp"
#include "engine/tween/tween_system.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/frame/game_manager.hpp"
#include "game/level/level_data_manager.hpp"
#include "game/level/spawn_objects.hpp"
#include "game/lobby/main_menu_hooks.hpp"
#include "game/missions/missions_tracking.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"
#include "engine/ui/rect_transform_utility.hpp"

namespace tl {

namespace {

// Passed to the engine as the length of a headless frame, and to the script as its frame step in
// windowed runs too.
constexpr float kHeadlessFrame = 1.f / 60.f;  // s

// Set by SIGINT and SIGTERM: the frame loop then ends the run as a quit does, saving what it saves.
volatile std::sig_atomic_t stopRequested = 0;

// Does nothing but store the flag, since little else is allowed inside a signal handler; Loop
// reads it between frames.
void RequestStop(int) { stopRequested = 1; }

/// Writes the frame to a file beside `path` and renames it over `path`, so a reader never sees half
/// a picture.
std::string ReplaceScreenshot(Renderer& renderer, const std::string& path) {
  // The partial file sits in the same folder as the target, so the rename stays within one file
  // system and replaces the old picture in one step.
  const std::string partial = path + ".part";
  // A failed save returns before the rename, so the previous picture stays in place. An empty
  // string from this function means success.
  if (auto err = renderer.SaveScreenshotPng(partial)) return std::string("screenshot ") + path + ": " + ToString(*err);
  std::error_code ec;
  std::filesystem::rename(partial, path, ec);
  if (ec) {
    std::filesystem::remove(partial, ec);
    return "screenshot " + path + ": " + ec.message();
  }
  return {};
}
constexpr float kScreenDpi = 160.f;           // a desktop window stands in for a phone screen

// Gives nullopt only when the file cannot be opened; an empty file gives an empty string. Binary
// mode keeps the bytes as they are on disk.
std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// Scene builders read their documents from the resources folder when the scene loads.
void RegisterSceneFromFile(Engine& engine, const std::string& name, int buildIndex, const std::string& path) {
  // The builder captures path and name by value because it runs at scene load, long after this
  // function's arguments are gone. The document is therefore read anew on each load.
  engine.scenes().RegisterScene(name, buildIndex, [path, name](Scene& scene) {
    auto text = ReadText(path);
    if (!text) {
      Log::Warn("scene \"", name, "\": no document at ", path, "; the scene is empty");
      return;
    }
    // With exceptions turned off, a syntax error yields a discarded value, which the next line
    // turns into a log entry and an empty scene.
    json doc = json::parse(*text, nullptr, false);
    if (doc.is_discarded()) {
      Log::Error("scene \"", name, "\": ", path, " is not valid JSON");
      return;
    }
    std::vector<std::string> errors;
    // Problems found while building are collected and logged as warnings; they do not abort the
    // load.
    InstantiateScene(doc, scene, &errors);
    for (auto& e : errors) Log::Warn("scene \"", name, "\": ", e);
  });
}

/// The checks scripts can make of the game ("expect screen MainMenu", "wait_until popup closed").
void RegisterScriptChecks() {
  // Each check returns its verdict and puts into detail either what it found or how it should be
  // called. Wrong arguments count as a failed check, not as an error of their own.
  ScriptChecks& checks = ScriptChecks::Instance();
  checks.Register("screen", [](const std::vector<std::string>& args, std::string& detail) {
    if (args.size() != 1) {
      detail = "screen takes the name of a screen";
      return false;
    }
    // Before the screens manager exists the current screen reads as None, so an early check fails,
    // or keeps waiting, without touching a null pointer.
    ScreenName current = ScreensManager::instance ? ScreensManager::instance->currentScreen() : ScreenName::None;
    detail = "the current screen is " + std::string(ToString(current));
    return ToString(current) == args[0];
  });
  checks.Register("text", [](const std::vector<std::string>& args, std::string& detail) {
    if (args.size() < 2) {
      detail = "text takes an object path and the text it should show";
      return false;
    }
    std::string expected;
    // The script's words arrive as separate arguments and are joined again with single spaces: the
    // arguments Title, Play, now expect the text "Play now" at Title.
    for (std::size_t i = 1; i < args.size(); ++i) expected += (i > 1 ? " " : "") + args[i];
    GameObject* go = GameObject::Find(args[0]);
    Text* text = go ? go->GetComponent<Text>() : nullptr;
    if (!text) {
      detail = "no text at " + args[0];
      return false;
    }
    detail = args[0] + " shows \"" + text->text + "\"";
    return text->text == expected;
  });
  checks.Register("image", [](const std::vector<std::string>& args, std::string& detail) {
    if (args.size() != 2 || (args[1] != "loaded" && args[1] != "empty")) {
      detail = "image takes an object path and loaded or empty";
      return false;
    }
    GameObject* go = GameObject::Find(args[0]);
    UiImage* image = go ? go->GetComponent<UiImage>() : nullptr;
    if (!image) {
      detail = "no image at " + args[0];
      return false;
    }
    // A sprite whose texture was released draws nothing, so the texture must still be alive.
    const RenderSystem* render = Engine::Current().Service<RenderSystem>();
    // Three things must hold: the image has a sprite, the render system is there, and the renderer
    // still knows the size of the texture.
    const bool loaded = image->sprite && render && render->renderer().TextureSize(image->sprite.texture).has_value();
    detail = args[0] + (loaded ? " shows a sprite" : " shows no sprite");
    // Compares the finding with the wish, so "empty" passes exactly when loaded is false.
    return loaded == (args[1] == "loaded");
  });
  checks.Register("state", [](const std::vector<std::string>& args, std::string& detail) {
    if (args.size() != 1) {
      detail = "state takes the name of a player state";
      return false;
    }
    GameManager* hub = GameManager::instance;
    // The hub can exist without a surfer, so both are tested before the state is read.
    ISurfer* surfer = hub ? hub->playerStateMachine.Get() : nullptr;
    if (!surfer) {
      detail = "there is no surfer";
      return false;
    }
    const std::string current(ToString(surfer->CurrentPlayerState()));
    detail = "the surfer's state is " + current;
    return current == args[0];
  });
  checks.Register("world", [](const std::vector<std::string>& args, std::string& detail) {
    // Indexed by the numeric value of the movement state, so the order must follow the enum. A
    // value past the six names is reported as its number, for example 6 as "6".
    static constexpr const char* kNames[] = {"WAIT_FOR_INTRO",  "MOVING",           "WAIT_FOR_BOSS",
                                             "WAIT_FOR_POWERUP", "WAIT_FOR_STUNT", "WAIT_FOR_RESPAWN"};
    if (args.size() != 1) {
      detail = "world takes the name of a world-movement state";
      return false;
    }
    GameManager* hub = GameManager::instance;
    ILevelDataView* level = hub ? hub->levelDataManager.Get() : nullptr;
    if (!level) {
      detail = "there is no level data";
      return false;
    }
    const auto index = static_cast<std::size_t>(level->ObstacleMovmentCase());
    const std::string current = index < std::size(kNames) ? kNames[index] : std::to_string(index);
    detail = "the world is " + current;
    return current == args[0];
  });
  checks.Register("value", [](const std::vector<std::string>& args, std::string& detail) {
    GameManager* hub = GameManager::instance;
    if (args.size() != 3 || !hub) {
      detail = args.size() != 3 ? "value takes a run value, an operator and a number" : "there is no hub";
      return false;
    }
    // Built on each call, so the captured hub pointer is never kept beyond the check. Every reader
    // converts to double, which lets one comparison serve them all.
    const std::map<std::string, std::function<double()>> values = {
        {"score", [hub] { return static_cast<double>(hub->InGameScore()); }},
        {"distance", [hub] { return static_cast<double>(hub->inGameRideDistance); }},
        {"coins", [hub] { return static_cast<double>(hub->InGameCoinsCollected()); }},
        {"multiplier", [hub] { return static_cast<double>(hub->InGameScoreMultiplier()); }},
        {"speed", [hub] { return static_cast<double>(hub->playerSpeed); }},
        {"rideTime", [hub] { return static_cast<double>(hub->inGameRideTime); }},
        {"height", [hub] {
           // Without a surfer or its transform the height reads as 0, so a check such as "height
           // <= 0" passes then.
           ISurfer* surfer = hub->playerStateMachine.Get();
           tl::Transform* t = surfer ? surfer->playerTransform() : nullptr;
           return t ? static_cast<double>(t->position().y) : 0.0;
         }}};
    const auto value = values.find(args[0]);
    char* end = nullptr;
    const double number = std::strtod(args[2].c_str(), &end);
    // The number must use up its whole argument: "12" is accepted, while "12m" leaves end at the m
    // and an empty argument leaves it at the start, and both are refused.
    if (value == values.end() || end == args[2].c_str() || *end != '\0') {
      detail = "unknown run value or number: " + args[0] + " " + args[2];
      return false;
    }
    const double v = value->second();
    detail = args[0] + " is " + std::to_string(v);
    const std::string& op = args[1];
    if (op == "<") return v < number;
    if (op == "<=") return v <= number;
    // An exact comparison of doubles. It suits whole counts such as coins; for values that grow by
    // fractions, such as rideTime, the ordered operators are the dependable choice.
    if (op == "==") return v == number;
    if (op == ">=") return v >= number;
    if (op == ">") return v > number;
    detail = "the operator is one of <, <=, ==, >=, >";
    return false;
  });
  checks.Register("active", [](const std::vector<std::string>& args, std::string& detail) {
    if (args.size() != 1) {
      detail = "active takes an object path";
      return false;
    }
    GameObject* go = GameObject::Find(args[0]);
    // A missing object and an inactive one both fail the check, but the detail tells them apart.
    detail = !go ? "no object at " + args[0] : args[0] + (go->activeInHierarchy() ? " is active" : " is not active");
    return go && go->activeInHierarchy();
  });
  checks.Register("popup", [](const std::vector<std::string>& args, std::string& detail) {
    // No popup manager counts as closed. Wrong arguments replace the detail written here with the
    // usage text.
    bool open = PopupManager::instance && PopupManager::instance->isActive();
    detail = std::string("the popup is ") + (open ? "open" : "closed");
    if (args.size() != 1 || (args[0] != "open" && args[0] != "closed")) {
      detail = "popup takes open or closed";
      return false;
    }
    return open == (args[0] == "open");
  });
}

/// The run values scripts can set up ("set endless_life 1"), so a scripted run reaches what a
/// player reaches with practice.
void RegisterScriptSettings() {
  ScriptSettings& settings = ScriptSettings::Instance();
  // Shared by the numeric settings, which copy it into their own closures. It writes detail only
  // when the text is not entirely a number, and the callers build on that to choose their message.
  auto number = [](const std::string& text, double& out, std::string& detail) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0') {
      detail = "\"" + text + "\" is not a number";
      return false;
    }
    return true;
  };
  // Obstacles pass harmlessly while it is 1, as with the developer's endless-life switch.
  settings.Register("endless_life", [](const std::string& value, std::string& detail) {
    GameManager* hub = GameManager::instance;
    if (!hub || (value != "0" && value != "1")) {
      detail = hub ? "endless_life is 0 or 1" : "there is no hub";
      return false;
    }
    hub->hasCollision = value == "1";
    return true;
  });
  // Plays on as a player who has finished the first-run tutorial: no tutorial in the next run, and
  // that run's upload tells the server, as the tutorial's own end does.
  settings.Register("tutorial_done", [](const std::string& value, std::string& detail) {
    GameManager* hub = GameManager::instance;
    if (!hub || value != "1") {
      detail = hub ? "tutorial_done takes 1" : "there is no hub";
      return false;
    }
    // Both fields change together: the flag governs the tutorial, and the "Y" is the value the
    // upload carries.
    hub->isOnBoarding = false;
    hub->onBoarding = "Y";
    return true;
  });
  settings.Register("distance", [number](const std::string& value, std::string& detail) {
    GameManager* hub = GameManager::instance;
    double d = 0;
    // Evaluated left to right, so the number is parsed only when there is a hub, and its sign is
    // looked at only when parsing worked. A detail still empty afterwards means that the sign was
    // the problem.
    if (!hub || !number(value, d, detail) || d < 0) {
      if (!hub) detail = "there is no hub";
      else if (detail.empty()) detail = "a distance is not negative";
      return false;
    }
    hub->inGameRideDistance = static_cast<float>(d);
    return true;
  });
  // The XP the run has gathered, as if its XP pickups had been taken.
  settings.Register("xp", [number](const std::string& value, std::string& detail) {
    GameManager* hub = GameManager::instance;
    double xp = 0;
    // The round trip through int rejects fractions: 12.5 becomes 12, which differs from 12.5,
    // while 12 stays 12 and passes.
    if (!hub || !number(value, xp, detail) || xp < 0 || xp != static_cast<int>(xp)) {
      if (!hub) detail = "there is no hub";
      else if (detail.empty()) detail = "XP is a whole number, not negative";
      return false;
    }
    hub->InGameXPGained = static_cast<int>(xp);
    return true;
  });
}

}  // namespace

// Owns everything that the engine and the global accessors merely point to. Members are destroyed
// in reverse order, which would take the renderer and the HTTP client away before the engine that
// uses them, so Stop resets the engine explicitly first.
struct App::Impl {
  AppOptions options;
  std::unique_ptr<Engine> engine;
  // The engine is given this object's address as a service. It stays valid because Impl lives on
  // the heap and does not move.
  std::optional<DataFolder> folder;
  std::unique_ptr<Preferences> prefs;
  std::unique_ptr<Resources> resources;
  std::unique_ptr<SystemDeviceInfo> device;
  std::unique_ptr<SystemAppHost> host;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<CurlHttpClient> http;
  std::unique_ptr<SimulatedAdProvider> ads;
  std::unique_ptr<JsonLinesAnalyticsSink> analytics;
  std::unique_ptr<NotificationScheduler> reminders;
  // The reminder scheduler holds a pointer to this, so it must outlive it: Stop resets the
  // reminders, while the timers go with Impl.
  std::unique_ptr<SystemdUserTimers> userTimers;
  bool handedOff = false;  ///< the link went to the game already running; this start ends at once
  // Not owned: the same object as renderer when that is an SDL one, and null when nothing is
  // drawn.
  SdlRenderer* sdl = nullptr;
  // Owned by the engine as a module, so it must not be used after the engine is reset.
  Input* input = nullptr;
  ScriptPlayer script;
  ScriptPlayer::Hooks hooks;
  bool hasScript = false;
  // Whether the engine was last told that the application is paused; it keeps PollWindowEvents
  // from sending the same change twice.
  bool paused = false;
  // Counts finished engine ticks and is compared with options.frames in Step.
  int frame = 0;

  int Start();
  int Loop();
  bool Step(int& exitCode);
  void PollWindowEvents();
  void Stop();
};

// Only stores the options; nothing is opened until Start.
App::App(AppOptions options) : impl_(std::make_unique<Impl>()) { impl_->options = std::move(options); }

// Cleans up after a failed or handed-off start and after callers that drive Step themselves. After
// a full Run it does nothing, since the engine is already gone.
App::~App() { impl_->Stop(); }

int App::Run() {
  int code = impl_->Start();
  // A link handed to another process returns code 0 here without running a frame; the destructor
  // does the cleanup.
  if (code != 0 || impl_->handedOff) return code;
  code = impl_->Loop();
  // Must come before Stop, because the tree is read from the current engine's scenes.
  if (impl_->options.dumpTree) DumpTree(std::cout);
  impl_->Stop();
  return code;
}

int App::Start() { return impl_->Start(); }

bool App::Step(int& exitCode) { return impl_->Step(exitCode); }

// True without a script as well, so a caller waiting for the end of the script does not wait for
// one that was never loaded.
bool App::scriptFinished() const { return !impl_->hasScript || impl_->script.finished(); }

namespace {

// Walks depth first, printing a parent before its children. Each level passes its full path down,
// so Screens under LobbyCanvas is printed as LobbyCanvas/Screens.
void DumpObject(std::ostream& out, GameObject& object, const std::string& parentPath) {
  const std::string path = parentPath.empty() ? object.name() : parentPath + "/" + object.name();
  out << path << (object.activeInHierarchy() ? "" : "  (inactive)") << "\n";
  for (Transform* child : object.transform()->children()) DumpObject(out, *child->gameObject(), path);
}

}  // namespace

void App::DumpTree(std::ostream& out) {
  Engine* engine = Engine::TryCurrent();
  // Prints nothing when no engine is running, for instance after Stop.
  if (!engine) return;
  for (Scene* scene : engine->scenes().AllScenes()) {
    out << "# scene " << scene->name() << "\n";
    for (GameObject* root : scene->GetRootGameObjects()) DumpObject(out, *root, "");
  }
}

std::string App::ProgramPath() {
  std::error_code ec;
  // On Linux this link names the running executable, whatever the working directory or the name it
  // was started by. If it cannot be read, the bare program name is returned.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("tidelark") : self.string();
}

std::optional<glm::vec2> App::LocateOnScreen(GameObject* object) {
  if (!object) return std::nullopt;
  // UI objects are recognised by the kind of their transform and need no camera. Others go through
  // the main camera, and without one they have no place on the screen.
  if (auto* rect = dynamic_cast<RectTransform*>(object->transform())) return RectTransformUtility::ScreenCenter(*rect);
  Camera* camera = Camera::main();
  if (!camera) return std::nullopt;
  glm::vec3 p = camera->WorldToScreenPoint(object->transform()->position());
  return glm::vec2(p.x, p.y);
}

// Returns 0 or the exit code of the failure. On an early return the members not yet made stay
// null, which Stop allows for.
int App::Impl::Start() {
  EngineConfig config;
  config.manualClock = options.headless;
  // A seed of 0 stands for "not set" and is replaced by the low 32 bits of the clock's count, so
  // runs differ; any other seed is used as given and can be repeated.
  config.randomSeed = options.seed ? options.seed
                                   : static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  engine = std::make_unique<Engine>(config);

  DataFolderResult opened = DataFolder::Open(options.dataDir);
  if (!opened.ok()) {
    Log::Error("cannot open the data folder: ", opened.status.message);
    return 1;
  }
  folder = *opened.folder;
  engine->SetService<DataFolder>(&*folder);
  // One game per data folder: a second start hands its link to the running one and ends.
  const std::string linkSocket = LinkSocket::PathFor(folder->persistentDataPath());
  // The tests run in order: only an accepted link is offered to a running game, and only a
  // successful handover ends this start. When no game takes it, the start goes on and keeps the
  // link as its own launch link.
  if (!options.link.empty() && DeepLinkService::IsAcceptedLink(options.link) && LinkSocket::Forward(linkSocket, options.link)) {
    Log::Info("The link went to the game already running on this data folder");
    handedOff = true;
    return 0;
  }
  auto& deepLinks = engine->EnsureModule<DeepLinkService>(*engine);
  if (!options.link.empty()) deepLinks.SetLaunchLink(options.link);
  // Failing to listen is not fatal: the game runs on, and only links from later starts are lost to
  // it.
  if (std::string why; !deepLinks.ListenForForwardedLinks(linkSocket, why)) {
    Log::Warn("Links from later starts will not reach this game: ", why);
  }
  engine->EnsureModule<LocalPushClient>(*engine, folder->persistentDataPath());
  // Headless runs keep their reminders on file without putting them on the desktop.
  reminders = std::make_unique<NotificationScheduler>(folder->persistentDataPath() + NotificationScheduler::kFileName,
                                                      options.headless ? nullptr : MakeDesktopNotificationPresenter("Tidelark"));
  engine->SetService<NotificationScheduler>(reminders.get());
  if (!options.headless) {
    // Reminders due while the game is closed come from a user timer where the desktop keeps them.
    userTimers = std::make_unique<SystemdUserTimers>();
    // This is the command line the timer runs later. The flag leads main to deliver the reminders
    // without creating an App, and the explicit data folder makes it look at the same files as
    // this run.
    reminders->DeliverWhileClosedWith(userTimers.get(),
                                      {App::ProgramPath(), "--deliver-reminders", "--data-dir", folder->persistentDataPath()});
    if (!reminders->DeliversWhileClosed()) Log::Info("No user timers on this desktop; reminders due while the game is closed show at its next start");
  }
  analytics = std::make_unique<JsonLinesAnalyticsSink>(folder->persistentDataPath() + JsonLinesAnalyticsSink::kFileName);
  // The sink is installed as a plain pointer; the object stays owned by Impl.
  Analytics::SetSink(analytics.get());
  resources = std::make_unique<Resources>(options.resourcesDir);
  engine->SetService<Resources>(resources.get());
  if (!options.apiBaseUrl.empty()) {
    // The network settings name the server; --api points the game at another one.
    json settings = json::parse(resources->Load("NetworkConfigSO").value_or("{}"), nullptr, false);
    if (!settings.is_object()) settings = json::object();
    settings["baseRemoteApiUrl"] = options.apiBaseUrl;
    resources->Override("NetworkConfigSO", settings.dump());
  }
  prefs = std::make_unique<Preferences>(*folder);
  PlayerPrefs::Install(prefs.get());
  device = std::make_unique<SystemDeviceInfo>(folder->persistentDataPath());
  device->SetScreen(options.width, options.height, kScreenDpi);
  DeviceInfo::Install(device.get());
  // Quitting through the host only asks the engine to quit; the next Step sees the request and
  // ends the run.
  host = std::make_unique<SystemAppHost>([this] { engine->Quit(); });
  AppHost::Install(host.get());

  std::string error;
  if (options.renderPath != RenderPath::None) {
    SdlRendererDef def;
    def.width = options.width;
    def.height = options.height;
    def.software = options.renderPath == RenderPath::Software;
    def.target = options.headless ? SdlRendererDef::Target::Offscreen : SdlRendererDef::Target::Window;
    auto sdlRenderer = SdlRenderer::Create(def, &error);
    // Only a windowed start gets this second attempt, as a headless one has already asked for the
    // offscreen target.
    if (!sdlRenderer && !options.headless) {
      Log::Warn("no window (", error, "); running offscreen");
      def.target = SdlRendererDef::Target::Offscreen;
      sdlRenderer = SdlRenderer::Create(def, &error);
    }
    if (sdlRenderer) {
      // The plain pointer is taken before ownership moves into renderer, which knows only the
      // general interface. Window and graphics device queries need the SDL type.
      sdl = sdlRenderer.get();
      device->SetGraphicsDeviceName(sdl->GraphicsDeviceName());
      renderer = std::move(sdlRenderer);
    } else {
      Log::Warn("no renderer (", error, "); nothing is drawn");
    }
  }
  // From here on there is a renderer in every case, so the render system, the screenshot hook and
  // the UI need no null test for it.
  if (!renderer) renderer = std::make_unique<NullRenderer>();
  engine->EnsureModule<RenderSystem>(*renderer);
  // The UI lays itself out for the renderer's output size, which it finds as this service.
  engine->SetService<Renderer>(renderer.get());
  input = &engine->EnsureModule<Input>();
  engine->EnsureModule<TweenSystem>(*engine);
  engine->EnsureModule<AnimatorSystem>(*engine);
  http = std::make_unique<CurlHttpClient>();
  // The module keeps working with the client owned by Impl, which is why Stop resets the client
  // after the engine.
  engine->EnsureModule<HttpSystem>(*engine, *http);
  if (sdl && sdl->window()) SDL_StopTextInput();  // typing starts when a field takes focus

  if (!options.headless) {
    if (auto backend = SdlMixerBackend::Open()) {
      AudioSystem::Get().SetBackend(std::move(backend));
    } else {
      Log::Warn("no audio device; sounds are silent");
    }
  }

  hooks.input = input;
  hooks.locate = &App::LocateOnScreen;
  hooks.quit = [this] { engine->Quit(); };
  hooks.theme = [](const std::string& name) -> std::string {
    LevelDataManager* level = LevelDataManager::Instance;
    if (!level) return "there is no run to change the theme of";
    const auto named = [&name](const tl::Ref<ThemeData>& t) { return t && t->gameObject()->name() == name; };
    // Looks for the name before changing anything. Without this, an unknown name would keep the
    // loop below turning through the themes without end.
    if (std::none_of(level->themeData.begin(), level->themeData.end(), named)) return "no theme named \"" + name + "\"";
    // Each step is a theme change as the game makes it, to the next theme in the list.
    while (!named(level->themeData[level->_currentThemeIndex])) level->ChangeTheme();
    return "";
  };
  hooks.boss = [](const std::string& name) -> std::string {
    LevelDataManager* level = LevelDataManager::Instance;
    SpawnObjects* spawner = level ? level->GetSpawnObjects.Get() : nullptr;
    if (!spawner) return "there is no run to choose the boss of";
    const ThemeData* theme = level->GetCurrentThemeData();
    if (!theme) return "the run has no theme";
    for (const SpawnableStruct& row : theme->spawnableObjects) {
      if (row.spawnObjectType != SpawnObjectType::BOSS) continue;
      for (const std::string& key : row.props.propsItems) {
        // The slash makes the whole last part of the key match: "shark" finds "bosses/shark" but
        // not "bosses/bigshark".
        if (key.ends_with("/" + name)) {
          // Narrows the spawner's choice to this single key. The first match in the theme's boss
          // rows wins, and the theme's own list is left as it is.
          spawner->bossSpawnItems.propsItems = {key};
          return "";
        }
      }
    }
    return "the theme has no boss \"" + name + "\"";
  };
  hooks.stuntEnergy = [](float value) {
    IStuntSelector* bar = GameManager::instance ? GameManager::instance->stuntSelection.Get() : nullptr;
    if (bar) bar->SetEnergySliderValue(value);
    // Reports whether there was a bar to set, so the script can tell a missing run from success.
    return bar != nullptr;
  };
  hooks.screenshot = [this](const std::string& path) -> std::string {
    auto err = renderer->SaveScreenshotPng(path);
    return err ? std::string("screenshot ") + path + ": " + ToString(*err) : std::string();
  };
  RegisterScriptChecks();
  RegisterScriptSettings();
  ads = std::make_unique<SimulatedAdProvider>();
  if (!options.adScriptPath.empty()) {
    auto text = ReadText(options.adScriptPath);
    // An ad script that cannot be read or parsed fails the start with code 1, so a run does not go
    // on with outcomes nobody asked for.
    if (!text || !ads->LoadScript(*text, error)) {
      Log::Error(options.adScriptPath, ": ", text ? error : "cannot be read");
      return 1;
    }
  }
  engine->SetService<AdProvider>(ads.get());
  MainMenuHooks::startRunMissions = [](const nlohmann::json* missions) { MissionsTracking::StartRun(missions); };
  if (!options.scriptPath.empty()) {
    auto text = ReadText(options.scriptPath);
    if (!text) {
      Log::Error("cannot read the script ", options.scriptPath);
      return 1;
    }
    // Loaded before any scene, so a broken script ends the start with code 1 before the lobby is
    // built.
    if (!script.Load(*text, error)) {
      Log::Error(options.scriptPath, ": ", error);
      return 1;
    }
    hasScript = true;
  }

  // Content comes from the server when one is named, else straight from the baked folder.
  AssetSystemConfig assets;
  // Set in both cases; only the source of the content below depends on whether a server was named.
  assets.builtinCatalogPath = options.contentDir + "/catalog.json";
  if (options.contentServer.empty()) {
    assets.localContentFolder = options.contentDir;
  } else {
    assets.catalogUrl = options.contentServer;
  }
  engine->EnsureModule<AssetSystem>(*engine).InitializeAsync(assets);

  // Scene documents nest these by path ("prefabs/screens/login_screen").
  std::vector<std::string> prefabErrors;
  // The folder must be added before LoadScene, since the builders resolve nested prefabs from this
  // library. A prefab that fails is logged and left out, and the start continues.
  PrefabLibrary::Instance().AddFolder(options.resourcesDir, "prefabs", &prefabErrors);
  for (const auto& e : prefabErrors) Log::Error("prefab ", e, "; skipped");
  RegisterSceneFromFile(*engine, "Lobby", 0, options.resourcesDir + "/scenes/lobby.json");
  RegisterSceneFromFile(*engine, "Game", 1, options.resourcesDir + "/scenes/game.json");
  // Comes last because the scene's objects may use any of the services and modules set up above.
  engine->scenes().LoadScene("Lobby");
  return 0;
}

void App::Impl::PollWindowEvents() {
  // Headless, offscreen and undrawn runs have no window to take events from; they end by script,
  // frame limit, quit request or signal.
  if (!sdl || !sdl->window()) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) {
      engine->Quit();
      continue;
    }
    if (event.type == SDL_WINDOWEVENT) {
      // Minimising a window may bring both a minimise and a focus-lost event. The paused flag lets
      // the first one pause the game and makes the second do nothing; resuming works the same way.
      bool hide = event.window.event == SDL_WINDOWEVENT_MINIMIZED || event.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
      bool show = event.window.event == SDL_WINDOWEVENT_RESTORED || event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
      if (hide && !paused) {
        paused = true;
        engine->SendApplicationPause(true);
      } else if (show && paused) {
        paused = false;
        engine->SendApplicationPause(false);
      }
      continue;
    }
    // Only events that are neither a quit nor a window change reach the input module.
    HandleSdlEvent(event, *input);
  }
}

int App::Impl::Loop() {
  // Whole microseconds: 1000000 / 60 gives 16666, a little under a sixtieth of a second.
  const auto framePeriod = std::chrono::microseconds(1000000 / 60);
  const auto shotPeriod = std::chrono::duration<float>(options.screenshotEvery);
  auto lastShot = std::chrono::steady_clock::now();
  bool shotFailed = false;
  // Cleared before the handlers are installed, so a signal left over from an earlier run in this
  // process does not end this one.
  stopRequested = 0;
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  int code = 0;
  // The flag is tested between frames, so a signal lets the current frame finish and Run then goes
  // on to Stop, which saves.
  while (!stopRequested) {
    auto started = std::chrono::steady_clock::now();
    if (!Step(code)) break;
    // The end of a script ends the run only without a frame limit; with one, the frames continue
    // until the limit is reached.
    if (hasScript && script.finished() && options.frames == 0) break;
    if (options.screenshotEvery > 0.f && std::chrono::steady_clock::now() - lastShot >= shotPeriod) {
      // Reset before writing, so a failed or slow write also waits a full period before the next
      // try.
      lastShot = std::chrono::steady_clock::now();
      const std::string err = ReplaceScreenshot(*renderer, options.screenshotPath);
      if (!err.empty() && !shotFailed) Log::Error(err);  // once: the same failure would repeat every period
      // A success clears the flag, so a new failure after it is logged again.
      shotFailed = !err.empty();
    }
    // Measured from the start of this frame: one that took 10 ms waits about 6.7 ms, and one that
    // overran goes on at once. Headless runs do not wait and go as fast as they can.
    if (!options.headless) std::this_thread::sleep_until(started + framePeriod);
  }
  if (stopRequested) Log::Info("stopped by a signal; saving and quitting");
  return code;
}

bool App::Impl::Step(int& exitCode) {
  // Exit codes: 0 for a quit or a reached frame limit, 1 when the final screenshot fails, 2 for a
  // script error.
  exitCode = 0;
  if (engine->quitRequested()) return false;
  // Opens the input frame before window events and script commands add to it, so that the tick
  // below sees both.
  input->BeginFrame();
  PollWindowEvents();
  if (hasScript && !script.BeforeFrame(hooks, kHeadlessFrame)) {
    Log::Error(script.error());
    exitCode = 2;
    return false;
  }
  // Headless runs use the manual clock chosen in Start and advance it by a fixed step; windowed
  // runs pass 0 because the engine's clock is not manual there.
  engine->Tick(options.headless ? kHeadlessFrame : 0.f);
  ++frame;
  if (hasScript) {
    if (!script.AfterFrame(hooks)) {
      Log::Error(script.error());
      exitCode = 2;
      return false;
    }
  }
  // Tested after the tick, so a limit of 1 runs exactly one frame: frame becomes 1, the picture is
  // written and the run ends.
  if (options.frames > 0 && frame >= options.frames) {
    if (!options.screenshotPath.empty()) {
      std::string err = hooks.screenshot(options.screenshotPath);
      if (!err.empty()) {
        Log::Error(err);
        exitCode = 1;
      }
    }
    return false;
  }
  return true;
}

void App::Impl::Stop() {
  // Makes a second call harmless, as when the destructor follows a finished Run.
  if (!engine) return;
  engine->Quit();
  // Preferences are missing when the start ended early, at the data folder or at a handed-over
  // link.
  if (prefs) prefs->Save();
  engine->Shutdown();
  // The modules go with the engine, and only then are the client, ads, analytics, reminders and
  // renderer they refer to released.
  engine.reset();
  http.reset();
  ads.reset();
  analytics.reset();
  reminders.reset();
  // Withdraws the global pointer before Impl destroys the preferences it refers to.
  PlayerPrefs::Install(nullptr);
  renderer.reset();
}

}  // namespace tl
