/*
 * Evaluates keyed joint animation and hands it on for blending. Sampling a clip works out each
 * channel's value at one time and offers it, with the clip's weight, to the pose binding. No
 * transform is touched here.
 */
#include "engine/mesh/skeletal_clip.hpp"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "engine/mesh/skeleton_pose_binding.hpp"

namespace tl {

glm::vec4 JointChannel::ValueAt(float time) const {
  if (values.empty() || times.empty()) return glm::vec4(0.f);
  // Only keys with both a time and a value count, so lists of unequal length are never read past
  // the shorter one.
  const std::size_t n = std::min(times.size(), values.size());
  if (time <= times.front() || n == 1) return values.front();
  if (time >= times[n - 1]) return values[n - 1];
  const auto it = std::upper_bound(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(n), time);
  // With times 0, 1, 2 and `time` 1, hi is 2 and lo is 1: a time exactly on a key belongs to the
  // span that key starts.
  const std::size_t hi = static_cast<std::size_t>(it - times.begin());
  const std::size_t lo = hi - 1;
  if (interpolation == ChannelInterpolation::Step) return values[lo];
  const float span = times[hi] - times[lo];
  const float t = span > 0.f ? (time - times[lo]) / span : 0.f;
  if (path == ChannelPath::Rotation) {
    const glm::vec4& a = values[lo];
    const glm::vec4& b = values[hi];
    // Keys store xyzw, while the quaternion constructor takes w first.
    const glm::quat q = glm::slerp(glm::quat(a.w, a.x, a.y, a.z), glm::quat(b.w, b.x, b.y, b.z), t);
    return {q.x, q.y, q.z, q.w};
  }
  return values[lo] + (values[hi] - values[lo]) * t;
}

SkeletalClip::SkeletalClip(std::string name, std::vector<JointChannel> channels, bool loop)
    : channels_(std::move(channels)) {
  SetName(std::move(name));
  SetLoop(loop);
  for (const JointChannel& c : channels_) {
    if (!c.times.empty()) length_ = std::max(length_, c.times.back());
  }
}

float SkeletalClip::length() const { return length_; }

void SkeletalClip::Sample(float time, float weight, AnimationBinding& binding) const {
  auto* pose = dynamic_cast<SkeletonPoseBinding*>(&binding);
  if (!pose) return;
  for (const JointChannel& c : channels_) pose->Offer(c.joint, c.path, c.ValueAt(time), weight);
}

}  // namespace tl
