/*
 * Runs ParticleSystem inside a small Engine and compares what comes out with figures worked out by
 * hand. The simulation tests build a silent emitter, switch on the feature under test, advance the
 * clock in fixed steps and read the live particles back. The drawing tests add a render system and
 * a camera that feed a recording renderer, and one goes straight to SdlRenderer to look at pixels.
 * The last group starts from a JSON effect: it is instantiated, copied, patched with mistakes and
 * loaded by resource path. Settings go on the component before Play, and nothing moves until the
 * engine ticks.
 */
#include "engine/render/particle_system.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/particle_effect.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sdl_renderer.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/storage/resources.hpp"
#include "tests/engine/render/recording_renderer.hpp"
#include "tests/engine/render/render_test_util.hpp"

namespace tl {
namespace {

using nlohmann::json;
// Step length handed to the engine; durations are rounded to whole steps of it, so expected counts
// carry a small tolerance where a birth may fall on either side of a frame.
constexpr float kFrame = 1.f / 60.f;

// GoogleTest builds a new fixture for each test, so every test has its own engine, clock and
// random generator.
class ParticleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scene is registered before it is loaded by name, and one tick runs before a test body
    // creates its first object.
    engine.scenes().RegisterScene("Lobby", 0, nullptr);
    engine.scenes().LoadScene("Lobby");
    engine.Tick();
  }
  void TearDown() override { engine.Shutdown(); }

  /// A still emitter at the origin: point shape, no speed, 1 s lives, nothing emitted unless asked.
  ParticleSystem* Emitter(const std::string& name = "Emitter", Transform* parent = nullptr) {
    // The object stays inactive while its component is added and set up, so activation comes after
    // playOnAwake is already false. Reactivating before that line would let the default settings
    // decide whether the system starts.
    GameObject* go = CreateGameObject(name, parent);
    go->SetActive(false);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->main.startSpeed = 0;
    ps->main.startLifetime = 1;
    ps->main.playOnAwake = false;
    ps->emission.rateOverTime = 0;
    go->SetActive(true);
    return ps;
  }
  // Rounds rather than truncates: 0.25 s is 15 frames, and a quotient that lands a hair under a
  // whole number, such as 29.9999, still gives 30.
  void Seconds(float s) { engine.TickFrames(static_cast<int>(std::lround(s / kFrame)), kFrame); }

  Engine engine{EngineConfig{true, 7u}};
};

// At 30 a second, 0.25 s yields 7.5 particles, so 6 to 8 pass. With lives of 0.5 s the count then
// levels off at 30 × 0.5 = 15.
TEST_F(ParticleTest, RateOverTimeKeepsASteadyCountAndLifetimeEndsEachParticle) {
  ParticleSystem* ps = Emitter();
  ps->emission.rateOverTime = 30;
  ps->main.startLifetime = 0.5f;
  ps->Play();
  Seconds(0.25f);
  EXPECT_NEAR(ps->particleCount(), 7, 1);
  // Past one lifetime, births and deaths balance at rate × lifetime.
  for (int i = 0; i < 4; ++i) {
    // Samples at 0.75, 1.25, 1.75 and 2.25 s, all beyond the first lifetime.
    Seconds(0.5f);
    EXPECT_NEAR(ps->particleCount(), 15, 1);
    // Strictly below: a particle that reaches its lifetime must already be gone by the end of that
    // frame.
    for (int p = 0; p < ps->particleCount(); ++p) EXPECT_LT(ps->GetParticle(p).age, 0.5f);
  }
}

