/*
 * Measures what merging a character's meshes does to its looks. One record is built in the
 * portrait rig and pictured, a `CombineAndAtlas` is added to the character, and the same pose is
 * pictured again; the two files are then read back and compared channel by channel. Everything
 * advances through engine ticks, so each step waits for the frames it depends on. Any failure
 * returns the report as filled so far, with `ok` still false.
 */
#include "tools/chartool/combine_run.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/mesh/skinned_mesh_renderer.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/image_codec.hpp"
#include "game/characters/charc_maker_n_anim.hpp"
#include "tools/chartool/capture_profile_image.hpp"
#include "tools/chartool/capture_run.hpp"
#include "tools/chartool/combine_and_atlas.hpp"

namespace tl::chartool {

namespace {

namespace fs = std::filesystem;

constexpr int kBuildFrames = 60 * 60;   // a minute of game time at 60 frames a second
constexpr int kRenderFrames = 60;
constexpr int kDifferingChannel = 32;  // a pixel differs when a channel is this far off (0..255)

// A missing, unreadable or empty file and one that does not decode all give nothing; the decoder's
// reason is dropped.
std::optional<Image> ReadPicture(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  return bytes.empty() ? std::nullopt : DecodeImagePixels(bytes, &why);
}

// Counts enabled renderers only, so sources the merge has merely disabled drop out of the figure
// taken afterwards.
int DrawnRenderers(GameObject& character) {
  int n = 0;
  for (SkinnedMeshRenderer* r : character.GetComponentsInChildren<SkinnedMeshRenderer>()) n += r->enabled() ? 1 : 0;
  return n;
}

}  // namespace

CombineReport RunCombineAndAtlas(const CombineOptions& options, std::ostream& progress, std::ostream& errors) {
  CombineReport report;
  const std::optional<PortraitList> list = ReadRecords(options.listPath, errors);
  if (!list) return report;
  // The command line cannot know how long the list is, so the index is checked here, before any
  // folder is made or the rig is loaded.
  if (options.index < 0 || options.index >= static_cast<int>(list->records.size())) {
    errors << "there is no record " << options.index << " in " << options.listPath << " (it holds "
           << list->records.size() << ")\n";
    return report;
  }
  const fs::path out(options.outDir);
  if (!MakeFolder((out / "before").string(), errors) || !MakeFolder((out / "after").string(), errors)) return report;

  CaptureRig rig(options.contentDir, options.resourcesDir, options.size, errors);
  CaptureProfileImage* capture = rig.capture();
  if (!capture) return report;
  Engine& engine = rig.engine();
  // The rig gets a list of just this record, which is why the wait after `Next` looks for a
  // current index of 1 whatever `options.index` is.
  capture->charDetailsList = {list->records[static_cast<std::size_t>(options.index)]};
  capture->resWidth = capture->resHeight = options.size;
  std::optional<CaptureProfileImage::Outcome> outcome;
  capture->onOutcome = [&](const CaptureProfileImage::Outcome& o) { outcome = o; };
  // Pictures the character as it stands into `folder`; the written file, or empty.
  auto picture = [&](const fs::path& folder) -> std::string {
    // Without the reset, the second picture would find the first one's outcome and stop waiting at
    // once.
    outcome.reset();
    capture->outputFolder = folder.string();
    // The button writes the frame drawn before it resumes; pressed between frames, that frame must
    // already be one the camera drew.
    if (Camera* camera = capture->snapCam.Get()) camera->SetEnabled(true);
    engine.Tick();
    capture->RenderButton();
    // Running out of frames leaves `outcome` empty, while a failed capture fills it without a
    // file; the message below tells the two apart.
    if (!engine.TickUntil([&] { return outcome.has_value(); }, kRenderFrames) || outcome->file.empty()) {
      errors << "cannot picture the character: " << (outcome ? outcome->error : "no picture was taken") << "\n";
      return {};
    }
    return outcome->file;
  };

  capture->Next();
  const bool built = engine.TickUntil([&] { return !capture->busy() && capture->currentIndex() == 1; }, kBuildFrames);
  auto* presenter = capture->gameObject()->GetComponent<CharcMakerNAnim>();
  GameObject* character = presenter ? presenter->characterObj() : nullptr;
  if (!built || !character) {
    errors << "the character of record " << options.index << " could not be built\n";
    return report;
  }
  // The pose is held for the two pictures, so they differ only by what the merge changed.
  if (Animator* animator = presenter->charcAnimator()) animator->SetEnabled(false);
  report.renderersBefore = DrawnRenderers(*character);
  report.before = picture(out / "before");
  if (report.before.empty()) return report;

  // The settings must be in place before the next tick, because the merge reads them when the
  // component starts.
  auto* combiner = character->AddComponent<CombineAndAtlas>();
  combiner->maxAtlasSize = options.maxAtlasSize;
  combiner->DestroyOldSkinnedMeshRendererGameObject = options.destroyOldObjects;
  combiner->DestroyOldSkinnedMeshRenderer = options.destroyOldRenderers;
  combiner->DisableOldSkinnedMeshRenderer = options.disableOldRenderers;
  engine.Tick();  // it merges as it starts; what it removes is gone at the end of the frame
  // `Start` only logs why a merge failed, so the null renderer is the sign to look for here.
  if (!combiner->combined()) {
    errors << "the character's meshes could not be combined (see the log)\n";
    return report;
  }
  report.renderersAfter = DrawnRenderers(*character);
  report.atlasWidth = combiner->atlas()->width;
  report.atlasHeight = combiner->atlas()->height;
  // The path is set before the file is written, so only `ok` tells whether the run got through.
  report.atlas = (out / "atlas.png").string();
  if (auto error = WritePng(*combiner->atlas(), report.atlas)) {
    errors << "cannot write " << report.atlas << ": " << ToString(*error) << "\n";
    return report;
  }
  report.after = picture(out / "after");
  if (report.after.empty()) return report;

  const std::optional<Image> a = ReadPicture(report.before), b = ReadPicture(report.after);
  // The loop below indexes both pictures with one offset, so their sizes must match.
  if (!a || !b || a->width != b->width || a->height != b->height) {
    errors << "the two pictures do not read back alike\n";
    return report;
  }
  long long sum = 0, differing = 0;
  // Each channel adds to the mean, but a pixel counts once, by its worst channel: differences of
  // 0, 40, 10 and 0 add 50 to `sum` and one differing pixel. A difference of exactly 32 does not
  // count.
  for (std::size_t p = 0; p + 3 < a->rgba.size(); p += 4) {
    int worst = 0;
    for (std::size_t c = 0; c < 4; ++c) {
      const int d = std::abs(int{a->rgba[p + c]} - int{b->rgba[p + c]});
      sum += d;
      worst = std::max(worst, d);
    }
    differing += worst > kDifferingChannel ? 1 : 0;
  }
  // The mean is taken over channels and the share over pixels, hence the division by 4 in the
  // second: a 512 px square picture has 1048576 channel values and 262144 pixels.
  report.meanDifference = static_cast<double>(sum) / static_cast<double>(a->rgba.size());
  report.differingShare = static_cast<double>(differing) / static_cast<double>(a->rgba.size() / 4);
  // A large difference does not fail the run; `ok` says only that every step was done and the
  // figures are valid.
  report.ok = true;
  progress << "skinned meshes drawn: " << report.renderersBefore << " before, " << report.renderersAfter << " after\n"
           << "atlas: " << report.atlasWidth << " x " << report.atlasHeight << " px, " << report.atlas << "\n"
           << "pictures: " << report.before << ", " << report.after << "\n"
           << "difference: mean " << report.meanDifference << " of 255, " << report.differingShare * 100
           << " % of pixels off by more than " << kDifferingChannel << "\n";
  return report;
}

}  // namespace tl::chartool
