/*
 * Turns JSON text into animator controllers and sprite-frame clips and checks the result, for good
 * documents and for broken ones. Neither loader is expected to throw: a failed controller load
 * tests false and carries an error code and a message, while a failed clip load tests false and
 * can fill an error string passed by the caller. References by name, such as a layer's default
 * state, are resolved while loading, which is why bad references are refused there. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/animator_controller.hpp"
#include "engine/anim/sprite_frame_clip.hpp"

namespace {

using tl::AnimatorController;
using Error = tl::AnimatorControllerError;

TEST(AnimatorController, ReadsParametersLayersTransitionsAndClipEvents) {
  auto load = AnimatorController::FromJson(R"({
    "name": "Crab",
    "parameters": [{"name": "CrabMovement", "type": "int", "default": 2},
                   {"name": "Go", "type": "trigger"}, {"name": "Speed", "type": "float", "default": 0.5}],
    "layers": [
      {"name": "Base", "weight": 0.2, "defaultState": "Walk",
       "states": [{"name": "Idle", "clip": "idle"}, {"name": "Walk", "clip": "walk", "speed": 2, "loop": true}],
       "transitions": [{"from": "Any State", "to": "Idle", "conditions": [{"parameter": "Go", "mode": "If"}],
                        "duration": 0.5, "fixedDuration": false, "canTransitionToSelf": false}]},
      {"name": "Eyes", "weight": 0.0, "states": [{"name": "Blink"}]}],
    "clipEvents": {"walk": [{"function": "Step", "normalizedTime": 0.5, "int": 3}]}
  })");
  // Fatal on failure, since the next line dereferences the controller.
  ASSERT_TRUE(load) << load.message;
  const AnimatorController& c = *load.controller;
  EXPECT_EQ(c.name, "Crab");
  ASSERT_EQ(c.parameters.size(), 3u);
  EXPECT_EQ(c.parameters[0].defaultInt, 2);
  EXPECT_EQ(c.parameters[1].type, tl::AnimatorParameterType::Trigger);
  // The lookup takes the name's hash and gives a position in the parameter list; Speed is listed
  // third, hence 2.
  EXPECT_EQ(c.FindParameter(tl::AnimatorStringToHash("Speed")), 2);
  ASSERT_EQ(c.layers.size(), 2u);
  EXPECT_FLOAT_EQ(c.layers[0].weight, 1.f);  // the base layer always plays in full
  // Walk is held as its index among the layer's states, not as a name.
  EXPECT_EQ(c.layers[0].defaultState, 1);
  EXPECT_FLOAT_EQ(c.layers[0].states[1].speed, 2.f);
  EXPECT_EQ(c.layers[0].states[1].loop, true);
  // Idle says nothing about looping, and that has to stay distinct from an explicit false.
  EXPECT_FALSE(c.layers[0].states[0].loop.has_value());
  const auto& t = c.layers[0].transitions.at(0);
  EXPECT_EQ(t.from, tl::AnimatorTransition::kAnyState);
  EXPECT_FALSE(t.fixedDuration);
  EXPECT_FALSE(t.canTransitionToSelf);
  EXPECT_EQ(c.clipEvents.at("walk").at(0).intParameter, 3);
  // The key normalizedTime makes 0.5 mean halfway through the clip; a plain time key leaves the
  // flag off, as the clip test below shows.
  EXPECT_TRUE(c.clipEvents.at("walk").at(0).normalized);
}

// The two parameter rows carry an empty layer list and must still report BadParameter, so an error
// about layers may not mask one about parameters.
TEST(AnimatorController, MalformedDocumentsAreRefusedWithAReason) {
  struct Case {
    const char* name;
    const char* json;
    Error error;
  };
  const char* states = R"("states": [{"name": "A"}, {"name": "B"}])";
  // The %s is only a marker that the helper below replaces; no printf-style call reads it.
  const std::string withTransition = std::string(R"({"parameters": [{"name": "n", "type": "int"}, {"name": "b", "type": "bool"}],
      "layers": [{)") + states + R"(, "transitions": [%s]}]})";
  auto transition = [&](const std::string& t) {
    std::string doc = withTransition;
    doc.replace(doc.find("%s"), 2, t);
    return doc;
  };
  // These strings are named locals because the table keeps only their c_str() pointers;
  // temporaries would be gone before the loop reads them.
  const std::string badMode = transition(R"({"from": "A", "to": "B", "conditions": [{"parameter": "b", "mode": "Greater"}]})");
  // The exit time keeps the missing state C as the only fault; without it the transition would
  // also lack a reason to fire.
  const std::string unknownState = transition(R"({"from": "A", "to": "C", "hasExitTime": true})");
  const std::string unknownParam = transition(R"({"from": "A", "to": "B", "conditions": [{"parameter": "x", "mode": "If"}]})");
  const std::string neverWaits = transition(R"({"from": "A", "to": "B"})");
  const std::string negative = transition(R"({"from": "A", "to": "B", "hasExitTime": true, "duration": -1})");
  const Case cases[] = {
      {"not JSON", "{oops", Error::BadJson},
      {"not an object", "[1, 2]", Error::BadJson},
      {"no layers", R"({"parameters": []})", Error::BadLayer},
      {"layer without states", R"({"layers": [{"name": "L", "states": []}]})", Error::BadLayer},
      {"unknown default state", R"({"layers": [{"defaultState": "Z", "states": [{"name": "A"}]}]})", Error::BadLayer},
      {"duplicate state", R"({"layers": [{"states": [{"name": "A"}, {"name": "A"}]}]})", Error::BadState},
      {"unknown parameter type", R"({"parameters": [{"name": "p", "type": "text"}], "layers": []})", Error::BadParameter},
      {"default of the wrong type", R"({"parameters": [{"name": "p", "type": "int", "default": true}], "layers": []})",
       Error::BadParameter},
      {"mode that does not fit the type", badMode.c_str(), Error::BadTransition},
      {"unknown state", unknownState.c_str(), Error::BadTransition},
      {"unknown parameter", unknownParam.c_str(), Error::BadTransition},
      {"neither conditions nor exit time", neverWaits.c_str(), Error::BadTransition},
      {"negative duration", negative.c_str(), Error::BadTransition},
      {"event without time", R"({"layers": [{"states": [{"name": "A"}]}], "clipEvents": {"a": [{"function": "F"}]}})",
       Error::BadEvent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto load = AnimatorController::FromJson(c.json);
    EXPECT_FALSE(load);
    EXPECT_EQ(load.error, c.error);
    EXPECT_FALSE(load.message.empty());
  }
}

TEST(SpriteFrameClip, ReadsFramesAndEventsAndRefusesBadInput) {
  auto clip = tl::SpriteFrameClip::FromJson(
      R"({"name": "walk", "fps": 4, "loop": true, "frames": ["w0", "w1", "w2", "w3"],
          "events": [{"function": "Step", "time": 0.5, "string": "left"}]})");
  ASSERT_TRUE(clip);
  // Four frames at 4 a second last 1 s.
  EXPECT_FLOAT_EQ(clip->length(), 1.f);
  // 0.6 s * 4 frames a second = 2.4, rounded down to frame 2. Below, 1.3 s is 0.3 s into the
  // second loop, and 0.3 * 4 = 1.2 gives frame 1.
  EXPECT_EQ(clip->FrameAt(0.6f), 2);
  EXPECT_EQ(clip->FrameAt(1.3f), 1);  // looping wraps
  EXPECT_EQ(clip->events().at(0).stringParameter, "left");
  EXPECT_FALSE(clip->events().at(0).normalized);

  std::string error;
  EXPECT_FALSE(tl::SpriteFrameClip::FromJson(R"({"name": "x", "fps": 0, "frames": []})", &error));
  EXPECT_FALSE(error.empty());
  // Frames are names, so a number is refused; the error string is optional and left out here.
  EXPECT_FALSE(tl::SpriteFrameClip::FromJson(R"({"name": "x", "fps": 2, "frames": [1]})"));
  EXPECT_FALSE(tl::SpriteFrameClip::FromJson("nope"));
}

}  // namespace
