/*
 * Times the opening of a run and hands the surfer over to the surf state. EnterState makes the
 * body kinematic and starts the tweens of wave and eel; UpdateState counts frame time and keeps
 * the trails at the surfer's height until the release, when LetGo frees the body, starts the world
 * if no tutorial will, and switches. ExitState then records the camera pose that
 * PlayerStateMachine::StuntZoom uses as its base.
 */
#include "game/player/intro_state.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/camera.hpp"
#include "game/frame/game_manager.hpp"
#include "game/frame/run_hooks.hpp"
#include "game/player/player_state_factory.hpp"
#include "game/player/player_state_machine.hpp"
#include "game/player/surf_state.hpp"


void IntroState::EnterState() {
  const float d = GameManager::instance ? static_cast<float>(GameManager::instance->playerDirection) : 1.f;
  // The wave arrives 2 + 4 = 6 s after entry and the eel after 1 + 6 = 7 s, so both are still
  // moving when the surfer is released at 4 s.
  _ctx.TweenLocalX(_ctx.MovableWave.Get(), d * PlayerStateMachine::kWaveRestX, kWaveSeconds, kWaveDelay);
  _ctx.TweenLocalX(_ctx.ChasingElement.Get(), PlayerStateMachine::kEelRestX, kEelSeconds, kEelDelay);
  GameManager::OnPlayerStateEvent.Raise(PlayerState::INTRO);
  _ctx.playerRB().SetKinematic(true);
  elapsed = 0.f;
  PlayerStateMachine::Show(_ctx.surfTrails, true);
  // The jet ski is heard from the run's ambience (InGameUIManager), once per run.
}

void IntroState::UpdateState(Response) {
  elapsed += tl::Time::deltaTime();
  if (elapsed >= kReleaseSeconds) {
    LetGo();
    // LetGo has already switched to the surf state, so this state leaves the trails alone from
    // here on.
    return;
  }
  if (tl::GameObject* trails = _ctx.surfTrails.Get()) {
    glm::vec3 p = trails->transform()->position();
    trails->transform()->SetPosition({p.x, _ctx.transform()->position().y + SurfState::kTrailLift, SurfState::kTrailZ});
  }
}

void IntroState::LetGo() {
  _ctx.PlayerAnim().SetTrigger("JetSki");
  _ctx.playerRB().SetKinematic(false);
  // The tutorial starts the world itself; a first run without one in the build starts like any other,
  // or it would never move.
  GameManager* hub = GameManager::instance;
  bool tutorial = hub && hub->isOnBoarding;
  if (tutorial && !(hub->runTutorial && hub->runTutorial->IsGuidingRun())) {
    static bool warned = false;
    if (!warned) {
      warned = true;
      tl::Log::Warn("a first run without a tutorial in the game scene (GameManager::runTutorial) starts as a normal run");
    }
    tutorial = false;
  }
  if (!tutorial) RunHooks::World().OnIntroReleased();
  SwitchState(_factory.Surf());
}

void IntroState::ExitState() {
  GameManager* hub = GameManager::instance;
  tl::GameObject* cam = hub ? hub->gamePlayCamera.Get() : nullptr;
  if (auto* camera = cam ? cam->GetComponent<tl::Camera>() : nullptr) {
    _ctx.camDefOrthoSize = camera->orthographicSize;
    _ctx.camDefX = cam->transform()->position().x;
  }
}
