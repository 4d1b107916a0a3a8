// The lobby's landing props on a manual clock at 1/60 s: the drifting props wrap on the frame they
// arrive, the jet ski tows its parachute, and the plants sway.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/random.hpp"
#include "engine/tween/tween_system.hpp"
#include "engine/ui/rect_transform.hpp"
#include "game/scenery/landing_screen_props.hpp"

namespace {

// Runs LandingScreenProps frame by frame and compares where its props end up with positions worked
// out by hand. The fixture builds a set with the component disabled; a test hangs points and props
// under the set, wires them into the component's fields, and then enables it and ticks. Wiring has
// to come first, because the opening tick both starts the component and moves the props by one
// frame. Most expected values are therefore speed times frame count, in the set's local units.
constexpr float kFrame = 1.f / 60.f;

class LandingProps : public ::testing::Test {
 protected:
  // The fixed seed makes the random spawn points the same on each run.
  LandingProps() {
    engine.scenes().RegisterScene("Lobby", 0, nullptr);
    engine.scenes().LoadScene("Lobby");
    tl::Random::InitState(7);
    set = tl::CreateGameObject("Set");
    props = set->AddComponent<LandingScreenProps>();
    props->SetEnabled(false);  // wired first, then started like a scene would
  }
  // Points are children of the set and placed locally, so their coordinates are in set units
  // whatever the set's scale.
  tl::Transform* Point(const std::string& name, glm::vec3 at) {
    tl::GameObject* go = tl::CreateGameObject(name, set->transform());
    go->transform()->SetLocalPosition(at);
    return go->transform();
  }
  // The object's first transform is replaced, so callers must use the returned pointer. The cast
  // holds because the new transform was just made as a RectTransform.
  tl::RectTransform* UiProp(const std::string& name) {
    tl::GameObject* go = tl::CreateGameObject(name, set->transform());
    return static_cast<tl::RectTransform*>(go->ReplaceTransform(std::make_unique<tl::RectTransform>()));
  }
  // This tick counts as a frame of movement: a test that calls Start and then Frames(8) has moved
  // its props nine times.
  void Start() {
    props->SetEnabled(true);
    engine.Tick(kFrame);
  }
  void Frames(int n) { engine.TickFrames(n, kFrame); }

