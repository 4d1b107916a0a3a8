/*
 * Plays out the wipe-out in one of two ways, chosen by ObstacleHitCount. Below 2, EnterState frees
 * the board and places the splash, and UpdateState then sinks the board and damps the surfer's
 * rise; from 2 on, EnterState stops the surfer and UpdateState does nothing. Both ways raise the
 * FALL event, and after a respawn both also drop the booked stunt.
 */
#include "game/player/fall_state.hpp"

#include "engine/anim/animator.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/game_object.hpp"
#include "game/frame/game_manager.hpp"
#include "game/frame/run_hooks.hpp"
#include "game/player/player_state_machine.hpp"
#include "game/player/smooth_damp.hpp"

namespace {
constexpr float kSplashY = -4.3f, kSplashBackZ = 5.5f;
constexpr float kEnergySpan = 2500.f, kEnergyStep = 250.f;  // world units of the stunt bar
}  // namespace

void FallState::EnterState() {
  tl::Time::SetTimeScale(1.f);
  _ctx.ShakeCamera();
  PlayerStateMachine::Show(_ctx.scoreVfx, false);
  PlayerStateMachine::Show(_ctx.surfTrailsParticle, false);
  _ctx.PlayNextVoiceLine(_ctx.fallDown, fallRound, _ctx.f_fallDown, f_fallRound);
  GameManager::OnPlayerStateEvent.Raise(PlayerState::FALL);
  if (_ctx.ObstacleHitCount < 2) {
    PlayerStateMachine::Show(_ctx.surfTrails, false);
    _ctx.PlayerAnim().SetTrigger("Fall");
    // The board has to leave the surfer here, so that UpdateState can sink and turn it apart from
    // the surfer's own motion.
    if (tl::Transform* board = _ctx.BoardPos()) board->SetParent(nullptr, true);
    _ctx.Anim(SurferAnim::Splash).SetTrigger("EnterSplashHigh");
    if (tl::Animator* splash = _ctx.splashAnim.Get()) {
      glm::vec3 p = splash->transform()->position();
      splash->transform()->SetPosition({p.x, kSplashY, p.z - kSplashBackZ});
    }
  } else {
    _ctx.playerRB().SetVelocity({0.f, 0.f});
  }
  RunHooks::Particles().DisableVfx();
  if (_ctx.respawnCount > 0) {
    _ctx.ResetStuntValues();
    RunHooks::StuntSelection().DisableActiveStuntButtons();
    // A bar value of 0.4 gives 0.4 × 2500 = 1000, and the second argument below is then 1250.
    const float distance = RunHooks::StuntSelection().EnergyBarValue() * kEnergySpan;
    RunHooks::World().SetEnergyDistance(distance, distance + kEnergyStep);
    _ctx.savedStunt = Stunt::NONE;
  }
}

void FallState::UpdateState(Response) {
  if (_ctx.ObstacleHitCount > 1) return;
  const float dt = tl::Time::deltaTime();
  if (tl::Transform* board = _ctx.BoardPos()) {
    glm::vec3 p = board->position();
    board->SetPosition({p.x, p.y - speed * dt, p.z});
    // At speed 5 the spin is 30 × 5 = 150 degrees a second about x and z.
    board->SetLocalEulerAngles(board->localEulerAngles() + constantGravity * speed * dt);
  }
  SurferPhysics& rb = _ctx.playerRB();
  glm::vec2 v = rb.velocity();
  // Only an upward speed is reduced, towards 0; a surfer already falling keeps his speed.
  if (v.y > 0.f) rb.SetVelocity({v.x, SmoothDamp::MoveTowards(v.y, 0.f, kRiseDamp * dt)});
}
