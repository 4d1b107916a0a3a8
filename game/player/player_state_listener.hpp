#pragma once
#include "engine/core/component.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "game/common/player_state.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// Keeps its parent in front of the surfer (world z −6), and behind it (z 0) while the surfer falls.
class PlayerStateListener : public tl::Component {
 public:
  static constexpr float kFrontZ = -6.f;

  static void Describe(tl::FieldSet<PlayerStateListener>& f) {}
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnPlayerState(PlayerState state);

 private:
  void SetParentZ(float z);
  tl::Ref<tl::Transform> parentTrans;
  tl::Subscription subscription_;
};
