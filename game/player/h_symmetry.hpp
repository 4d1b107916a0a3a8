#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace tl {
class Camera;
template <class T>
class FieldSet;
}  // namespace tl

/// Mirrors its camera's picture horizontally and/or vertically, keeping the mirror when the
/// camera's aspect changes. The run's left-hand side does not use it: the world itself is laid out by
/// the side of the wave.
class HSymmetry : public tl::Component {
 public:
  static constexpr float kAspectTolerance = 0.01f;

  bool flipHorizontal = false, flipVertical = false;
  float aspectRatio = 0.f;

  static void Describe(tl::FieldSet<HSymmetry>& f);
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  /// The camera on this object, found on first use.
  tl::Camera* Camera();
  bool FlipHorizontal() const { return flipHorizontal; }
  void SetFlipHorizontal(bool on);
  bool FlipVertical() const { return flipVertical; }
  void SetFlipVertical(bool on);

 private:
  void RebuildMatrix();
  tl::Ref<tl::Camera> _camera;
};
