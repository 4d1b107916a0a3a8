#pragma once
#include <memory>

class PlayerStateMachine;
class PlayerBaseState;
class IntroState;
class SurfState;
class StuntState;
class RunState;
class SkidState;
class FallState;
class FlyBoardState;
class InWaveState;

/// Makes each state of the surfer once, on first request, and hands out the same object ever after.
class PlayerStateFactory {
 public:
  explicit PlayerStateFactory(PlayerStateMachine& context);
  ~PlayerStateFactory();

  IntroState& Intro();
  SurfState& Surf();
  StuntState& Stunt();
  RunState& Run();
  SkidState& Skid();
  FallState& Fall();
  FlyBoardState& FlyBoard();
  InWaveState& InWave();

 private:
  PlayerStateMachine& _ctx;
  std::unique_ptr<IntroState> _introState;
  std::unique_ptr<SurfState> _surfState;
  std::unique_ptr<StuntState> _stuntState;
  std::unique_ptr<RunState> _runState;
  std::unique_ptr<SkidState> _skidState;
  std::unique_ptr<FallState> _fallState;
  std::unique_ptr<FlyBoardState> _flyBoardState;
  std::unique_ptr<InWaveState> _inWaveState;
};
