#pragma once
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace tl {
template <class T>
class FieldSet;
class Text;
}  // namespace tl

/// Shows the device's tilt: each frame its text slides sideways by 10 canvas units per unit of the
/// smoothed sideways tilt.
class GYroTest : public tl::Component {
 public:
  static constexpr float kUnitsPerTilt = 10.f;  // canvas units
  static constexpr float kSmoothing = 0.5f;     // weight of the newest reading

  tl::Ref<tl::Text> gyroTxt;
  float deviceAccelerometerX = 0;
  float accelCurrent = 0;

  static void Describe(tl::FieldSet<GYroTest>& f);
  void Update() override;
};