// The first burst gives 4 particles at 0.5, 0.75 and 1.0 s into the loop, the second gives 1 at
// its start. Lives of 10 s outlast the test, so counts add up and no death hides a missed or
// doubled burst.
TEST_F(ParticleTest, BurstsFireAtTheirTimesForEachCycleAndEachLoop) {
  ParticleSystem* ps = Emitter();
  ps->main.duration = 2;
  ps->main.startLifetime = 10;
  ps->emission.bursts = {{0.5f, 4, 4, 3, 0.25f, 1.f}, {0.f, 1, 1, 1, 0.01f, 1.f}};
  ps->Play();
  // Each entry adds to the time already run: the checks fall at 0.1, 0.6, 0.85, 1.1, 1.6, 2.1 and
  // 2.6 s. The loop restarts at 2 s, hence 13 + 1 = 14, then + 4 = 18 after the burst at 2.5 s.
  struct Step {
    float seconds;
    int count;
  } steps[] = {{0.1f, 1}, {0.5f, 5}, {0.25f, 9}, {0.25f, 13}, {0.5f, 13}, {0.5f, 14}, {0.5f, 18}};
  for (const Step& s : steps) {
    Seconds(s.seconds);
    EXPECT_EQ(ps->particleCount(), s.count) << "at " << ps->time() << " s into the loop";
  }
}

// The settings ask for 500 at once and about 5000 more over half a second, while lives of 1 s free
// no place in that time. The count must sit exactly at 40, and an explicit Emit is held to the
// same cap.
TEST_F(ParticleTest, MaxParticlesCapsEmissionWithoutGrowingThePool) {
  ParticleSystem* ps = Emitter();
  ps->main.maxParticles = 40;
  ps->emission.rateOverTime = 10000;
  ps->emission.bursts = {{0.f, 500, 500, 1, 0.01f, 1.f}};
  ps->Play();
  Seconds(0.5f);
  EXPECT_EQ(ps->particleCount(), 40);
  ps->Emit(10);
  EXPECT_EQ(ps->particleCount(), 40);
}

// Stop ends emission at once, but the system counts as playing until its last particle dies. Play
// and Stop on the parent reach the child too.
TEST_F(ParticleTest, StopEmittingLetsLiveParticlesFadeOutThenRunsTheStopActionOnce) {
  ParticleSystem* ps = Emitter();
  ParticleSystem* child = Emitter("Child", ps->transform());
  // 20 a second with lives of 1 s holds about 20 particles in each system, enough to see a partial
  // fade.
  for (ParticleSystem* p : {ps, child}) {
    p->emission.rateOverTime = 20;
    p->colorOverLifetime.keys = {{0.f, Color::White()}, {1.f, Color::Clear()}};
  }
  ps->main.stopAction = ParticleStopAction::Callback;
  int stopped = 0;
  Subscription sub = ps->onSystemStopped.Subscribe([&] { ++stopped; });
  ps->Play();
  EXPECT_TRUE(child->isPlaying());
  Seconds(2);
  ps->Stop();
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_FALSE(child->isEmitting());
  EXPECT_TRUE(ps->isPlaying());
  const int live = ps->particleCount();
  EXPECT_GT(live, 10);
  // Half a lifetime after Stop the older half has died and the rest is partly faded, so the count
  // lies between zero and the earlier one and the callback has not yet run.
  Seconds(0.5f);
  EXPECT_GT(ps->particleCount(), 0);
  EXPECT_LT(ps->particleCount(), live);
  EXPECT_LT(ps->GetParticle(0).color.a, 1.f);
  EXPECT_EQ(stopped, 0);
  // 0.5 + 0.6 = 1.1 s since Stop, longer than the 1 s life of a particle born in the last emitting
  // frame.
  Seconds(0.6f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());
  EXPECT_TRUE(child->isStopped());
  EXPECT_EQ(stopped, 1);
  // A further idle second shows that the callback belongs to the change to stopped, not to the
  // stopped state.
  Seconds(1);
  EXPECT_EQ(stopped, 1);

  // Playing again starts from nothing; stopping with clear ends at once.
  ps->Play();
  Seconds(0.5f);
  // No tick follows this call, so the particles, the stopped state and the second callback must
  // all be settled before Stop returns.
  ps->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_EQ(child->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());
  EXPECT_EQ(stopped, 2);
}

