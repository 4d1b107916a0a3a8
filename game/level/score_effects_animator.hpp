#pragma once
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "game/frame/hub_interfaces.hpp"

namespace tl {
class Text;
template <class T>
class FieldSet;
}  // namespace tl

/// The score popup over the surfer after a stunt: the stunt's name rises and fades while its score
/// flies to the HUD's score. The score is added to the run at once.
class ScoreEffectsAnimator : public tl::Component, public IScorePopup {
 public:
  tl::Ref<tl::GameObject> popup;
  tl::Ref<tl::Transform> stuntNameTrans, stuntScoreTrans, targetTrans;

  static void Describe(tl::FieldSet<ScoreEffectsAnimator>& f);
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

  void ShowStuntScore(const std::string& name, int score) override { ScoreAnimation(name, score); }
  void ScoreAnimation(const std::string& stuntName, int stuntScore);

 private:
  void ResetLabels();
  tl::Ref<tl::Text> nameText_, scoreText_;
};
