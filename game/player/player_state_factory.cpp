/*
 * Builds the surfer's states on demand through one template, so the accessors differ in slot and
 * type alone. A state receives the context and this factory, which lets it reach its successors.
 */
#include "game/player/player_state_factory.hpp"

#include "game/player/fall_state.hpp"
#include "game/player/fly_board_state.hpp"
#include "game/player/in_wave_state.hpp"
#include "game/player/intro_state.hpp"
#include "game/player/run_state.hpp"
#include "game/player/skid_state.hpp"
#include "game/player/stunt_state.hpp"
#include "game/player/surf_state.hpp"

namespace {
template <class S>
S& Make(std::unique_ptr<S>& slot, PlayerStateMachine& ctx, PlayerStateFactory& factory) {
  // Later calls return the same object, so stored references and comparisons such as _currentState
  // == &_states->Fall() stay valid.
  if (!slot) slot = std::make_unique<S>(ctx, factory);
  return *slot;
}
}  // namespace

PlayerStateFactory::PlayerStateFactory(PlayerStateMachine& context) : _ctx(context) {}
// Defined here because deleting the states through unique_ptr needs their complete types, which
// the header only forward-declares.
PlayerStateFactory::~PlayerStateFactory() = default;

IntroState& PlayerStateFactory::Intro() { return Make(_introState, _ctx, *this); }
SurfState& PlayerStateFactory::Surf() { return Make(_surfState, _ctx, *this); }
StuntState& PlayerStateFactory::Stunt() { return Make(_stuntState, _ctx, *this); }
RunState& PlayerStateFactory::Run() { return Make(_runState, _ctx, *this); }
SkidState& PlayerStateFactory::Skid() { return Make(_skidState, _ctx, *this); }
FallState& PlayerStateFactory::Fall() { return Make(_fallState, _ctx, *this); }
FlyBoardState& PlayerStateFactory::FlyBoard() { return Make(_flyBoardState, _ctx, *this); }
InWaveState& PlayerStateFactory::InWave() { return Make(_inWaveState, _ctx, *this); }