TEST_F(ParticleTest, AOneShotSystemEndsByItselfWithItsStopAction) {
  struct Case {
    ParticleStopAction action;
    bool activeAfter, destroyedAfter;
  } cases[] = {{ParticleStopAction::None, true, false},
               {ParticleStopAction::Disable, false, false},
               {ParticleStopAction::Destroy, true, true}};
  for (const Case& c : cases) {
    ParticleSystem* ps = Emitter();
    ps->main.looping = false;
    ps->main.duration = 0.5f;
    ps->main.startLifetime = 0.25f;
    ps->main.stopAction = c.action;
    ps->emission.bursts = {{0.f, 3, 3, 1, 0.01f, 1.f}};
    // Ref turns false once its object is destroyed, whereas the raw ps would dangle. In the
    // Destroy case ps must not be touched afterwards, which is why the later checks sit behind if
    // (go); the activeAfter value of that row is not read.
    Ref<GameObject> go(ps->gameObject());
    ps->Play();
    Seconds(0.1f);
    EXPECT_EQ(ps->particleCount(), 3);
    Seconds(1);
    ASSERT_EQ(static_cast<bool>(go), !c.destroyedAfter) << static_cast<int>(c.action);
    if (go) {
      EXPECT_EQ(go->activeSelf(), c.activeAfter);
      EXPECT_TRUE(ps->isStopped());
      EXPECT_EQ(ps->particleCount(), 0);
    }
  }
}

// One particle starts upward at 3 and is carried sideways at 2. After 1 s that makes x = 2, y = 3
// - g/2 and a vertical speed of 3 - g.
TEST_F(ParticleTest, GravityAndVelocityOverLifetimeMoveParticles) {
  ParticleSystem* ps = Emitter();
  ps->main.startLifetime = 5;
  ps->main.gravityModifier = 1;
  ps->main.startSpeed = 3;
  ps->shape.angle = 90;  // straight up
  ps->velocityOverLifetime.x = 2;
  ps->Play();
  // The rate is 0, so this is the sole particle and index 0 is sure to be it.
  ps->Emit(1);
  Seconds(1);
  const auto p = ps->GetParticle(0);
  EXPECT_NEAR(p.position.x, 2.f, 0.02f);
  // The tolerance is wider than for the speed: under constant gravity the speed adds up the same
  // at any step length, while a position advanced in steps can drift from the closed formula by
  // about half a frame's worth of g.
  EXPECT_NEAR(p.position.y, 3.f - 0.5f * ParticleSystem::kGravity, 0.1f);
  EXPECT_NEAR(p.velocity.y, 3.f - ParticleSystem::kGravity, 0.01f);
}

// After 1 s the particle has gone one unit along the emitter's turned x axis, from (4, 1) to (4,
// 2). Once the emitter jumps to the origin, a World particle is still near (4, 2), while a Local
// one keeps its offset and shows up near (0, 1).
TEST_F(ParticleTest, WorldSpaceParticlesStayBehindAMovingEmitterWhileLocalOnesFollowIt) {
  for (ParticleSimulationSpace space : {ParticleSimulationSpace::World, ParticleSimulationSpace::Local}) {
    ParticleSystem* ps = Emitter();
    ps->main.startLifetime = 5;
    ps->main.simulationSpace = space;
    ps->transform()->SetPosition({4, 1, 0});
    ps->transform()->SetLocalEulerAngles({0, 0, 90});
    ps->main.startSpeed = 1;
    ps->shape.angle = 0;  // local +x, world +y once turned
    ps->Play();
    ps->Emit(1);
    Seconds(1);
    ps->transform()->SetPosition({0, 0, 0});
    // One more frame lets the system see the new position. The particle travels another 1/60,
    // about 0.017 units, which the 0.05 tolerance absorbs.
    Seconds(1.f / 60.f);
    const auto bounds = ps->WorldBounds();
    ASSERT_TRUE(bounds);
    const glm::vec2 centre = (bounds->min + bounds->max) * 0.5f;
    if (space == ParticleSimulationSpace::World) {
      EXPECT_NEAR(centre.x, 4.f, 0.05f);
      EXPECT_NEAR(centre.y, 2.f, 0.05f);
    } else {
      EXPECT_NEAR(centre.x, 0.f, 0.05f);
      EXPECT_NEAR(centre.y, 1.f, 0.05f);
    }
    Destroy(ps->gameObject());
  }
}

