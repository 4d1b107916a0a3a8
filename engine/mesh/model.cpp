/*
 * Builds scene objects from a model's flat node list in two passes: first the hierarchy, recursing
 * down from the roots, then the renderers and their bones. A table of objects by node index links
 * the passes. Node, mesh and skin indices must fit the model's arrays, and children must not form
 * a cycle, since the recursion ends only at nodes without children.
 */
#include "engine/mesh/model.hpp"

#include <functional>

#include "engine/anim/animator.hpp"
#include "engine/core/game_object.hpp"
#include "engine/mesh/skeleton_pose_binding.hpp"
#include "engine/mesh/skinned_mesh_renderer.hpp"

namespace tl {

GameObject* InstantiateModel(const Model& model, Transform* parent) {
  if (model.nodes.empty() || model.roots.empty()) return nullptr;
  std::vector<GameObject*> objects(model.nodes.size(), nullptr);
  std::function<void(int, Transform*)> build = [&](int index, Transform* under) {
    const ModelNode& node = model.nodes[static_cast<std::size_t>(index)];
    GameObject* go = CreateGameObject(node.name, under);
    Transform* t = go->transform();
    t->SetLocalPosition(node.translation);
    t->SetLocalRotation(node.rotation);
    t->SetLocalScale(node.scale);
    objects[static_cast<std::size_t>(index)] = go;
    for (int child : node.children) build(child, t);
  };
  GameObject* root = nullptr;
  if (model.roots.size() == 1) {
    build(model.roots.front(), parent);
    root = objects[static_cast<std::size_t>(model.roots.front())];
  } else {
    // Several roots get a common parent named after the model, so the caller still receives a
    // single object.
    root = CreateGameObject(model.name, parent);
    for (int r : model.roots) build(r, root->transform());
  }
  // This waits for the whole hierarchy because a skin may name joints that come later in the list
  // than its mesh node. Nodes that no root reaches have no object and are skipped.
  for (std::size_t i = 0; i < model.nodes.size(); ++i) {
    const ModelNode& node = model.nodes[i];
    if (node.mesh < 0 || !objects[i]) continue;
    const ModelMesh& mesh = model.meshes[static_cast<std::size_t>(node.mesh)];
    auto* renderer = objects[i]->AddComponent<SkinnedMeshRenderer>();
    renderer->sharedMesh = mesh.mesh;
    renderer->sharedMaterials = mesh.materials;
    if (mesh.mesh) renderer->localBounds = mesh.mesh->bounds;
    if (node.skin >= 0) {
      const ModelSkin& skin = model.skins[static_cast<std::size_t>(node.skin)];
      for (int j : skin.joints) {
        GameObject* joint = objects[static_cast<std::size_t>(j)];
        // A joint without an object still takes a slot, because the weights' bone indices count
        // positions in this list.
        renderer->bones.emplace_back(joint ? joint->transform() : nullptr);
      }
      // Without a skeleton node the first joint stands in: skeleton -1 with joints 4 and 7 gives
      // node 4.
      const int rootJoint = skin.skeleton >= 0 ? skin.skeleton : (skin.joints.empty() ? -1 : skin.joints.front());
      if (rootJoint >= 0 && objects[static_cast<std::size_t>(rootJoint)]) {
        renderer->rootBone = objects[static_cast<std::size_t>(rootJoint)]->transform();
      }
    }
  }
  if (!model.clips.empty()) {
    auto* animator = root->AddComponent<Animator>();
    for (const auto& clip : model.clips) animator->AddClip(clip);
    animator->SetBinding(std::make_unique<SkeletonPoseBinding>(*root->transform()));
  }
  return root;
}

}  // namespace tl
