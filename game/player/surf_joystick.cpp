/*
 * Turns pointer events on a screen control into one vertical reading between −1 and 1. Press,
 * drag, release and disable all go through `Set`, which keeps the reading and forwards it to the
 * input service.
 */
#include "game/player/surf_joystick.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "game/frame/game_manager.hpp"
#include "game/player/player_state_machine.hpp"
#include "engine/input/input.hpp"
#include "engine/prefab/component_registry.hpp"

void SurfJoystick::Describe(tl::FieldSet<SurfJoystick>& f) { f.Field("travel", &SurfJoystick::travel); }
TL_REGISTER_COMPONENT(SurfJoystick);

void SurfJoystick::Start() {
  GameManager* hub = GameManager::instance;
  auto* surfer = hub ? dynamic_cast<PlayerStateMachine*>(hub->playerStateMachine.Get()) : nullptr;
  if (!surfer) return;
  tl::Transform* glow = transform()->Find("Glow");
  surfer->AttachControl(this, transform(), glow ? glow->gameObject() : nullptr);
}

void SurfJoystick::OnPointerDown(tl::PointerEventData& data) {
  held_ = true;
  pressY_ = data.position.y;
  Set(1.f);
}

void SurfJoystick::OnPointerUp(tl::PointerEventData&) {
  held_ = false;
  Set(0.f);
}

// Without the threshold small finger movements count at once, so the reading has no dead zone
// after a press.
void SurfJoystick::OnInitializePotentialDrag(tl::PointerEventData& data) { data.useDragThreshold = false; }

void SurfJoystick::OnDrag(tl::PointerEventData& data) {
  if (!held_) return;
  // Screen y grows downward: dragging down lowers the reading.
  const float below = (data.position.y - pressY_) / std::max(1.f, travel);
  Set(std::clamp(1.f - below, -1.f, 1.f));
}

// Disabling during a press may leave no pointer-up to follow, so the reading is released here.
void SurfJoystick::OnDisable() {
  held_ = false;
  Set(0.f);
}

void SurfJoystick::Set(float value) {
  vertical_ = value;
  tl::Engine* engine = tl::Engine::TryCurrent();
  if (tl::Input* input = engine ? engine->Service<tl::Input>() : nullptr) input->SetJoystickVertical(value);
}
