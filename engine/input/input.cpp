/*
 * Turns SDL events and direct calls into the per-frame input state that game code polls.
 * `HandleSdlEvent` sorts events onto the feeding methods, which set one-frame flags and buffers
 * next to the held state. `BeginFrame` has to run before a frame's events are fed, since it wipes
 * what was fed earlier.
 */
#include "engine/input/input.hpp"

#include <algorithm>
#include <cmath>

#include <SDL.h>

namespace tl {

void Input::BeginFrame() {
  pointerDown_ = false;
  pointerUp_ = false;
  backKeyDown_ = false;
  keysDown_.clear();
  text_.clear();
}

void Input::PointerDown(glm::vec2 position) {
  pointerPosition_ = position;
  // A second press without a release moves the position but raises no new down flag. A press and
  // release fed in one frame leave both flags set and held false.
  if (pointerHeld_) return;
  pointerDown_ = true;
  pointerHeld_ = true;
}

void Input::PointerUp(glm::vec2 position) {
  pointerPosition_ = position;
  if (!pointerHeld_) return;
  pointerUp_ = true;
  pointerHeld_ = false;
}

void Input::PointerMove(glm::vec2 position) { pointerPosition_ = position; }

void Input::AddText(std::string_view utf8) {
  if (textInputActive_) text_.append(utf8);
}

void Input::StartTextInput() {
  // The flag changes even without SDL video, so text can be fed headless.
  textInputActive_ = true;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
}

void Input::StopTextInput() {
  textInputActive_ = false;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

void Input::SetJoystickVertical(float value) {
  // NaN would pass through the clamp, so non-finite values become 0.
  joystickVertical_ = std::isfinite(value) ? std::clamp(value, -1.f, 1.f) : 0.f;
}

bool HandleSdlEvent(const SDL_Event& event, Input& input) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button != SDL_BUTTON_LEFT) return false;
      input.PointerDown({static_cast<float>(event.button.x), static_cast<float>(event.button.y)});
      return true;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button != SDL_BUTTON_LEFT) return false;
      input.PointerUp({static_cast<float>(event.button.x), static_cast<float>(event.button.y)});
      return true;
    case SDL_MOUSEMOTION:
      input.PointerMove({static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)});
      return true;
    case SDL_KEYDOWN:
      // Repeats are consumed here, so a held key counts once.
      if (event.key.repeat) return true;
      if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE || event.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
        input.PressBackKey();
      } else {
        input.PressKey(event.key.keysym.scancode);
      }
      return true;
    case SDL_TEXTINPUT:
      input.AddText(event.text.text);
      return true;
    default:
      return false;
  }
}

}  // namespace tl
