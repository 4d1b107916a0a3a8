#pragma once
#include <functional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/tween/tween_node.hpp"

namespace tl {

/// A tween that vibrates a vector around its start value and comes back to it: a punch (an
/// elastic kick towards a direction) or a shake (random jolts from a seeded source).
class VibrationTween : public TweenNode {
 public:
  using Getter = std::function<glm::vec3()>;
  using Setter = std::function<void(const glm::vec3&)>;

  struct PunchDef {
    glm::vec3 punch{0.f};    // the kick, in the value's units
    int vibrato = 10;        // oscillations per second
    float elasticity = 1.f;  // 0..1: how far it swings back past the start, relative to the kick
  };
  struct ShakeDef {
    glm::vec3 strength{0.f};         // largest offset per axis
    int vibrato = 10;                // jolts per second
    float randomness = 90.f;         // degrees: how far each jolt may turn from the opposite of the last
    bool fadeOut = true;             // jolts shrink to nothing by the end
    std::function<float()> random01; // uniform in [0, 1]; seed it for repeatable shakes
  };

  VibrationTween(Getter getter, Setter setter, float seconds, PunchDef punch);
  VibrationTween(Getter getter, Setter setter, float seconds, ShakeDef shake);

 protected:
  void Startup() override;
  void ApplyLoop(int loop, double loopPosition) override;

 private:
  glm::vec3 Offset(float t) const;

  Getter getter_;
  Setter setter_;
  bool isShake_;
  PunchDef punch_;
  ShakeDef shake_;
  glm::vec3 start_{0.f};
  std::vector<glm::vec3> points_;  // shake offsets at even steps, the last one zero
};

}  // namespace tl
