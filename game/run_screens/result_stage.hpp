#pragma once
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace tl {
class GameObject;
class RectTransform;
class RenderComponent;
class Transform;
template <class T>
class FieldSet;
}  // namespace tl

/// Where the result screen's character stands: a stage under the game camera that the camera draws
/// behind the screen's canvas, since a screen-space canvas cannot hold a 3D character. Its backdrop
/// covers the run, the god rays turn behind the character, and the stage keeps itself under the
/// screen's character spot, so the character stands where the screen's layout puts it.
class ResultStage : public tl::Component {
 public:
  static constexpr int kCharacterOrder = 600;  // drawn above the backdrop (500) and the rays (510)
  static constexpr float kReferenceSize = 5.4f;  // world units: the camera's half height the stage is laid out for

  tl::Ref<tl::Transform> podium;           ///< the turning holder of the character
  tl::Ref<tl::Transform> characterParent;  ///< where the character is posed
  tl::Ref<tl::Transform> godRays;          ///< the glow behind the character

  static void Describe(tl::FieldSet<ResultStage>& f);
  /// The stage of the run's camera (`GameManager::gamePlayCamera`), shown or not; null without one.
  static ResultStage* OfGameCamera();

  /// Shows the stage under the screen point of `spot` (a rectangle of the result screen).
  void Open(tl::RectTransform* spot);
  /// Hides the stage and gives the character its own drawing order back.
  void Close();
  void LateUpdate() override;

 private:
  void FollowSpot();
  void LiftCharacter();

  tl::Ref<tl::RectTransform> spot_;
  struct Lifted {
    tl::Ref<tl::RenderComponent> renderer;
    int order = 0;
  };
  std::vector<Lifted> lifted_;
};
