#pragma once
#include "engine/anim/animation_event_receiver.hpp"
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/component_registry.hpp"

namespace tl {
class Transform;
}

/// The attach points of a character (where the player states carry the board) and the board it
/// holds. Receives the landing animation's "BoardPlaced" event and hands it to the lobby presenter.
class CharacterRefTransHolder : public tl::Component, public tl::AnimationEventReceiver {
 public:
  static void Describe(tl::FieldSet<CharacterRefTransHolder>& f);

  tl::Ref<tl::Transform> leftGrabHolder;
  tl::Ref<tl::Transform> leftRunHolder;
  tl::Ref<tl::Transform> rightGrabHolder;
  tl::Ref<tl::Transform> rightRunHolder;
  tl::Ref<tl::Transform> skateHolder;

  CharacterRefTransHolder();

  tl::Transform* GetMyTrans();
  tl::Transform* GetMyBoardTrans() const { return boardTrans.Get(); }
  void SetMyBoardTrans(tl::Transform* board) { boardTrans = board; }
  tl::Transform* GetLeftGrabHolder() const { return leftGrabHolder.Get(); }
  tl::Transform* GetLeftRunHolder() const { return leftRunHolder.Get(); }
  tl::Transform* GetRightGrabHolder() const { return rightGrabHolder.Get(); }
  tl::Transform* GetRightRunHolder() const { return rightRunHolder.Get(); }
  tl::Transform* GetSkateHolder() const { return skateHolder.Get(); }

  /// Raised by a landing animation once the board stands on the sand.
  void BoardPlaced();

 private:
  tl::Ref<tl::Transform> myTrans;
  tl::Ref<tl::Transform> boardTrans;
};