// With timeScale at 0 the scaled system gets no time and emits nothing, while the unscaled one
// still receives the frame lengths: 20 × 0.5 s = 10 particles. No tick runs between Play and
// stopping the clock, so the scaled count is exactly 0.
TEST_F(ParticleTest, UnscaledSystemsRunWhileTheClockIsStopped) {
  ParticleSystem* scaled = Emitter("Scaled");
  ParticleSystem* unscaled = Emitter("Unscaled");
  unscaled->main.useUnscaledTime = true;
  for (ParticleSystem* ps : {scaled, unscaled}) {
    ps->emission.rateOverTime = 20;
    ps->Play();
  }
  engine.clock().timeScale = 0;
  Seconds(0.5f);
  EXPECT_EQ(scaled->particleCount(), 0);
  EXPECT_NEAR(unscaled->particleCount(), 10, 1);
}

// Each run reseeds the generator, repeats the same number of equal steps and collects position and
// size. Floats are compared exactly, since the same seed and steps must repeat the same
// arithmetic.
TEST_F(ParticleTest, TheEnginesSeedDecidesEveryPick) {
  auto run = [this](std::uint32_t seed) {
    engine.random().Seed(seed);
    ParticleSystem* ps = Emitter();
    ps->shape = {ParticleShapeType::Circle, 2.f, {1.f, 1.f}, 90.f, 60.f};
    ps->main.startSpeed = {1, 3};
    ps->main.startSize = {0.1f, 0.5f};
    ps->emission.rateOverTime = 50;
    ps->Play();
    Seconds(0.5f);
    std::vector<float> picks;
    for (int i = 0; i < ps->particleCount(); ++i) {
      const auto p = ps->GetParticle(i);
      picks.insert(picks.end(), {p.position.x, p.position.y, p.size});
    }
    // Left alive, this system would go on drawing numbers from the shared generator and shift the
    // sequence of the next run.
    Destroy(ps->gameObject());
    return picks;
  };
  const auto first = run(3);
  // Two empty lists would also compare equal, so the checks below mean something only if particles
  // were born.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(run(3), first);
  EXPECT_NE(run(4), first);
}

// Drawing goes through the render system with the sprites, one batch per system.
class ParticleDrawTest : public ParticleTest {
 protected:
  // The base SetUp has to run first, because the camera needs a loaded scene to live in.
  void SetUp() override {
    ParticleTest::SetUp();
    engine.EnsureModule<RenderSystem>(output);
    camera = CreateGameObject("Camera")->AddComponent<Camera>();
    camera->transform()->SetPosition({0, 0, -10});  // 200 × 100 px over 20 × 10 units: 10 px a unit
  }
  // The render system draws into this very object. As a member of the derived class it is
  // destroyed before the engine of the base class, so the Shutdown in TearDown has to come before
  // both.
  test::RecordingRenderer output{{200, 100}};
  Camera* camera = nullptr;
};

