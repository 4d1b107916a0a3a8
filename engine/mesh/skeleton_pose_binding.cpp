/*
 * Blends weighted joint values from several clips and writes each result to its transform once per
 * pass. A pass is BeginSample, then the offers, then EndSample. Offers must come layer by layer
 * from the lowest, because a later layer is blended over the earlier ones. The per-property
 * records outlive the pass, which lets the rest placement be read once and reused.
 */
#include "engine/mesh/skeleton_pose_binding.hpp"

#include <algorithm>
#include <functional>

namespace tl {

namespace {

constexpr float kLayerSlack = 1e-4f;  // weights of one layer may overshoot 1 by rounding

glm::quat ToQuat(const glm::vec4& v) { return glm::quat(v.w, v.x, v.y, v.z); }
glm::vec4 FromQuat(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }

glm::vec4 Blend(ChannelPath path, const glm::vec4& a, const glm::vec4& b, float t) {
  if (path == ChannelPath::Rotation) return FromQuat(glm::slerp(ToQuat(a), ToQuat(b), t));
  return a + (b - a) * t;
}

glm::vec4 Current(const Transform& t, ChannelPath path) {
  switch (path) {
    case ChannelPath::Translation: return glm::vec4(t.localPosition(), 0.f);
    case ChannelPath::Rotation: return FromQuat(t.localRotation());
    case ChannelPath::Scale: return glm::vec4(t.localScale(), 0.f);
  }
  return glm::vec4(0.f);
}

void Apply(Transform& t, ChannelPath path, const glm::vec4& v) {
  switch (path) {
    case ChannelPath::Translation: t.SetLocalPosition(glm::vec3(v)); break;
    case ChannelPath::Rotation: t.SetLocalRotation(ToQuat(v)); break;
    case ChannelPath::Scale: t.SetLocalScale(glm::vec3(v)); break;
  }
}

}  // namespace

SkeletonPoseBinding::SkeletonPoseBinding(Transform& root) : root_(&root) {}

// Permits one new walk of the tree in this pass, so joints that stay missing do not cost a walk
// per channel.
void SkeletonPoseBinding::BeginSample() { indexed_ = false; }

void SkeletonPoseBinding::IndexJoints() {
  joints_.clear();
  indexed_ = true;
  Transform* root = root_.Get();
  if (!root) return;
  std::function<void(Transform*)> visit = [&](Transform* t) {
    joints_.try_emplace(t->gameObject()->name(), t);  // the first of a name, depth first, wins
    for (Transform* c : t->children()) visit(c);
  };
  visit(root);
}

Transform* SkeletonPoseBinding::FindJoint(const std::string& name) {
  auto it = joints_.find(name);
  if ((it == joints_.end() || !it->second) && !indexed_) {
    IndexJoints();  // the tree changed since the joints were indexed
    it = joints_.find(name);
  }
  return it == joints_.end() ? nullptr : it->second.Get();
}

void SkeletonPoseBinding::Offer(const std::string& joint, ChannelPath path, const glm::vec4& value, float weight) {
  if (weight <= 0.f) return;
  // The separator and path digit keep a joint's properties apart: the rotation of "hip" is keyed
  // as "hip", the separator, then '1'.
  std::string key = joint;
  key.push_back('\x1f');
  key.push_back(static_cast<char>('0' + static_cast<int>(path)));
  auto [it, added] = properties_.try_emplace(std::move(key));
  Property& p = it->second;
  if (!p.joint) {
    p.joint = FindJoint(joint);
    if (!p.joint) return;
    p.path = path;
    p.rest = Current(*p.joint, path);
  }
  if (!p.touched) {
    p.touched = true;
    // Starts from rest, not from the transform, which still holds the last pass's pose; a partial
    // weight would otherwise creep further each frame.
    p.result = p.rest;
    p.groupWeight = 0.f;
  }
  // A base value at weight 1 followed by one at 0.5 would reach 1.5, so the base is closed first
  // and the new value later moves the result halfway towards itself.
  if (p.groupWeight > 0.f && p.groupWeight + weight > 1.f + kLayerSlack) CloseGroup(p);
  if (p.groupWeight <= 0.f) {
    p.group = value;
  } else {
    // Keeps a running average: weights 0.25, 0.25 and 0.5 blend by 0.5 and then 0.5 again, which
    // leaves each value with its own share.
    p.group = Blend(path, p.group, value, weight / (p.groupWeight + weight));
  }
  p.groupWeight += weight;
}

void SkeletonPoseBinding::CloseGroup(Property& p) {
  if (p.groupWeight <= 0.f) return;
  p.result = Blend(p.path, p.result, p.group, std::min(p.groupWeight, 1.f));
  p.groupWeight = 0.f;
}

void SkeletonPoseBinding::EndSample() {
  for (auto& [key, p] : properties_) {
    if (!p.touched) continue;
    // Reset here so that a property with no offer in the next pass is skipped and its joint left
    // alone.
    p.touched = false;
    CloseGroup(p);
    if (Transform* t = p.joint.Get()) Apply(*t, p.path, p.result);
  }
}

}  // namespace tl
