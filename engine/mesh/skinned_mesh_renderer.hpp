#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/ref.hpp"
#include "engine/core/transform.hpp"
#include "engine/mesh/material.hpp"
#include "engine/mesh/mesh.hpp"
#include "engine/mesh/triangle_rasterizer.hpp"
#include "engine/render/render_component.hpp"

namespace tl {

struct Lighting;

/// Draws a mesh deformed by a skeleton: each vertex is moved by its bones (linear blend skinning on
/// the CPU), projected by the camera, lit by the scene's directional light and rasterised with a
/// depth test at twice the screen resolution (see `TriangleRasterizer`), one material per sub-mesh;
/// the picture is scaled down onto the frame, so edges are smooth. A renderer with no bones (or a
/// mesh without bone weights) draws the mesh rigidly with its own object's transform.
///
/// The renderers of one skeleton (the same root bone, sorting layer and order, under one root
/// object) are drawn together, into one picture with one depth test, when the first of them draws.
///
/// Bone i of `bones` pairs with bind pose i of the mesh; a bone that is gone (null) leaves its
/// vertices where the bind pose put them. Sub-mesh i uses material i; sub-meshes without a
/// material, and null materials, are not drawn.
class SkinnedMeshRenderer : public RenderComponent {
 public:
  std::shared_ptr<Mesh> sharedMesh;
  /// The bone transforms in the order of the mesh's bind poses.
  std::vector<Ref<Transform>> bones;
  /// The transform the skeleton hangs from; kept for callers that group renderers by skeleton.
  Ref<Transform> rootBone;
  std::vector<std::shared_ptr<Material>> sharedMaterials;
  /// A box around the character for callers that keep one (the merge sets it from the mesh's
  /// bounds); culling and drawing use the skinned vertices themselves.
  Bounds3D localBounds;
  /// Kept for callers; the vertices are skinned every frame the renderer is drawn or asked for its
  /// bounds, so the bounds are always current.
  bool updateWhenOffscreen = false;
  bool castShadows = true;     // no shadows are drawn; kept for callers
  bool receiveShadows = true;  // no shadows are drawn; kept for callers

  /// The first material, or null.
  std::shared_ptr<Material> sharedMaterial() const;

  /// The skinned vertices in world space (positions, and normals when the mesh has them), as drawn.
  /// Empty without a mesh.
  struct SkinnedVertices {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
  };
  SkinnedVertices BakeMesh() const;

  std::optional<Bounds2D> WorldBounds() const override;
  void Draw(const DrawContext& context) override;

 private:
  /// One front-facing triangle ready to rasterise: screen px, z the depth.
  using DrawnTriangle = TriangleRasterizer::Triangle;

  /// Skins into `cache_`.
  void Skin() const;
  /// The renderers this one draws now (itself and the rest of its skeleton's), or none when an
  /// earlier one of its skeleton already drew them for this camera and frame.
  std::vector<SkinnedMeshRenderer*> DrawGroup(const DrawContext& context);
  void AppendTriangles(const DrawContext& context, const Lighting& lighting, std::vector<DrawnTriangle>& triangles);

  mutable SkinnedVertices cache_;
  std::vector<DrawnTriangle> triangles_;  // reused from frame to frame
  std::vector<glm::vec3> screen_;         // AppendTriangles: the skinned vertices on screen
  std::vector<Color> shaded_;             // AppendTriangles: lit vertex colours of one sub-mesh
  std::vector<std::uint8_t> isShaded_;    // whether `shaded_` holds that vertex's colour yet
  std::vector<std::uint64_t> order_;      // drawing order: sort keys that end in a triangle's index
  std::vector<const DrawnTriangle*> ordered_;  // the triangles in that order
  TriangleRasterizer rasterizer_;
  std::int64_t groupFrame_ = -1;
  const Camera* groupCamera_ = nullptr;
};

}  // namespace tl
