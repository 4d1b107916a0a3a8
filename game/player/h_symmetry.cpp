/*
 * Mirrors a camera by setting its projection scale to −1 on a flipped axis. Awake, the two setters
 * and LateUpdate's aspect check go through RebuildMatrix; a flag written directly shows only after
 * the next of these rebuilds.
 */
#include "game/player/h_symmetry.hpp"

#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/camera.hpp"

void HSymmetry::Describe(tl::FieldSet<HSymmetry>& f) {
  f.Field("flipHorizontal", &HSymmetry::flipHorizontal).Field("flipVertical", &HSymmetry::flipVertical);
}
TL_REGISTER_COMPONENT(HSymmetry);

tl::Camera* HSymmetry::Camera() {
  if (!_camera) _camera = GetComponent<tl::Camera>();
  return _camera.Get();
}

void HSymmetry::Awake() {
  if (tl::Camera* cam = Camera()) aspectRatio = cam->aspect();
  RebuildMatrix();
}

void HSymmetry::SetFlipHorizontal(bool on) {
  flipHorizontal = on;
  RebuildMatrix();
}

void HSymmetry::SetFlipVertical(bool on) {
  flipVertical = on;
  RebuildMatrix();
}

void HSymmetry::LateUpdate() {
  tl::Camera* cam = Camera();
  if (!cam) return;
  // A new screen size builds the view again, so the mirror outlives it.
  if (std::abs(cam->aspect() - aspectRatio) > kAspectTolerance) {
    // The ratio is stored only here and in Awake, so small changes add up until they pass the
    // tolerance.
    aspectRatio = cam->aspect();
    RebuildMatrix();
  }
}

void HSymmetry::RebuildMatrix() {
  tl::Camera* cam = Camera();
  if (!cam) return;
  cam->projectionScale = {flipHorizontal ? -1.f : 1.f, flipVertical ? -1.f : 1.f};
}

void HSymmetry::OnDestroy() {
  // Uses the stored reference, with no new lookup during teardown, and leaves the camera
  // unmirrored.
  if (tl::Camera* cam = _camera.Get()) cam->projectionScale = {1.f, 1.f};
}
