#pragma once
#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/common/pickup_types.hpp"

namespace tl {
class CanvasGroup;
class Transform;
}  // namespace tl
class WordHuntUIItem;

/// The HUD's strip of the run's theme word: every letter dimmed, a letter lit when the run takes it,
/// the strip faded in for a moment each time.
class WordHuntContainer : public tl::Component {
 public:
  static constexpr float kBuildDelay = 1.f;    // s after the HUD shows
  static constexpr float kFadeSeconds = 1.f;
  static constexpr float kFadeOutAfter = 0.5f;  // s after the fade in starts
  static constexpr float kFadeOutDelay = 2.5f;  // s the lit strip stays
  static constexpr int kFirstSortOrder = -6;

  tl::Ref<tl::CanvasGroup> canvasGroup;
  tl::Ref<tl::Transform> parentTrans;
  std::string wordHuntPrefab;  ///< asset key of the letter item template

  static void Describe(tl::FieldSet<WordHuntContainer>& f);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  /// Builds the strip once per scene (a second call does nothing).
  void StartWordHuntUIData();
  /// The letters of the strip so far, in order.
  const std::vector<tl::Ref<WordHuntUIItem>>& Items() const { return wordGOArray; }

 private:
  void OnCollectable(CollectableType type, int index);
  void Light(int index);
  tl::Routine Build();
  tl::Routine FadeOutLater();

  std::vector<tl::Ref<WordHuntUIItem>> wordGOArray;
  bool started_ = false;
  int currentWordIndex = -1;
  /// Letters taken before their item was made, lit as soon as it is.
  std::vector<int> heldLetters_;
  tl::RoutineHandle build_;
  std::vector<tl::Subscription> subscriptions_;
};
