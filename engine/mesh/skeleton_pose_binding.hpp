#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/anim/animation_clip.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/transform.hpp"
#include "engine/mesh/skeletal_clip.hpp"

namespace tl {

/// Where skeletal clips write: the joints under a root transform, found by name. One sampling pass
/// collects every clip's weighted values and, when it ends, poses each animated joint:
/// - the values that one layer gives a property (a state, or two states in a transition, whose
///   weights together stay within 1) are averaged by their weights;
/// - each layer's result then replaces what the layers below gave by the layer's weight, starting
///   from the joint's rest placement (its local placement when first animated).
/// A layer is recognised by the weights of a property adding up beyond 1, which holds as long as the
/// base layer has weight 1. Joints no clip animates keep their placement.
class SkeletonPoseBinding : public AnimationBinding {
 public:
  explicit SkeletonPoseBinding(Transform& root);

  void BeginSample() override;
  void EndSample() override;

  /// One sampled value of a joint's property with its weight (0..1).
  void Offer(const std::string& joint, ChannelPath path, const glm::vec4& value, float weight);

  /// The transform of that name under the root (the root itself included), or null.
  Transform* FindJoint(const std::string& name);

 private:
  struct Property {
    Ref<Transform> joint;
    ChannelPath path;
    glm::vec4 rest{0.f};
    glm::vec4 result{0.f};    // what the finished layers give
    glm::vec4 group{0.f};     // the running weighted value of the current layer
    float groupWeight = 0.f;
    bool touched = false;
  };
  void CloseGroup(Property& p);
  void IndexJoints();

  Ref<Transform> root_;
  std::unordered_map<std::string, Ref<Transform>> joints_;
  std::unordered_map<std::string, Property> properties_;  // by joint name and path
  bool indexed_ = false;
};

}  // namespace tl
