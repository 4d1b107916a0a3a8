#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/anim/animation_clip.hpp"

namespace tl {

/// Which part of a joint's local placement a channel animates.
enum class ChannelPath { Translation, Rotation, Scale };

/// How a channel moves between keys: linearly (rotations by spherical interpolation), or holding
/// each key until the next.
enum class ChannelInterpolation { Linear, Step };

/// The keys of one animated property of one joint, found by joint name when sampled. Values are a
/// translation or scale in xyz, or a rotation quaternion in xyzw (the glTF order).
struct JointChannel {
  std::string joint;
  ChannelPath path = ChannelPath::Rotation;
  ChannelInterpolation interpolation = ChannelInterpolation::Linear;
  std::vector<float> times;        // s, ascending
  std::vector<glm::vec4> values;   // one per time

  /// The value at `time` (s): the first key before the first time, the last after the last.
  glm::vec4 ValueAt(float time) const;
};

/// A skeletal animation: joint channels sampled by time and written into a `SkeletonPoseBinding`
/// (other bindings ignore it). Imported from a glTF animation, whose `extras` give the loop flag
/// and the events.
class SkeletalClip : public AnimationClip {
 public:
  SkeletalClip(std::string name, std::vector<JointChannel> channels, bool loop);

  /// The last key time over all channels (s); 0 without keys.
  float length() const override;
  const std::vector<JointChannel>& channels() const { return channels_; }

  void Sample(float time, float weight, AnimationBinding& binding) const override;

 private:
  std::vector<JointChannel> channels_;
  float length_ = 0.f;
};

}  // namespace tl
