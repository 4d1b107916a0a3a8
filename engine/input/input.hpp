#pragma once
#include <string>
#include <string_view>
#include <unordered_set>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

union SDL_Event;

namespace tl {

/// The player's input for one frame: the pointer (the mouse stands in for one touch), the device
/// back key, typed text, the on-screen joystick and the accelerometer. Fed by the app from SDL events
/// (`HandleSdlEvent`), or directly by tests and the script player. Screen positions are pixels with
/// the origin at the top-left, y down. Main thread only.
class Input {
 public:
  /// Starts a frame: clears what happened during the last one (pointer down/up, back key, typed text,
  /// keys pressed). Held state, positions, the joystick and the accelerometer carry over.
  void BeginFrame();

  // Feeding.
  void PointerDown(glm::vec2 position);
  void PointerUp(glm::vec2 position);
  void PointerMove(glm::vec2 position);
  /// The device back key (Escape on a desktop).
  void PressBackKey() { backKeyDown_ = true; }
  /// A key press other than the back key (scancode values of SDL), for text editing.
  void PressKey(int scancode) { keysDown_.insert(scancode); }
  /// Typed UTF-8 text; ignored unless text input is on.
  void AddText(std::string_view utf8);

  // Reading.
  /// True in the frame in which the pointer went down.
  bool pointerDown() const { return pointerDown_; }
  /// True while the pointer is down (from the frame it went down to the frame before it came up).
  bool pointerHeld() const { return pointerHeld_; }
  /// True in the frame in which the pointer came up.
  bool pointerUp() const { return pointerUp_; }
  glm::vec2 pointerPosition() const { return pointerPosition_; }
  /// True in the frame in which the back key was pressed (once, however it was held).
  bool backKeyDown() const { return backKeyDown_; }
  bool GetKeyDown(int scancode) const { return keysDown_.contains(scancode); }
  /// Text typed this frame, UTF-8.
  const std::string& textInput() const { return text_; }

  /// Text input on or off (an input field has focus); SDL's text input follows when video runs.
  void StartTextInput();
  void StopTextInput();
  bool textInputActive() const { return textInputActive_; }

  /// The on-screen joystick's vertical value, −1 (down) to 1 (up); set by the on-screen control.
  float joystickVertical() const { return joystickVertical_; }
  void SetJoystickVertical(float value);

  /// The accelerometer stand-in, in g; zero unless set.
  glm::vec3 acceleration() const { return acceleration_; }
  void SetAcceleration(glm::vec3 value) { acceleration_ = value; }

 private:
  bool pointerDown_ = false, pointerHeld_ = false, pointerUp_ = false;
  glm::vec2 pointerPosition_{0.f};
  bool backKeyDown_ = false;
  std::unordered_set<int> keysDown_;
  std::string text_;
  bool textInputActive_ = false;
  float joystickVertical_ = 0;
  glm::vec3 acceleration_{0.f};
};

/// Feeds one SDL event into `input`: the left mouse button as the pointer, Escape and the Android
/// back key as the back key (key repeats ignored), other key presses, and SDL_TEXTINPUT text.
/// Returns true when the event was input.
bool HandleSdlEvent(const SDL_Event& event, Input& input);

}  // namespace tl
