/*
 * Feeds hand-built SDL events through HandleSdlEvent and reads the resulting state back from
 * Input, without a window or a real device. A frame is BeginFrame followed by that frame's events.
 * BeginFrame drops what lasts one frame, such as presses, releases, key downs and typed text, and
 * keeps what lasts longer, such as the held state, the pointer position and the acceleration.
 */
#include "engine/input/input.hpp"

#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

namespace tl {
namespace {

// SDL_Event is a union, so only the member that matches the type is filled in: motion for a move,
// button for a press or release. The button argument is ignored for motion.
SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

SDL_Event Key(SDL_Scancode code, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = code;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event Text(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // Cuts text that is too long for the event's fixed array and still ends it with a null.
  SDL_strlcpy(e.text.text, text, sizeof e.text.text);
  return e;
}

// The rows of the table below give the four flags in this order: down, held, up, back. The
// defaulted comparison lets one EXPECT_EQ check them together.
struct FrameFlags {
  bool down, held, up, back;
  friend bool operator==(const FrameFlags&, const FrameFlags&) = default;
};
FrameFlags Flags(const Input& in) { return {in.pointerDown(), in.pointerHeld(), in.pointerUp(), in.backKeyDown()}; }

// Both vectors need the same length, because expected is indexed with the frame number.
struct Case {
  const char* name;
  std::vector<std::vector<SDL_Event>> frames;  // events fed in each frame
  std::vector<FrameFlags> expected;            // flags read after each frame's events
};

TEST(Input, TranslatesEventsIntoFlagsThatLastOneFrame) {
  // In the three-frame click, down shows in frame 0 only, held in frames 0 and 1, and up in frame
  // 2 only. When press and release share a frame, down and up are both set and held is already
  // false, so a quick click is not lost.
  const std::vector<Case> cases = {
      {"click over three frames",
       {{Mouse(SDL_MOUSEBUTTONDOWN, 10, 20)}, {}, {Mouse(SDL_MOUSEBUTTONUP, 12, 22)}, {}},
       {{true, true, false, false}, {false, true, false, false}, {false, false, true, false}, {false, false, false, false}}},
      {"down and up in one frame",
       {{Mouse(SDL_MOUSEBUTTONDOWN, 1, 1), Mouse(SDL_MOUSEBUTTONUP, 1, 1)}, {}},
       {{true, false, true, false}, {false, false, false, false}}},
      {"right button is not the pointer",
       {{Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_RIGHT)}},
       {{false, false, false, false}}},
      {"a second down while held is not a new press",
       {{Mouse(SDL_MOUSEBUTTONDOWN, 1, 1)}, {Mouse(SDL_MOUSEBUTTONDOWN, 1, 1)}},
       {{true, true, false, false}, {false, true, false, false}}},
      {"up without down is ignored", {{Mouse(SDL_MOUSEBUTTONUP, 1, 1)}}, {{false, false, false, false}}},
      {"escape is the back key once",
       {{Key(SDL_SCANCODE_ESCAPE)}, {Key(SDL_SCANCODE_ESCAPE, true)}, {}},
       {{false, false, false, true}, {false, false, false, false}, {false, false, false, false}}},
      {"android back key", {{Key(SDL_SCANCODE_AC_BACK)}, {}}, {{false, false, false, true}, {false, false, false, false}}},
      {"other keys are not the back key", {{Key(SDL_SCANCODE_RETURN)}}, {{false, false, false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Input per case, since a button left held by one case would make the next press look
    // like a repeat.
    Input input;
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
      // Must come before the frame's events; called after them, it would clear the flags about to
      // be read.
      input.BeginFrame();
      for (const SDL_Event& e : c.frames[f]) HandleSdlEvent(e, input);
      EXPECT_EQ(Flags(input), c.expected[f]) << "frame " << f;
    }
  }
}

TEST(Input, PointerPositionFollowsButtonsAndMotion) {
  Input input;
  HandleSdlEvent(Mouse(SDL_MOUSEBUTTONDOWN, 30, 40), input);
  EXPECT_EQ(input.pointerPosition(), glm::vec2(30, 40));
  HandleSdlEvent(Mouse(SDL_MOUSEMOTION, 35, 45), input);
  EXPECT_EQ(input.pointerPosition(), glm::vec2(35, 45));
  // A new frame without events must not move the pointer back to the origin.
  input.BeginFrame();
  EXPECT_EQ(input.pointerPosition(), glm::vec2(35, 45));
}

TEST(Input, TextArrivesOnlyWhileTextInputIsOnAndForOneFrame) {
  Input input;
  HandleSdlEvent(Text("a"), input);
  // Text that comes while input is off is dropped, not kept for later: the "a" is also missing
  // from the result after StartTextInput.
  EXPECT_EQ(input.textInput(), "");
  input.StartTextInput();
  HandleSdlEvent(Text("h"), input);
  // Two bytes that form one UTF-8 character. Events within a frame are appended, and the bytes
  // pass through unchanged.
  HandleSdlEvent(Text("\xC3\xA9"), input);
  EXPECT_EQ(input.textInput(), "h\xC3\xA9");
  input.BeginFrame();
  EXPECT_EQ(input.textInput(), "");
  input.StopTextInput();
  HandleSdlEvent(Text("x"), input);
  EXPECT_EQ(input.textInput(), "");
}

TEST(Input, EditingKeysAreSeenForOneFrame) {
  Input input;
  HandleSdlEvent(Key(SDL_SCANCODE_BACKSPACE), input);
  EXPECT_TRUE(input.GetKeyDown(SDL_SCANCODE_BACKSPACE));
  // One key's press must not show up under another scancode.
  EXPECT_FALSE(input.GetKeyDown(SDL_SCANCODE_RETURN));
  input.BeginFrame();
  EXPECT_FALSE(input.GetKeyDown(SDL_SCANCODE_BACKSPACE));
}

TEST(Input, JoystickIsClampedAndAccelerometerIsZeroUntilSet) {
  Input input;
  EXPECT_EQ(input.acceleration(), glm::vec3(0));
  input.SetAcceleration({0.1f, -0.9f, 0});
  input.BeginFrame();
  EXPECT_EQ(input.acceleration(), glm::vec3(0.1f, -0.9f, 0));
  // Values are limited to -1 to 1, so 3 gives 1 and -7 gives -1. NaN needs its own handling,
  // because comparisons with it are false and a plain range check can let it through; it becomes
  // 0.
  for (auto [in, out] : std::vector<std::pair<float, float>>{{0.5f, 0.5f}, {3, 1}, {-7, -1}, {NAN, 0}}) {
    input.SetJoystickVertical(in);
    EXPECT_EQ(input.joystickVertical(), out) << in;
  }
}

}  // namespace
}  // namespace tl
