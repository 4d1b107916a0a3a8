/*
 * Runs a whole portrait capture offscreen: it reads the record list, makes the output folder, sets
 * up an engine around the rig scene and hands the records to the CaptureProfileImage component
 * found there. The component then works through them in its own routines while
 * RunCaptureProfileImage ticks the engine. Outcomes come back through a callback that fills the
 * report. A setup failure writes to the error stream and ends the run early, whereas a failed
 * record is counted and the run goes on.
 */
#include "tools/chartool/capture_run.hpp"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/anim/animator_system.hpp"
#include "engine/assets/asset_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sdl_renderer.hpp"
#include "engine/storage/resources.hpp"
#include "tools/chartool/capture_profile_image.hpp"
#include "tools/chartool/portrait_list.hpp"

namespace tl::chartool {

namespace {

namespace fs = std::filesystem;

constexpr const char* kRigScene = "scenes/profile_capture";
constexpr const char* kRigObject = "ProfileRig/ProfileCapture";
constexpr int kFramesPerRecord = 60 * 60;  // a minute of game time at 60 frames a second
constexpr int kCatalogFrames = 600;

std::optional<std::string> ReadFile(const std::string& path) {
  // Binary mode keeps the bytes as they are on disk. An unreadable file gives nullopt, which stays
  // distinct from an empty one.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::optional<PortraitList> ReadRecords(const std::string& listPath, std::ostream& errors) {
  const std::optional<std::string> listText = ReadFile(listPath);
  if (!listText) {
    errors << "cannot read the list " << listPath << "\n";
    return std::nullopt;
  }
  PortraitList list = ReadPortraitList(*listText);
  if (!list.ok()) {
    errors << listPath << ": " << list.error << "\n";
    return std::nullopt;
  }
  return list;
}

bool MakeFolder(const std::string& folder, std::ostream& errors) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The result of create_directories is not used, since it is also false when the folder already
  // exists; the error code and the directory test decide.
  if (ec || !fs::is_directory(folder)) {
    errors << "cannot make the output folder " << folder << (ec ? ": " + ec.message() : "") << "\n";
    return false;
  }
  return true;
}

CaptureRig::CaptureRig(const std::string& contentDir, const std::string& resourcesDir, int size,
                       std::ostream& errors)
    : resources_(resourcesDir) {
  const std::optional<std::string> rigText = resources_.Load(kRigScene);
  // With exceptions turned off, bad JSON gives a discarded value, and a missing document gives
  // null. Neither is an object, so one test catches both.
  const json rig = rigText ? json::parse(*rigText, nullptr, false) : json();
  if (!rig.is_object()) {
    errors << "no readable rig document " << kRigScene << " in " << resourcesDir << "\n";
    return;
  }
  std::string error;
  SdlRendererDef def;
  def.target = SdlRendererDef::Target::Offscreen;
  def.width = size;
  def.height = size;
  renderer_ = SdlRenderer::Create(def, &error);
  if (!renderer_) {
    errors << "no offscreen renderer: " << error << "\n";
    return;
  }
  engine_ = std::make_unique<Engine>();
  Engine& engine = *engine_;
  engine.SetService<Resources>(&resources_);
  engine.EnsureModule<RenderSystem>(*renderer_);
  engine.EnsureModule<AnimatorSystem>(engine);
  AssetSystemConfig assets;
  assets.builtinCatalogPath = (fs::path(contentDir) / "catalog.json").string();
  assets.localContentFolder = contentDir;
  auto init = engine.EnsureModule<AssetSystem>(engine).InitializeAsync(assets);
  // Loading advances as the engine ticks, so it has to be driven here. A timeout needs no test of
  // its own: an operation still running has not Succeeded either.
  engine.TickUntil([&] { return init.IsDone(); }, kCatalogFrames);
  if (init.Status() != AsyncOperationStatus::Succeeded) {
    errors << "cannot read the content in " << contentDir << ": " << init.OperationException() << "\n";
    return;
  }
  std::vector<std::string> sceneErrors;
  // The loader refers to `rig` and `sceneErrors`, which are locals of this constructor, so the
  // scene has to be built before it returns.
  engine.scenes().RegisterScene("ProfileCapture", 0, [&](Scene& scene) { InstantiateScene(rig, scene, &sceneErrors); });
  engine.scenes().LoadScene("ProfileCapture");
  engine.Tick();
  // Scene errors are printed but do not stop the run; what counts is whether the capture component
  // is found.
  for (const auto& e : sceneErrors) errors << kRigScene << ": " << e << "\n";
  GameObject* rigObject = GameObject::Find(kRigObject);
  capture_ = rigObject ? rigObject->GetComponent<CaptureProfileImage>() : nullptr;
  if (!capture_) errors << kRigScene << " has no " << kRigObject << " object with a CaptureProfileImage\n";
}

CaptureRig::~CaptureRig() {
  // Runs before the members are destroyed, while the renderer and resources given to the engine
  // still exist. There is no engine if the constructor stopped early.
  if (engine_) engine_->Shutdown();
}

CaptureProfileImage* CaptureRig::capture() const { return capture_; }

CaptureReport RunCaptureProfileImage(const CaptureOptions& options, std::ostream& progress, std::ostream& errors) {
  CaptureReport report;
  const std::optional<PortraitList> list = ReadRecords(options.listPath, errors);
  // The list is checked first, so a bad one leaves no new folder behind.
  if (!list || !MakeFolder(options.outDir, errors)) return report;

  CaptureRig rig(options.contentDir, options.resourcesDir, options.size, errors);
  CaptureProfileImage* capture = rig.capture();
  if (!capture) return report;
  Engine& engine = rig.engine();

  const std::size_t total = list->records.size();
  capture->charDetailsList = list->records;
  capture->outputFolder = options.outDir;
  // Must equal the renderer's size set in CaptureRig, because WritePicture rejects a picture of
  // other dimensions.
  capture->resWidth = options.size;
  capture->resHeight = options.size;
  capture->indexField = options.startIndex;
  capture->onOutcome = [&](const CaptureProfileImage::Outcome& outcome) {
    const std::string who = "[" + std::to_string(outcome.index + 1) + "/" + std::to_string(total) + "] " +
                            (outcome.name.empty() ? "record " + std::to_string(outcome.index + 1) : outcome.name);
    if (outcome.file.empty()) {
      ++report.failed;
      errors << who << ": " << outcome.error << "\n";
    } else {
      report.written.push_back(outcome.file);
      progress << who << ": " << outcome.file << "\n";
    }
  };
  // Starts the first build at once, so the fields above must be set by now. It toggles automatic
  // mode, so a second call would switch it off.
  capture->AutoButton();
  const std::size_t first = static_cast<std::size_t>(std::max(0, options.startIndex.value_or(0)));
  // The frames are pooled over the run: 10 records starting at index 7 get 3 * 3600 = 10800. A
  // start outside the list captures nothing, as finished() then holds at once; the clamp to 0
  // merely keeps a negative start from becoming a huge unsigned number.
  const int budget = kFramesPerRecord * static_cast<int>(total > first ? total - first : 1);
  if (!engine.TickUntil([&] { return capture->finished(); }, budget)) {
    errors << "gave up at record " << capture->currentIndex() + 1 << ": it did not finish within a minute\n";
    ++report.failed;
  }
  // One failed record, or giving up, is enough to clear ok, though the portraits already written
  // stay in the report.
  report.ok = report.failed == 0;
  progress << "wrote " << report.written.size() << " portraits to " << options.outDir << "\n";
  return report;
}

}  // namespace tl::chartool