// At half life the gradient from white to (0, 1, 1, 0) gives (0.5, 1, 1, 0.5). Multiplied by the
// start colour (1, 0.5, 1, 1) that makes (0.5, 0.5, 1, 0.5).
TEST_F(ParticleDrawTest, ColourAndSizeOverLifetimeShapeTheDrawnQuads) {
  ParticleSystem* ps = Emitter();
  ps->main.startLifetime = 2;
  ps->main.startSize = 2;
  ps->main.startColor = {Color{1, 0.5f, 1, 1}, Color{1, 0.5f, 1, 1}};
  ps->colorOverLifetime.keys = {{0.f, Color::White()}, {1.f, Color{0, 1, 1, 0}}};
  ps->sizeOverLifetime.keys = {{0.f, 1.f}, {1.f, 0.f}};
  ps->Play();
  ps->Emit(1);
  Seconds(1);  // half its life
  // The camera's background fills the frame, so it is the frame's clear colour and not a draw.
  ASSERT_EQ(output.draws.size(), 1u) << "the particle alone";
  const auto& v = output.draws[0].vertices;
  ASSERT_EQ(v.size(), 4u);
  EXPECT_NEAR(v[0].color.r, 0.5f, 0.02f);
  EXPECT_NEAR(v[0].color.g, 0.5f, 0.02f);
  EXPECT_NEAR(v[0].color.a, 0.5f, 0.02f);
  // Size 2 × 0.5 = 1 unit: 10 px square centred on the screen's middle, top-left first.
  EXPECT_NEAR(v[0].position.x, 95.f, 0.2f);
  EXPECT_NEAR(v[0].position.y, 45.f, 0.2f);
  EXPECT_NEAR(v[2].position.x, 105.f, 0.2f);
  EXPECT_NEAR(v[2].position.y, 55.f, 0.2f);
}

// The particles are created last yet must be drawn between the sprites, so sortingOrder decides
// and not creation. 25 particles at 4 vertices each give the 100 vertices of the single draw.
TEST_F(ParticleDrawTest, AllParticlesOfASystemDrawInOneBatchSortedAmongTheSprites) {
  auto sprite = [](int order, Color color) {
    auto* sr = CreateGameObject("Sprite")->AddComponent<SpriteRenderer>();
    sr->sprite = Sprite::FromTexture(TextureHandle{1}, {10, 10}, 10);
    sr->sortingOrder = order;
    sr->color = color;
  };
  sprite(0, Color{1, 0, 0, 1});
  sprite(2, Color{0, 0, 1, 1});
  ParticleSystem* ps = Emitter();
  ps->sortingOrder = 1;
  ps->main.startColor = {Color{0, 1, 0, 1}, Color{0, 1, 0, 1}};
  ps->Play();
  ps->Emit(25);
  engine.Tick(kFrame);
  std::vector<std::string> drawn;
  for (const auto& d : output.draws) {
    // Each colour here has just one full channel, so testing red and then green is enough to tell
    // the three apart.
    drawn.push_back(d.kind + (d.color.r == 1 ? " red" : d.color.g == 1 ? " green" : " blue"));
  }
  EXPECT_EQ(drawn, (std::vector<std::string>{"quad red", "geometry green", "quad blue"}))
      << "the back sprite, the particles, the front sprite (the camera's background is the clear)";
  EXPECT_EQ(output.draws[1].vertices.size(), 100u);
}

// Two quads with a gap between them cost one draw call. Pixel (20, 20) lies in the red one, (60,
// 20) in the blue one, whose half alpha over black gives about 128, and (40, 20) in the gap, which
// must stay black.
TEST(ParticleSdlDraw, ABatchOfQuadsReachesThePixelsInOneDraw) {
  auto renderer = SdlRenderer::Create({});
  ASSERT_TRUE(renderer);
  const BatchQuad quads[] = {
      {QuadDef::CornersOf(RectF{10, 10, 20, 20}), {0, 0, 1, 1}, Color{1, 0, 0, 1}},
      {QuadDef::CornersOf(RectF{50, 10, 20, 20}), {0, 0, 1, 1}, Color{0, 0, 1, 0.5f}},
  };
  renderer->BeginFrame(Color::Black());
  renderer->DrawQuads({}, quads);
  EXPECT_EQ(renderer->stats().drawCalls, 1);
  renderer->EndFrame();
  const auto img = renderer->ReadPixels();
  ASSERT_TRUE(img);
  EXPECT_TRUE(test::Near(img->At(20, 20), {255, 0, 0, 255}));
  EXPECT_TRUE(test::Near(img->At(60, 20), {0, 0, 128, 255}));
  EXPECT_TRUE(test::Near(img->At(40, 20), {0, 0, 0, 255}));
}

