#include "tools/chartool/capture_profile_image.hpp"

#include <SDL_image.h>

#include <filesystem>
#include <system_error>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "game/characters/charc_maker_n_anim.hpp"
#include "tools/chartool/portrait_list.hpp"

TL_REGISTER_COMPONENT(CaptureProfileImage);

namespace {

constexpr float kSettleBeforeBuild = 0.5f;  // s, for the cleared character to leave the rig
constexpr float kSettleAfterBuild = 1.5f;   // s, for the screenshot pose to come to rest

/// The PNG at `path` decodes to a picture of this size.
bool ReadsBackAs(const std::filesystem::path& path, int width, int height) {
  SDL_Surface* picture = IMG_Load(path.c_str());
  if (!picture) return false;
  const bool ok = picture->w == width && picture->h == height;
  SDL_FreeSurface(picture);
  return ok;
}

}  // namespace

void CaptureProfileImage::Describe(tl::FieldSet<CaptureProfileImage>& f) {
  f.Ref("snapCam", &CaptureProfileImage::snapCam)
      .Ref("parentHolder", &CaptureProfileImage::parentHolder)
      .Field("resWidth", &CaptureProfileImage::resWidth)
      .Field("resHeight", &CaptureProfileImage::resHeight);
}

void CaptureProfileImage::Awake() {
  presenter_ = gameObject()->GetComponent<CharcMakerNAnim>();
  // The camera draws only the frames that become portraits: a big picture is slow to draw.
  if (tl::Camera* camera = snapCam.Get()) camera->SetEnabled(false);
}

void CaptureProfileImage::TakeIndexFromField() {
  if (indexField) index_ = *indexField;
}

void CaptureProfileImage::AutoButton() {
  TakeIndexFromField();
  auto_ = !auto_;
  Next();
}

void CaptureProfileImage::Next() {
  if (busy_) return;
  TakeIndexFromField();
  if (index_ < 0 || index_ >= static_cast<int>(charDetailsList.size()) || !presenter_) return;
  busy_ = true;
  routine_ = StartRoutine(BuildRoutine(index_));
}

tl::Routine CaptureProfileImage::BuildRoutine(int index) {
  presenter_->clearData();
  builtIndex_ = -1;
  co_await tl::WaitForSeconds(kSettleBeforeBuild);
  std::optional<bool> built;
  tl::Ref<CaptureProfileImage> self(this);
  presenter_->CreatePlayerForSS(charDetailsList[static_cast<std::size_t>(index)], parentHolder.Get(),
                                [self, &built](bool ok) {
                                  if (self) built = ok;
                                });
  auto reported = [&built] { return built.has_value(); };
  co_await tl::WaitUntil(reported);
  busy_ = false;
  const CharDetails& record = charDetailsList[static_cast<std::size_t>(index)];
  if (nameLabel) nameLabel(record.char_name);
  co_await tl::WaitForSeconds(kSettleAfterBuild);
  index_ = index + 1;
  indexField = index_;
  if (*built) builtIndex_ = index;
  if (!auto_) co_return;
  // A record that failed is reported and passed over; the next record is still captured.
  if (*built) {
    co_await RenderRoutine();
  } else {
    Report({static_cast<std::size_t>(index), record.char_name, {}, "the character could not be built"});
  }
  Next();
}

void CaptureProfileImage::RenderButton() {
  if (rendering_) return;
  render_ = StartRoutine(RenderRoutine());
}

tl::Routine CaptureProfileImage::RenderRoutine() {
  rendering_ = true;
  tl::Camera* camera = snapCam.Get();
  if (camera) camera->SetEnabled(true);
  co_await tl::NextFrame();  // the frame just drawn shows what the camera sees
  WritePicture();
  if (tl::Camera* still = snapCam.Get()) still->SetEnabled(false);
  rendering_ = false;
}

bool CaptureProfileImage::WritePicture() {
  if (builtIndex_ < 0 || builtIndex_ >= static_cast<int>(charDetailsList.size())) return false;
  const std::size_t index = static_cast<std::size_t>(builtIndex_);
  const CharDetails& record = charDetailsList[index];
  // Named after the record it shows, not after the index the build step has moved on to.
  Outcome outcome{index, record.char_name, {}, {}};
  tl::Engine* engine = tl::Engine::TryCurrent();
  tl::RenderSystem* render = engine ? engine->Service<tl::RenderSystem>() : nullptr;
  if (!render || !snapCam) {
    outcome.error = "there is no camera to render the portrait with";
    Report(outcome);
    return false;
  }
  const glm::ivec2 size = render->renderer().OutputSize();
  if (size.x != resWidth || size.y != resHeight) {
    outcome.error = "the picture is " + std::to_string(size.x) + " x " + std::to_string(size.y) + " px, not " +
                    std::to_string(resWidth) + " x " + std::to_string(resHeight);
    Report(outcome);
    return false;
  }
  namespace fs = std::filesystem;
  const fs::path folder(outputFolder);
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path target = folder / tl::chartool::PortraitFileName(record, index);
  const fs::path partial = target.string() + ".part";
  // Written beside the target and renamed, so a portrait is either whole or the old one.
  if (auto error = render->renderer().SaveScreenshotPng(partial.string())) {
    fs::remove(partial, ec);
    outcome.error = std::string("cannot write ") + target.string() + ": " + tl::ToString(*error);
    Report(outcome);
    return false;
  }
  // The PNG writer does not report every failed write (a full disk): the file must read back whole.
  if (!ReadsBackAs(partial, resWidth, resHeight)) {
    fs::remove(partial, ec);
    outcome.error = "cannot write " + target.string() + ": the written picture does not read back (is the disk full?)";
    Report(outcome);
    return false;
  }
  fs::rename(partial, target, ec);
  if (ec) {
    fs::remove(partial, ec);
    outcome.error = "cannot write " + target.string() + ": " + ec.message();
    Report(outcome);
    return false;
  }
  outcome.file = target.string();
  Report(outcome);
  return true;
}

void CaptureProfileImage::Report(Outcome outcome) {
  if (onOutcome) onOutcome(outcome);
}
