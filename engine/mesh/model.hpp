#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/mesh/material.hpp"
#include "engine/mesh/mesh.hpp"
#include "engine/mesh/skeletal_clip.hpp"

namespace tl {

class GameObject;
class Transform;

/// One node of a model's tree: a named placement, local to its parent, that may carry a mesh.
struct ModelNode {
  std::string name;
  int parent = -1;            // index into Model::nodes; -1 for a root
  std::vector<int> children;  // in order
  glm::vec3 translation{0.f};
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};
  glm::vec3 scale{1.f};
  int mesh = -1;  // index into Model::meshes, or -1
  int skin = -1;  // index into Model::skins, or -1 (a rigid mesh)
};

/// A skeleton: the joint nodes in bind-pose order (the order of the mesh's bind poses).
struct ModelSkin {
  std::string name;
  std::vector<int> joints;  // indices into Model::nodes
  int skeleton = -1;        // the node the skeleton hangs from, or -1 (then the first joint)
};

/// A mesh as a node uses it, with one material per sub-mesh (null where the file gives none).
struct ModelMesh {
  std::shared_ptr<Mesh> mesh;
  std::vector<std::shared_ptr<Material>> materials;
};

/// An imported model: the node tree of its scene, its skins, meshes, materials and clips, in the
/// engine's space. Immutable once imported; the meshes, materials and clips are shared with every
/// object instantiated from it.
struct Model {
  std::string name;        // the scene's name, else the first root node's
  std::vector<ModelNode> nodes;
  std::vector<int> roots;  // the scene's root nodes, in order
  std::vector<ModelSkin> skins;
  std::vector<ModelMesh> meshes;
  std::vector<std::shared_ptr<Material>> materials;
  std::vector<std::shared_ptr<const SkeletalClip>> clips;
};

/// Builds the model's tree as game objects under `parent` (or as a root of the active scene) and
/// returns its root: the single root node's object, or, for several roots, an object named after
/// the model holding them. Every node becomes an object of its name with its placement; a node
/// with a mesh gets a `SkinnedMeshRenderer` (bones bound to the objects of its skin's joints, root
/// bone the skin's skeleton node or first joint; a mesh without a skin gets no bones). When the
/// model has clips, the root gets an `Animator` with every clip, writing into a
/// `SkeletonPoseBinding` over the root. Null for a model without nodes.
GameObject* InstantiateModel(const Model& model, Transform* parent = nullptr);

}  // namespace tl
