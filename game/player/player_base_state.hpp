#pragma once
#include "game/common/player_state.hpp"
#include "game/player/player_types.hpp"

namespace tl {
class Collider2D;
struct Collision2D;
}  // namespace tl

class PlayerStateMachine;
class PlayerStateFactory;

/// One state of the surfer. The context hands it the control's reading each frame and each physics
/// step and routes contacts to it; a state switches to another through `SwitchState`.
class PlayerBaseState {
 public:
  PlayerBaseState(PlayerStateMachine& context, PlayerStateFactory& factory) : _ctx(context), _factory(factory) {}
  virtual ~PlayerBaseState() = default;
  PlayerBaseState(const PlayerBaseState&) = delete;
  PlayerBaseState& operator=(const PlayerBaseState&) = delete;

  /// What the state announces on entry (and what scripts and the world read back).
  virtual PlayerState Kind() const = 0;
  virtual void InitializeState() {}
  virtual void EnterState() {}
  /// Once per edge of the control.
  virtual void ResponseState(Response response) {}
  virtual void UpdateState(Response response) {}
  virtual void FixedUpdateState(Response response) {}
  virtual void CollisionEnterState(const tl::Collision2D& collision) {}
  virtual void TriggerEnterState(tl::Collider2D* other) {}
  virtual void ExitState() {}
  /// The state's switch check: its conditions in their fixed order; the first switch ends it.
  /// Returns true when it switched.
  virtual bool CheckSwitchStates() { return false; }
  virtual void InitializeSubState() {}

 protected:
  /// Leaves this state (its ExitState), enters `next` (its EnterState, while this one is still
  /// current), then makes `next` current.
  void SwitchState(PlayerBaseState& next);
  /// The ground checks surf and stunt share, in their order: land runs, a ramp skids. True when it
  /// switched.
  bool SwitchOnGround();

  PlayerStateMachine& _ctx;
  PlayerStateFactory& _factory;
};