// --- Documents.

json EffectDocument() {
  // Ranges appear both as single numbers and as [min, max] pairs, and the burst leaves out its
  // optional fields, so reading this covers the short forms as well.
  return json::parse(R"({
    "name": "Dust",
    "components": [{
      "type": "ParticleSystem",
      "main": {"duration": 1.5, "looping": false, "startLifetime": [0.4, 0.8], "startSpeed": [1, 2],
               "startSize": 0.3, "startColor": ["#E8D2A0", "#F4E6C0CC"], "gravityModifier": 0.2,
               "simulationSpace": "World", "maxParticles": 64, "playOnAwake": false, "stopAction": "Callback"},
      "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "count": [8, 12]}]},
      "shape": {"type": "Box", "size": [1.2, 0.1], "angle": 90, "spread": 120},
      "velocityOverLifetime": {"x": [-0.5, 0.5], "y": 0},
      "colorOverLifetime": [{"t": 0, "color": "#FFFFFF"}, {"t": 1, "color": "#FFFFFF00"}],
      "sizeOverLifetime": [[0, 0.5], [1, 1.5]],
      "renderMode": "Stretched", "lengthScale": 3, "speedScale": 0.1,
      "sortingOrder": 4
    }]
  })");
}

// The curves are checked halfway between their keys: size from 0.5 to 1.5 gives 1, alpha from 1 to
// 0 gives 0.5.
TEST_F(ParticleTest, ADocumentSetsEveryModuleAndACopyKeepsThem) {
  std::vector<std::string> errors;
  GameObject* go = Instantiate(EffectDocument(), nullptr, &errors);
  // GoogleTest evaluates the streamed message only on failure, so errors[0] is not read while the
  // list is empty.
  EXPECT_TRUE(errors.empty()) << errors[0];
  auto* ps = go->GetComponent<ParticleSystem>();
  ASSERT_TRUE(ps);
  EXPECT_EQ(ps->main.startLifetime, ParticleRange(0.4f, 0.8f));
  EXPECT_EQ(ps->main.simulationSpace, ParticleSimulationSpace::World);
  EXPECT_EQ(ps->main.stopAction, ParticleStopAction::Callback);
  EXPECT_EQ(ps->main.maxParticles, 64);
  EXPECT_FALSE(ps->main.looping);
  ASSERT_EQ(ps->emission.bursts.size(), 1u);
  EXPECT_EQ(ps->emission.bursts[0].maxCount, 12);
  EXPECT_EQ(ps->shape.type, ParticleShapeType::Box);
  EXPECT_EQ(ps->velocityOverLifetime.x, ParticleRange(-0.5f, 0.5f));
  EXPECT_FLOAT_EQ(ps->sizeOverLifetime.Evaluate(0.5f), 1.f);
  EXPECT_FLOAT_EQ(ps->colorOverLifetime.Evaluate(0.5f).a, 0.5f);
  EXPECT_EQ(ps->renderMode, ParticleRenderMode::Stretched);
  EXPECT_EQ(ps->sortingOrder, 4);
  EXPECT_FALSE(ps->isPlaying()) << "playOnAwake is off";

  // Comparing the serialised components covers every field the document format writes, without
  // listing them here.
  GameObject* copy = Instantiate(go);
  EXPECT_EQ(ToDocument(copy)["components"], ToDocument(go)["components"]);
}

