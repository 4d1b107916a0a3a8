/*
 * Reads the accelerometer each frame, smooths its sideways share and moves the text by the result,
 * leaving the text's height alone.
 */
#include "game/legacy/gyro_test.hpp"

#include <glm/geometric.hpp>

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"

TL_REGISTER_COMPONENT(GYroTest);

void GYroTest::Describe(tl::FieldSet<GYroTest>& f) { f.Ref("gyroTxt", &GYroTest::gyroTxt); }

void GYroTest::Update() {
  const tl::Input* input = tl::Engine::Current().Service<tl::Input>();
  const glm::vec3 raw = input ? input->acceleration() : glm::vec3(0.f);
  const float length = glm::length(raw);
  // Dividing by the length leaves direction only, in -1..1; a zero reading counts as level.
  deviceAccelerometerX = length > 0.f ? raw.x / length : 0.f;
  // A steady tilt of 1 gives 0.5, 0.75, 0.875 on successive frames.
  accelCurrent = kSmoothing * deviceAccelerometerX + (1.f - kSmoothing) * accelCurrent;
  tl::Text* text = gyroTxt.Get();
  auto* rect = text ? dynamic_cast<tl::RectTransform*>(text->transform()) : nullptr;
  if (rect) rect->SetAnchoredPosition({kUnitsPerTilt * accelCurrent, rect->anchoredPosition().y});
}
