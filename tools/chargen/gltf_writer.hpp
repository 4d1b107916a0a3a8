#pragma once

#include "tools/chargen/mesh_builder.hpp"
#include "tools/chargen/skeleton.hpp"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace tl::chargen {

/// One animated property of one joint: key times in seconds and the value at each (a translation
/// in xyz, or a rotation quaternion in xyzw), interpolated linearly.
/// Which part of a joint's local placement a clip channel keys.
enum class ClipPath { Translation, Rotation, Scale };

struct ClipChannel {
  int joint = 0;
  ClipPath path = ClipPath::Rotation;
  std::vector<float> times;
  std::vector<glm::vec4> values;
};

/// A timed marker inside a clip that the animator raises as an animation event.
struct ClipEvent {
  float time = 0.0f;  // s
  std::string name;
};

struct Clip {
  std::string name;
  bool loop = false;
  std::vector<ClipChannel> channels;
  std::vector<ClipEvent> events;
};

/// What one .glb holds: a root node named after the asset key, optionally the character rig (joint
/// nodes, one skin shared by every skinned mesh, the attach points), the meshes and the clips.
struct GltfScene {
  std::string rootName;
  const Skeleton* skeleton = nullptr;
  bool withAttachPoints = false;
  std::vector<Mesh> meshes;
  std::vector<Clip> clips;
};

/// Serialises a scene as binary glTF 2.0. The same scene always gives the same bytes. Returns an
/// empty vector and sets `error` when tinygltf refuses to write.
std::vector<unsigned char> WriteGlb(const GltfScene& scene, std::string* error);

}  // namespace tl::chargen
