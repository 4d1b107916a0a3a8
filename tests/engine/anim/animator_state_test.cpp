/*
 * Plays a small two-layer controller through AnimatorState and checks transitions, blending,
 * events, layers and controller swaps. The fixture owns the clips, hands them to the state through
 * a lookup by name, and collects the name of each event the state raises. A test sets parameters
 * or calls Play, moves time on with Update, often through the Seconds helper, and then reads the
 * state info, the events or the frame shown by a binding. Time moves only by those calls, so the
 * results do not depend on the real clock.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator_controller.hpp"
#include "engine/anim/animator_state.hpp"
#include "engine/anim/sprite_frame_binding.hpp"
#include "engine/anim/sprite_frame_clip.hpp"

namespace {

using namespace tl;

// One step at 60 updates a second. Apart from jump the clips last 1 s, so for them seconds and
// normalized time are the same number.
constexpr float kFrame = 1.f / 60.f;

// Idle (loops, 1 s) -Jump-> Jump (single play, 0.5 s) -exit 1-> Idle;
// Idle -Run (bool) and Speed > 2 (int), at the loop's half-> Run (loops, 1 s);
// Run -Stop (int == 0)-> Idle over 0.5 s; Any State -Hit-> Hit (not to itself); Hit -exit 1-> Idle.
constexpr const char* kSurfer = R"({
  "parameters": [{"name": "Jump", "type": "trigger"}, {"name": "Hit", "type": "trigger"},
                 {"name": "Run", "type": "bool"}, {"name": "Speed", "type": "int", "default": 3},
                 {"name": "Gain", "type": "float", "default": 1.5}],
  "layers": [
    {"name": "Base", "defaultState": "Idle",
     "states": [{"name": "Idle", "clip": "idle"}, {"name": "Jump", "clip": "jump"}, {"name": "Run", "clip": "run"},
                {"name": "Hit", "clip": "hit", "loop": false}],
     "transitions": [
       {"from": "Any State", "to": "Hit", "conditions": [{"parameter": "Hit", "mode": "If"}], "canTransitionToSelf": false},
       {"from": "Idle", "to": "Jump", "conditions": [{"parameter": "Jump", "mode": "If"}]},
       {"from": "Jump", "to": "Idle", "hasExitTime": true, "exitTime": 1.0},
       {"from": "Idle", "to": "Run", "hasExitTime": true, "exitTime": 0.5,
        "conditions": [{"parameter": "Run", "mode": "If"}, {"parameter": "Speed", "mode": "Greater", "threshold": 2}]},
       {"from": "Run", "to": "Idle", "duration": 0.5, "conditions": [{"parameter": "Speed", "mode": "Equals", "threshold": 0}]},
       {"from": "Hit", "to": "Idle", "hasExitTime": true, "exitTime": 1.0}]},
    {"name": "Face", "weight": 0.5, "states": [{"name": "Smile", "clip": "smile"}]}],
  "clipEvents": {"run": [{"function": "Splash", "normalizedTime": 0.5, "int": 7}]}
})";

// The state gets raw pointers to clips that the map owns. It is declared after the map and so
// destroyed before it; keep that order.
class Animating : public ::testing::Test {
 protected:
  void SetUp() override {
    AddClip("idle", {"i0", "i1", "i2", "i3"}, 4.f, true);
    // Two frames at 4 a second make this clip 0.5 s long.
    AddClip("jump", {"j0", "j1"}, 4.f, false);
    AddClip("run", {"r0", "r1", "r2", "r3"}, 4.f, true);
    // The clip loops, but the Hit state in kSurfer sets loop to false, so the two settings
    // disagree here.
    AddClip("hit", {"h0", "h1", "h2", "h3"}, 4.f, true);
    AddClip("smile", {"s0"}, 1.f, true);
    clips["idle"]->AddEvent({"Breathe", 0.f, true, "", 0});
    // Not normalized: 0.25 is in seconds, which is halfway through the 0.5 s jump.
    clips["jump"]->AddEvent({"Land", 0.25f, false, "", 0});
    auto load = AnimatorController::FromJson(kSurfer);
    ASSERT_TRUE(load) << load.message;
    controller = load.controller;
    state = AnimatorState(controller, [this](const std::string& name) -> const AnimationClip* {
      auto it = clips.find(name);
      return it == clips.end() ? nullptr : it->second.get();
    });
    // The layer is dropped, so Count adds up events from both layers.
    state.onEvent = [this](const AnimationEvent& e, int layer) { events.push_back(e.functionName); };
  }
  void AddClip(const std::string& name, std::vector<std::string> frames, float fps, bool loop) {
    clips[name] = std::make_shared<SpriteFrameClip>(name, std::move(frames), fps, loop);
  }
  // Steps by dt until s is reached, rounding up to whole steps. The 1e-4 margin keeps float error
  // in the running sum from adding one step too many: 0.55 s at 1/60 is 33 updates.
  void Seconds(float s, float dt = kFrame) {
    for (float t = 0.f; t < s - 1e-4f; t += dt) state.Update(dt);
  }
  std::string Current(int layer = 0) const { return state.GetCurrentAnimatorStateInfo(layer).name; }
  int Count(const std::string& name) const { return static_cast<int>(std::count(events.begin(), events.end(), name)); }

  std::map<std::string, std::shared_ptr<SpriteFrameClip>> clips;
  std::shared_ptr<const AnimatorController> controller;
  AnimatorState state;
  std::vector<std::string> events;
};

TEST_F(Animating, ATriggerTakesItsTransitionOnceAndIsConsumed) {
  EXPECT_EQ(Current(), "Idle");
  state.SetTrigger("Jump");
  EXPECT_TRUE(state.IsTriggerSet("Jump"));
  state.Update(kFrame);
  EXPECT_EQ(Current(), "Jump");
  EXPECT_FALSE(state.IsTriggerSet("Jump"));
  Seconds(0.6f);  // the jump plays once, then its exit time returns to idle
  EXPECT_EQ(Current(), "Idle");
  Seconds(2.f);
  EXPECT_EQ(Current(), "Idle");  // the trigger is not used again
  state.SetTrigger("Jump");
  // Withdrawn before an update could use it, so the next update finds nothing pending.
  state.ResetTrigger("Jump");
  state.Update(kFrame);
  EXPECT_EQ(Current(), "Idle");
}

TEST_F(Animating, ExitTimeWaitsForTheLoopsCrossingWithConditionsHolding) {
  struct Case {
    const char* name;
    bool run;
    int speed;
    float seconds;
    const char* expected;
  };
  // Idle may leave for Run only at 0.5, with Run on and Speed strictly above 2, so a speed of
  // exactly 2 stays in Idle.
  const Case cases[] = {
      {"before the half", true, 3, 0.4f, "Idle"},
      {"at the half", true, 3, 0.55f, "Run"},
      {"bool off", false, 3, 3.f, "Idle"},
      {"speed too low", true, 2, 3.f, "Idle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.Reset();
    state.SetBool("Run", c.run);
    state.SetInteger("Speed", c.speed);
    Seconds(c.seconds);
    EXPECT_EQ(Current(), c.expected);
  }
  // Conditions that come true mid-loop wait for the next crossing of the half.
  state.Reset();
  // The last case left Run on and Speed at 2, so this part relies on Reset restoring the defaults,
  // off and 3.
  Seconds(0.7f);
  state.SetBool("Run", true);
  // Now at 1.2 loops: past the end of the first loop but short of the next half at 1.5, which the
  // 0.35 s below crosses at 1.55.
  Seconds(0.5f);
  EXPECT_EQ(Current(), "Idle");
  Seconds(0.35f);
  EXPECT_EQ(Current(), "Run");
}

TEST_F(Animating, AnyStateTransitionInterruptsButNotItselfUnlessAllowed) {
  state.SetBool("Run", true);
  // Long enough to cross Idle's exit time at 0.5; Speed keeps its default of 3, which satisfies
  // the other condition.
  Seconds(0.55f);
  ASSERT_EQ(Current(), "Run");
  state.SetTrigger("Hit");
  state.Update(kFrame);
  EXPECT_EQ(Current(), "Hit");
  const float t = state.GetCurrentAnimatorStateInfo(0).normalizedTime;
  state.SetTrigger("Hit");
  state.Update(kFrame);
  EXPECT_EQ(Current(), "Hit");
  EXPECT_GT(state.GetCurrentAnimatorStateInfo(0).normalizedTime, t);  // not restarted
  EXPECT_TRUE(state.IsTriggerSet("Hit"));  // unused, so still pending
}

TEST_F(Animating, TransitionBlendsOverItsDurationAndReportsBothStates) {
  state.SetBool("Run", true);
  Seconds(0.55f);
  state.SetInteger("Speed", 0);
  // One update starts the blend. Until it ends, the outgoing state is still the current one and
  // the incoming state is reported as next.
  state.Update(kFrame);
  ASSERT_TRUE(state.IsInTransition(0));
  EXPECT_EQ(Current(), "Run");
  EXPECT_EQ(state.GetNextAnimatorStateInfo(0).name, "Idle");
  EXPECT_EQ(state.GetNextAnimatorStateInfo(0).nameHash, AnimatorStringToHash("Idle"));
  Seconds(0.25f);
  // 0.25 s of a 0.5 s blend is half. The tolerance covers the update that started it, since one
  // frame is worth about 0.033.
  EXPECT_NEAR(state.GetTransitionWeight(0), 0.5f, 0.05f);

  std::string shown;
  SpriteFrameBinding binding([&](const std::string& key) { shown = key; });
  // Silences the face layer, so that only the base layer's frame can reach the binding.
  state.SetLayerWeight(1, 0.f);
  state.Sample(binding);
  // Frames cannot be mixed, so one state's frame is shown; the first letter tells which clip it
  // came from.
  EXPECT_EQ(shown.substr(0, 1), "i");  // at just over half the incoming state is the heavier one

  Seconds(0.3f);
  EXPECT_FALSE(state.IsInTransition(0));
  EXPECT_EQ(Current(), "Idle");
  EXPECT_TRUE(state.GetNextAnimatorStateInfo(0).name.empty());
}

TEST_F(Animating, EventsFireOncePerCrossingFrameByFrameAndInABigStep) {
  // The same 3.1 s is played as 186 small updates and as a single one, and both must raise the
  // same events.
  for (float dt : {kFrame, 3.1f}) {
    SCOPED_TRACE(dt);
    state.Reset();
    events.clear();
    // Run is entered directly, and the default Speed of 3 keeps it there, because its only way
    // back to Idle needs 0.
    state.Play("Run", 0);
    Seconds(3.1f, dt);
    EXPECT_EQ(Count("Splash"), 3);  // at 0.5, 1.5 and 2.5 plays
    // Normalized time counts whole plays and does not wrap at 1.
    EXPECT_NEAR(state.GetCurrentAnimatorStateInfo(0).normalizedTime, 3.1f, 1e-3f);
  }
  events.clear();
  state.Reset();
  // The event sits at time 0, so the very start has to count as a crossing, or only two would be
  // seen.
  Seconds(2.05f);
  EXPECT_EQ(Count("Breathe"), 3);  // at the start of each idle loop: 0, 1, 2

  events.clear();
  state.SetTrigger("Jump");
  state.Update(kFrame);
  // Ten seconds would hold twenty plays of the 0.5 s jump if the step wrongly treated it as
  // looping.
  state.Update(10.f);  // far beyond the single play
  EXPECT_EQ(Count("Land"), 1);
}

TEST_F(Animating, EventHandlersMayChangeTheStateTheyCameFrom) {
  // Replaces the fixture's handler, so it has to record the name itself for Count to work. Its
  // Play call runs in the middle of Update, which must not carry on with the state it had before.
  state.onEvent = [this](const AnimationEvent& e, int) {
    events.push_back(e.functionName);
    if (e.functionName == "Splash") state.Play("Idle");
  };
  state.Play("Run");
  // Crosses the Splash at 0.5, and the switch made by the handler must still stand when the update
  // returns.
  state.Update(0.6f);
  EXPECT_EQ(Current(), "Idle");
  EXPECT_EQ(Count("Splash"), 1);
}

TEST_F(Animating, PlayJumpsAndLayersKeepTheirOwnStateAndWeight) {
  // The third argument is a normalized start time, in place at once without an update.
  EXPECT_TRUE(state.Play("Run", 0, 0.5f));
  EXPECT_EQ(Current(), "Run");
  EXPECT_FLOAT_EQ(state.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
  EXPECT_FALSE(state.Play("Nowhere"));
  EXPECT_TRUE(state.Play("Smile"));  // found on the second layer
  EXPECT_EQ(Current(1), "Smile");
  EXPECT_EQ(state.layerCount(), 2);
  EXPECT_FLOAT_EQ(state.GetLayerWeight(1), 0.5f);
  // Weights are capped at 1, and the base layer's weight stays 1 whatever is set.
  state.SetLayerWeight(1, 2.f);
  EXPECT_FLOAT_EQ(state.GetLayerWeight(1), 1.f);
  state.SetLayerWeight(0, 0.f);
  EXPECT_FLOAT_EQ(state.GetLayerWeight(0), 1.f);

  std::string shown;
  SpriteFrameBinding binding([&](const std::string& key) { shown = key; });
  state.Sample(binding);
  EXPECT_EQ(shown, "s0");  // equal weights: the later layer wins
  state.SetLayerWeight(1, 0.f);
  state.Sample(binding);
  // With the face layer at 0 the base shows through: halfway into four frames is r2.
  EXPECT_EQ(shown, "r2");
}

TEST_F(Animating, ParametersIgnoreUnknownNamesAndWrongTypes) {
  EXPECT_EQ(state.GetInteger("Speed"), 3);
  EXPECT_FLOAT_EQ(state.GetFloat("Gain"), 1.5f);
  state.SetFloat("Speed", 9.f);   // an int: refused
  state.SetInteger("Nope", 4);
  state.SetTrigger("Run");        // a bool: refused
  EXPECT_EQ(state.GetInteger("Speed"), 3);
  EXPECT_FALSE(state.GetBool("Run"));
  EXPECT_EQ(state.GetInteger("Nope"), 0);
  // A parameter can be set by hash as well as by name, and both reach the same value.
  state.SetInteger(AnimatorStringToHash("Speed"), 5);
  EXPECT_EQ(state.GetInteger("Speed"), 5);
}

TEST_F(Animating, SwappingControllersKeepsSharedParametersAndTheCurrentState) {
  state.SetInteger("Speed", 9);
  state.SetBool("Run", true);
  state.Play("Run", 0, 0.25f);
  // Run is the second state here but the third in kSurfer, so keeping it across the swap has to go
  // by name, not by index.
  auto other = AnimatorController::FromJson(R"({
    "parameters": [{"name": "Speed", "type": "int"}, {"name": "Run", "type": "float"}, {"name": "Mood", "type": "int", "default": 4}],
    "layers": [{"defaultState": "Rest", "states": [{"name": "Rest"}, {"name": "Run", "clip": "run"}]}]})");
  ASSERT_TRUE(other) << other.message;
  state.SetController(other.controller);
  EXPECT_EQ(state.GetInteger("Speed"), 9);       // same name and type: kept
  EXPECT_FLOAT_EQ(state.GetFloat("Run"), 0.f);   // a different type: default
  // New with this controller, so it starts from its own default.
  EXPECT_EQ(state.GetInteger("Mood"), 4);
  EXPECT_EQ(Current(), "Run");
  EXPECT_FLOAT_EQ(state.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
  // The face layer goes away with the old controller.
  EXPECT_EQ(state.layerCount(), 1);

  state.Play("Rest");
  state.SetController(controller);
  EXPECT_EQ(Current(), "Idle");  // no "Rest" here: the default state
  // Speed has survived both swaps; neither controller's default replaced it.
  EXPECT_EQ(state.GetInteger("Speed"), 9);
}

}  // namespace
