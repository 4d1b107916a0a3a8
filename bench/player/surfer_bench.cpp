// Frame cost of the surfer on Box2D: the state machine's frame and physics steps over a plain wave,
// the control held and let go in turns so the surfer climbs, takes off, lands and drops again.
#include <benchmark/benchmark.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/physics/rigidbody_2d.hpp"
#include "engine/platform/fake_app_host.hpp"
#include "engine/platform/fake_device_info.hpp"
#include "engine/tween/tween_system.hpp"
#include "game/frame/game_data_manager.hpp"
#include "game/frame/game_manager.hpp"
#include "game/player/bounds_check.hpp"
#include "game/player/player_state_factory.hpp"
#include "game/player/player_state_machine.hpp"
#include "game/player/surf_state.hpp"

namespace {

constexpr float kFrame = 1.f / 60.f;  // s
constexpr int kFramesPerTurn = 90;     // frames the control is held, then as many let go

// Builds a small world by hand, puts the surfer into its surf state, and then times one engine
// tick per iteration with the control switched in turns.
void BM_SurferFrame(benchmark::State& state) {
  tl::FakeDeviceInfo device;
  tl::FakeAppHost host;
  // The fakes are installed before the engine exists and removed after it is gone, so they are in
  // place for its whole life.
  tl::DeviceInfo::Install(&device);
  tl::AppHost::Install(&host);
  {
    tl::Engine engine;
    engine.EnsureModule<tl::TweenSystem>(engine);
    engine.scenes().RegisterScene("game", 1, [](tl::Scene&) {});
    engine.scenes().LoadScene("game");
    tl::GameObject* hubObject = tl::CreateGameObject("GameManager");
    hubObject->AddComponent<GameManager>();
    hubObject->AddComponent<GameDataManager>();

    tl::GameObject* water = tl::CreateGameObject("WaterBounds");
    water->transform()->SetPosition({0.f, -1.f, 0.f});
    auto* waterBox = water->AddComponent<tl::BoxCollider2D>();
    // Taking boxes as centred on their objects, the water spans heights -5 to 3 and the sea
    // floor's top lies at -5, just where the surfer's 1.2-high box starts.
    waterBox->SetSize({40.f, 8.f});
    waterBox->SetIsTrigger(true);
    water->AddComponent<BoundsCheck>();
    tl::GameObject* floor = tl::CreateGameObject("SeaFloor");
    floor->transform()->SetPosition({0.f, -5.5f, 0.f});
    floor->AddComponent<tl::BoxCollider2D>()->SetSize({40.f, 1.f});

    tl::GameObject* surfer = tl::CreateGameObject("Surfer");
    surfer->SetTag("Player");
    surfer->transform()->SetPosition({0.f, -4.4f, 0.f});
    // Stays inactive while its components are added and the machine's fields are filled in, and is
    // switched on once they are all set.
    surfer->SetActive(false);
    surfer->AddComponent<tl::Rigidbody2D>();
    auto* machine = surfer->AddComponent<PlayerStateMachine>();
    tl::GameObject* land = tl::CreateGameObject("LandCol", surfer->transform());
    land->SetTag("Player");
    auto* landBox = land->AddComponent<tl::BoxCollider2D>();
    landBox->SetSize({0.5f, 1.2f});
    machine->landCol = landBox;
    machine->characterTransform = tl::CreateGameObject("Holder", surfer->transform())->transform();
    machine->useJoystickOverride = true;
    surfer->SetActive(true);
    engine.Tick(kFrame);
    SurfState& surf = machine->factory().Surf();
    surf.EnterState();
    machine->SetCurrentState(&surf);
    machine->playerRB().SetKinematic(false);

    int frame = 0;
    for (auto _ : state) {
      // Frames 0 to 89 give 1, frames 90 to 179 give 0, and frame 180 starts over, so a full cycle
      // is 3 s of game time.
      machine->joystickOverride = (frame / kFramesPerTurn) % 2 == 0 ? 1.f : 0.f;
      // The step is fixed, so the motion does not depend on how long a frame takes to compute.
      engine.Tick(kFrame);
      ++frame;
    }
    state.counters["frames"] = frame;
  }
  // Clears the pointers to the two local fakes before those go out of scope.
  tl::DeviceInfo::Install(nullptr);
  tl::AppHost::Install(nullptr);
}
BENCHMARK(BM_SurferFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