  tl::Engine engine;
  // Declared after the engine it refers to, so it is destroyed before it.
  tl::TweenSystem tweens{engine};
  tl::GameObject* set = nullptr;
  LandingScreenProps* props = nullptr;
};

struct DriftCase {
  std::string prop;   // which list or field the prop sits in
  float gap;          // set units from its end point before the frame
  float speed;        // set units/s
  bool wraps;         // reappears at its restart point on this frame
};

TEST_F(LandingProps, ADriftingPropThatReachesItsEndReappearsAtItsRestartPointOnTheSameFrame) {
  // A prop wraps when its gap is no longer than one frame's step: at speed 2 the step is 2 / 60 =
  // 0.033, so a gap of 0.03 wraps and 0.5 doesn't; at speed 3 it is 0.05, so 0.04 wraps and 0.2
  // doesn't.
  const DriftCase cases[] = {
      {"cloud", 0.01f, 2.f, true},     {"cloud", 1.f, 2.f, false},  {"blimp", 0.03f, 2.f, true},
      {"blimp", 0.5f, 2.f, false},     {"ship", 0.04f, 3.f, true},  {"ship", 0.2f, 3.f, false},
      {"seagull", 0.06f, 4.f, true},   {"seagull", 1.f, 4.f, false},
  };
  for (const DriftCase& c : cases) {
    SCOPED_TRACE(c.prop + " at " + std::to_string(c.gap));
    // Each case gets its own engine and scene, so the props of an earlier case can't move in it.
    tl::Engine local;
    local.scenes().RegisterScene("Lobby", 0, nullptr);
    local.scenes().LoadScene("Lobby");
    tl::GameObject* root = tl::CreateGameObject("Set");
    auto* p = root->AddComponent<LandingScreenProps>();
    p->SetEnabled(false);
    auto point = [&](const char* name, glm::vec3 at) {
      tl::GameObject* go = tl::CreateGameObject(name, root->transform());
      go->transform()->SetLocalPosition(at);
      return go->transform();
    };
    const glm::vec3 end{10.f, 0.f, 0.f}, restart{-10.f, 0.f, 0.f};
    tl::Transform* prop = nullptr;
    if (c.prop == "cloud") {
      p->cloudsTargetPoint = point("End", end);
      p->cloudsRestartPoint = point("Restart", restart);
      p->cloudsSpeed = c.speed;
      prop = point("Cloud", {});
      p->clouds = {prop};
    } else if (c.prop == "seagull") {
      p->segulTargetPoint = point("End", end);
      p->seagulrestartPoint = point("Restart", restart);
      prop = point("Seagull", {});
      p->seagul = {prop};
      // Seagull speeds are whole numbers, so a fractional speed in the table would be cut here.
      p->seagulSpeed = {static_cast<int>(c.speed)};
    } else {
      // The blimp travels to the restart point and reappears at the target point; boats the other way.
      const bool blimp = c.prop == "blimp";
      // Swapping the two points for the blimp makes `end` the place it heads for, so the same gap
      // and the same expected position serve the four kinds of prop.
      p->restartPoint = point("RestartPoint", blimp ? end : restart);
      p->targetPoint = point("TargetPoint", blimp ? restart : end);
      tl::GameObject* go = tl::CreateGameObject(c.prop, root->transform());
      auto* rect = static_cast<tl::RectTransform*>(go->ReplaceTransform(std::make_unique<tl::RectTransform>()));
      prop = rect;
      if (blimp) {
        p->blimp = rect;
        p->blimp_speed = c.speed;
      } else {
        p->ship = {rect};
        p->shipSpeed = {c.speed};
      }
    }
    p->SetEnabled(true);
    local.Tick(kFrame);  // Start places the blimp and the boats at their random points
    // Placed only after the first tick, which would otherwise overwrite the position with the
    // random start.
    prop->SetLocalPosition(end - glm::vec3(c.gap, 0.f, 0.f));
    local.Tick(kFrame);
    // A wrapped prop stands exactly on the restart point, with no leftover distance carried over.
    // One that hasn't arrived moves a normal step: a cloud 1 unit short at speed 2 goes from 9 to
    // 9.033.
    const glm::vec3 expected = c.wraps ? restart : end - glm::vec3(c.gap - c.speed * kFrame, 0.f, 0.f);
    EXPECT_NEAR(prop->localPosition().x, expected.x, 1e-4f);
    local.Shutdown();
  }
}

TEST_F(LandingProps, TheBlimpAndTheBoatsStartAtRandomAnchoredPointsAndABoatWithoutASpeedStaysPut) {
  tl::RectTransform* blimp = UiProp("Blimp");
  props->blimp = blimp;
  props->ship = {UiProp("Ship1"), UiProp("Ship2"), UiProp("Ship3")};
  props->shipSpeed = {50.f};  // only the first boat has a speed
  props->targetPoint = Point("Target", {900, 0, 0});
  props->restartPoint = Point("Restart", {-900, 0, 0});
  props->Awake();  // the draws happen when created; a re-draw here uses the wired ship list
  Start();
  EXPECT_GE(props->blimpRandom_spawnPoint, -749);
  EXPECT_LE(props->blimpRandom_spawnPoint, -50);
  ASSERT_EQ(props->sailBoatRandom_spawnPoint.size(), 3u);
  for (int x : props->sailBoatRandom_spawnPoint) {
    EXPECT_GE(x, -150);
    EXPECT_LE(x, 749);
  }
  // The third boat has no entry in the speed list, so after the first tick it still stands on its
  // drawn point, with y at 0.
  EXPECT_EQ(props->ship[2]->anchoredPosition(), glm::vec2(static_cast<float>(props->sailBoatRandom_spawnPoint[2]), 0.f));
  // Read after the start tick, so the distances below cover exactly the six frames that follow.
  const float blimpX = blimp->localPosition().x, firstShip = props->ship[0]->localPosition().x,
              lastShip = props->ship[2]->localPosition().x;
  Frames(6);
  // The test sets no blimp speed, so this relies on the default of 2: 2 × 6 / 60 = 0.2 units to
  // the left. The first boat goes 50 × 6 / 60 = 5 units to the right.
  EXPECT_NEAR(blimp->localPosition().x, blimpX - 2.f * 6 * kFrame, 1e-3f) << "the blimp heads for the restart point";
  EXPECT_NEAR(props->ship[0]->localPosition().x, firstShip + 50.f * 6 * kFrame, 1e-3f);
  EXPECT_EQ(props->ship[2]->localPosition().x, lastShip);
}

struct ChuteCase {
  std::string name;
  float sinValue, sinMultiplier;
  float expectedOffset;  // after 5 s
};

TEST_F(LandingProps, TheParachuteRisesWhileTheJetSkiIsLevelOrNoseUpAndSinksWhileItDips) {
  // The sign of sin value times multiplier sets the case: 1.5 × 0 is level, 0.1 × 5 is nose up and
  // -0.1 × 5 is nose down. Zero belongs with nose up.
  const ChuteCase cases[] = {
      {"level", 1.5f, 0.f, LandingScreenProps::kParachuteLift},
      {"nose up", 0.1f, 5.f, LandingScreenProps::kParachuteLift},
      {"nose down", -0.1f, 5.f, 0.f},
  };
  for (const ChuteCase& c : cases) {
    SCOPED_TRACE(c.name);
    props->jetski = Point("JetSki" + c.name, {0, 0, 0});
    props->jetskitargetPoint = Point("JetSkiTarget" + c.name, {1000, 0, 0});
    props->parachuteTarget = Point("ChuteTarget" + c.name, {0, 5, 0});
    props->parachute = Point("Chute" + c.name, {0, 5, 0});
    props->rotationSinValue = c.sinValue;
    props->rotationSinMultiplier = c.sinMultiplier;
    // Starting the offset at 10 makes the nose-down case sink all the way to 0 rather than begin
    // there.
    props->yOffset = 10.f;
    props->SetEnabled(true);
    // 300 frames at 1/60 s are the 5 s of the table. The offset has settled by then; the parachute
    // trails behind it, hence its wider tolerance below.
    Frames(300);
    EXPECT_NEAR(props->yOffset, c.expectedOffset, 1e-4f);
    EXPECT_NEAR(props->parachute->localPosition().y, 5.f + c.expectedOffset, 0.05f) << "the parachute follows its lift";
    if (c.sinMultiplier == 0.f) EXPECT_EQ(props->jetski->rotation().z, 0.f);
    // Disabled so that the next case can wire its own jet ski and parachute before anything moves.
    props->SetEnabled(false);
  }
}

TEST_F(LandingProps, TheJetSkiRestartsOnlyWhenItStandsOnItsTargetAndTheParachuteWithIt) {
  props->jetski = Point("JetSki", {0, 0, 0});
  props->jetskitargetPoint = Point("Target", {1, 0, 0});
  props->jetskiRestartPoint = Point("Restart", {-3, 0, 0});
  props->parachuteTarget = Point("ChuteTarget", {-0.5f, 2, 0});
  props->parachute = Point("Chute", {0.5f, 2, 0});
  props->jetskiSpeed = 6.f;  // 0.1 set units a frame: ten frames to the target
  Start();
  Frames(8);
  // The start tick plus eight frames make nine steps of 0.1, one short of the target at 1.
  EXPECT_NEAR(props->jetski->localPosition().x, 0.9f, 1e-4f);
  EXPECT_GT(props->parachute->localPosition().x, -0.5f) << "towed, not yet back on its target";
  // The tenth step lands on the target and restarts the jet ski in the same frame. The parachute
  // is put straight onto its own target too, instead of being towed across the jump, so both
  // positions can be compared exactly.
  Frames(1);
  EXPECT_EQ(props->jetski->localPosition(), glm::vec3(-3, 0, 0));
  EXPECT_EQ(props->parachute->localPosition(), glm::vec3(-0.5f, 2, 0));
}

TEST_F(LandingProps, PositionsAreInTheSetsOwnUnitsSoAScaledSetKeepsItsSpeeds) {
  set->transform()->SetLocalScale({0.01f, 0.01f, 1.f});
  props->cloudsTargetPoint = Point("End", {100, 0, 0});
  props->cloudsRestartPoint = Point("Restart", {-100, 0, 0});
  props->cloudsSpeed = 60.f;
  props->clouds = {Point("Cloud", {0, 0, 0})};
  Start();
  // In world units the same step would be 1 / 0.01 = 100 local units, enough to carry the cloud to
  // its end point.
  EXPECT_NEAR(props->clouds[0]->localPosition().x, 1.f, 1e-3f) << "60 set units/s for one frame";
}

// `plant` is the index into `_plant`, from 0, while the failure message counts from 1. `degrees`
// is the signed turn about z, and `seconds` runs from the end of Start.
struct SwayCase {
  int plant;
  float seconds;
  float degrees;
};

TEST_F(LandingProps, EachPlantSwaysToItsTwoSidesAndBackForGood) {
  for (int i = 0; i < LandingScreenProps::kSwayingPlants; ++i) props->_plant.push_back(UiProp("Plant" + std::to_string(i)));
  Start();  // the sway plays from the next update
  // The first plant repeats after 8 s: it is at 12° at 2 s and again at 10 s. The fifth takes 10 s
  // and begins towards the negative side.
  const SwayCase cases[] = {
      {0, 2.f, 12.f}, {0, 6.f, -12.f}, {0, 8.f, 0.f}, {0, 10.f, 12.f},  // loops
      {1, 1.f, 10.f}, {1, 3.f, -10.f}, {2, 1.5f, -10.f}, {2, 4.5f, 10.f},
      {3, 1.5f, -10.f}, {4, 2.5f, -10.f}, {4, 7.5f, 10.f}, {4, 10.f, 0.f},
  };
  float now = 0.f;
  // Step the clock through every time point in order, checking the plants due there.
  std::vector<float> times;
  for (const SwayCase& c : cases) times.push_back(c.seconds);
  std::sort(times.begin(), times.end());
  // Several plants share a time, such as 1.5 s, and the clock only runs forward, so each time is
  // visited once and in order.
  times.erase(std::unique(times.begin(), times.end()), times.end());
  for (float t : times) {
    // Rounding keeps float error from dropping a frame: from 1 s to 1.5 s is 30 frames, even if
    // the division gives 29.999.
    const int frames = static_cast<int>(std::lround((t - now) / kFrame));
    Frames(frames);
    now += frames * kFrame;
    for (const SwayCase& c : cases) {
      // Exact comparison works because `t` is a copy of one of these same values.
      if (c.seconds != t) continue;
      const glm::quat q = props->_plant[static_cast<std::size_t>(c.plant)]->localRotation();
      // For a turn about z alone, q.z and q.w are the sine and cosine of half the angle, so twice
      // the atan2 gives the angle with its sign.
      EXPECT_NEAR(glm::degrees(2.f * std::atan2(q.z, q.w)), c.degrees, 0.5f) << "plant " << c.plant + 1 << " at " << t << " s";
    }
  }
}

// Lists may be shorter than expected, hold a null reference or lack their speeds and points. Such
// a prop is left where it is, and the ones that are fully wired keep moving.
TEST_F(LandingProps, AShortPlantListOrMissingPropsDoNoHarm) {
  props->_plant = {UiProp("OnlyPlant")};
  props->clouds = {tl::Ref<tl::Transform>()};
  props->ship = {UiProp("Ship")};  // no speeds, no points
  props->seagul = {Point("Gull", {})};
  props->seagulSpeed = {3};  // no target point
  Start();
  // 120 frames are 2 s, when the first plant reaches 12°: it sways although the other plants are
  // absent.
  Frames(120);
  const glm::quat q = props->_plant[0]->localRotation();
  EXPECT_NEAR(glm::degrees(2.f * std::atan2(q.z, q.w)), 12.f, 0.5f);
  EXPECT_EQ(props->seagul[0]->localPosition(), glm::vec3(0.f));
}

}  // namespace