// Each patch spoils one thing in a valid document and must yield exactly one error. The path
// counts from zero: /bursts/1/count/1 is the second value of the second burst's count. Texts are
// matched as substrings, so an entry may leave out the start or end of a message.
TEST(ParticleDocument, ABadFieldIsNamedWithItsPathInsideTheDocument) {
  struct Case {
    const char* patch;  // merged into the ParticleSystem's fields
    const char* expected;
  } cases[] = {
      {R"({"main": {"startLifetime": 0}})", "ParticleSystem.main: /startLifetime: must lie above 0"},
      {R"({"main": {"maxParticles": 5000000}})", "/maxParticles: must be a whole number in 0..100000"},
      {R"({"main": {"simulationSpace": "Screen"}})", "/simulationSpace: must be one of \"Local\", \"World\""},
      {R"({"main": {"startSpeed": [3, 1]}})", "/startSpeed: min is above max"},
      {R"({"main": {"lifetime": 1}})", "/lifetime: unknown field"},
      {R"({"emission": {"bursts": [{"count": 2}, {"count": [1, "x"]}]}})", "ParticleSystem.emission: /bursts/1/count/1: expected a number"},
      {R"({"emission": {"bursts": [{"time": 0}]}})", "/bursts/0/count: missing"},
      {R"({"emission": {"rateOverTime": -4}})", "/rateOverTime: must lie in 0"},
      {R"({"shape": {"type": "Cone"}})", "ParticleSystem.shape: /type: must be"},
      {R"({"sizeOverLifetime": [[0, 1], [1.5, 0]]})", "/1: t must lie in 0..1"},
      {R"({"colorOverLifetime": [{"t": 0.5, "color": "#fff"}, {"t": 0.2, "color": "#000"}]})", "/1: keys must ascend"},
      {R"({"renderMode": "Mesh"})", "ParticleSystem.renderMode: must be one of"},
  };
  for (const Case& c : cases) {
    json doc = EffectDocument();
    // A merge patch goes into objects but replaces arrays whole: patching main keeps its other
    // fields, while a new bursts list takes the place of the old one.
    doc["components"][0].merge_patch(json::parse(c.patch));
    std::vector<std::string> errors;
    EXPECT_FALSE(ValidatePrefabDocument(doc, [](std::string_view) { return true; }, errors)) << c.patch;
    ASSERT_EQ(errors.size(), 1u) << c.patch;
    EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("(at /components/0/"), std::string::npos) << errors[0];
  }
}

// Without a Resources service the call must fail and name what it lacks. With the service set, the
// same path builds the effect under the given parent.
TEST_F(ParticleTest, AnEffectIsBuiltByItsResourcePath) {
  const std::filesystem::path folder = test::OutputDir() / "effects";
  std::filesystem::create_directories(folder / "GameVfx");
  // The temporary stream closes at the end of the statement, so the file is complete before
  // anything reads it.
  std::ofstream(folder / "GameVfx/Dust.json") << EffectDocument().dump();
  std::ofstream(folder / "GameVfx/Broken.json") << "{ not json";
  Resources resources(folder.string());
  std::string error;
  EXPECT_FALSE(InstantiateEffect("GameVfx/Dust", nullptr, &error));
  EXPECT_NE(error.find("Resources"), std::string::npos) << error;

  engine.SetService<Resources>(&resources);
  GameObject* parent = CreateGameObject("Player");
  GameObject* dust = InstantiateEffect("GameVfx/Dust", parent->transform(), &error);
  ASSERT_TRUE(dust);
  EXPECT_EQ(dust->transform()->parent(), parent->transform());
  ASSERT_TRUE(dust->GetComponent<ParticleSystem>());
  EXPECT_EQ(dust->GetComponent<ParticleSystem>()->main.maxParticles, 64);
  for (const char* bad : {"GameVfx/Missing", "GameVfx/Broken", "../GameVfx/Dust"}) {
    // Emptied for each path, so a message left over from the one before cannot pass for this
    // one's.
    error.clear();
    EXPECT_FALSE(InstantiateEffect(bad, nullptr, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  // The engine holds a plain pointer to a local object that dies before TearDown runs, so it is
  // taken back here.
  engine.SetService<Resources>(nullptr);
}

}  // namespace
}  // namespace tl
