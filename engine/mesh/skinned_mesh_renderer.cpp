#include "engine/mesh/skinned_mesh_renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/camera.hpp"
#include "engine/mesh/directional_light.hpp"
#include "engine/mesh/skinning.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"

namespace tl {

namespace {

TextureHandle TextureOf(Material& material, Renderer& renderer) {
  if (!material.baseTexture && material.embeddedTexture) {
    TextureResult made = renderer.LoadTexture(*material.embeddedTexture);
    if (made.ok()) {
      material.baseTexture = made.texture;
    } else {
      Log::Warn("material \"", material.name, "\": its texture could not be loaded: ", made.message);
    }
    material.embeddedTexture.reset();  // tried once: a broken image is not decoded every frame
  }
  return material.baseTexture;
}

}  // namespace

std::shared_ptr<Material> SkinnedMeshRenderer::sharedMaterial() const {
  return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

void SkinnedMeshRenderer::Skin() const {
  if (!sharedMesh) {
    cache_.positions.clear();
    cache_.normals.clear();
    return;
  }
  const Mesh& mesh = *sharedMesh;
  const glm::mat4 own = transform()->localToWorldMatrix();
  if (bones.empty() || mesh.boneWeights.empty() || mesh.bindposes.empty()) {
    SkinVertices(mesh, {}, own, cache_.positions, cache_.normals);
    return;
  }
  const std::vector<glm::mat4> skin = ComputeSkinMatrices(bones, mesh.bindposes, own);
  SkinVertices(mesh, skin, own, cache_.positions, cache_.normals);
}

SkinnedMeshRenderer::SkinnedVertices SkinnedMeshRenderer::BakeMesh() const {
  Skin();
  return cache_;
}

std::optional<Bounds2D> SkinnedMeshRenderer::WorldBounds() const {
  Skin();
  if (cache_.positions.empty()) return std::nullopt;
  Bounds2D b{glm::vec2(std::numeric_limits<float>::max()), glm::vec2(std::numeric_limits<float>::lowest())};
  for (const glm::vec3& p : cache_.positions) {
    b.min = glm::min(b.min, glm::vec2(p));
    b.max = glm::max(b.max, glm::vec2(p));
  }
  return b;
}

void SkinnedMeshRenderer::AppendTriangles(const DrawContext& context, const Lighting& lighting,
                                          std::vector<Vertex>& vertices, std::vector<DrawnTriangle>& triangles) {
  if (!sharedMesh) return;
  if (cache_.positions.size() != sharedMesh->positions.size()) Skin();
  const Mesh& mesh = *sharedMesh;
  const std::vector<glm::vec3>& world = cache_.positions;
  const bool smooth = cache_.normals.size() == world.size();

  std::vector<glm::vec3> screen(world.size());
  for (std::size_t v = 0; v < world.size(); ++v) screen[v] = glm::vec3(context.worldToScreen * glm::vec4(world[v], 1.f));

  // Screen y points down, so a front face (counter-clockwise with y up) has a negative signed area;
  // the camera's matrix has a negative determinant for that reason. A mirroring placement (or
  // camera) turns every face around, and the faces that were outside stay outside.
  const Transform* placement = rootBone ? rootBone.Get() : transform();
  const bool flipped = glm::determinant(glm::mat3(context.worldToScreen)) *
                           glm::determinant(glm::mat3(placement->localToWorldMatrix())) > 0.f;

  for (std::size_t s = 0; s < mesh.subMeshes.size() && s < sharedMaterials.size(); ++s) {
    Material* material = sharedMaterials[s].get();
    if (!material) continue;
    const TextureHandle texture = TextureOf(*material, context.renderer);
    const auto& indices = mesh.subMeshes[s].indices;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
      const std::uint32_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
      if (i0 >= world.size() || i1 >= world.size() || i2 >= world.size()) continue;
      const glm::vec2 a(screen[i0]), b(screen[i1]), c(screen[i2]);
      const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
      if (flipped ? area <= 0.f : area >= 0.f) continue;  // facing away, or edge-on
      // Counter-clockwise with y up in a space whose z points away makes the cross product point
      // inward; a mirroring placement turns it outward.
      glm::vec3 faceNormal = glm::cross(world[i1] - world[i0], world[i2] - world[i0]);
      const float len = glm::length(faceNormal);
      faceNormal = len > 0.f ? faceNormal / len : glm::vec3(0.f, 0.f, 1.f);
      if (!flipped) faceNormal = -faceNormal;
      std::array<glm::vec3, 3> corner{screen[i0], screen[i1], screen[i2]};
      std::array<Vertex, 3> drawn;
      for (std::size_t k = 0; k < 3; ++k) {
        const std::uint32_t i = std::array<std::uint32_t, 3>{i0, i1, i2}[k];
        drawn[k].position = glm::vec2(corner[k]);
        drawn[k].color = lighting.Shade(material->baseColor, smooth ? cache_.normals[i] : faceNormal);
        if (i < mesh.uv.size()) drawn[k].uv = mesh.uv[i];
      }
      Subdivide(corner, drawn, texture, vertices, triangles);
    }
  }
}

void SkinnedMeshRenderer::Subdivide(const std::array<glm::vec3, 3>& corner, const std::array<Vertex, 3>& drawn,
                                    TextureHandle texture, std::vector<Vertex>& vertices,
                                    std::vector<DrawnTriangle>& triangles) {
  // Painting whole triangles far to near goes wrong where long triangles of touching or crossing
  // surfaces overlap; cut into small pieces, each piece's own depth decides.
  const float longest = std::max({glm::distance(glm::vec2(corner[0]), glm::vec2(corner[1])),
                                  glm::distance(glm::vec2(corner[1]), glm::vec2(corner[2])),
                                  glm::distance(glm::vec2(corner[2]), glm::vec2(corner[0]))});
  const int n = std::clamp(static_cast<int>(std::ceil(longest / kPieceEdgePixels)), 1, kMaxPiecesPerEdge);
  auto at = [&](int i, int j) {  // the grid point i steps toward corner 1 and j toward corner 2
    const float u = static_cast<float>(i) / n, w = static_cast<float>(j) / n, v = 1.f - u - w;
    Vertex out;
    out.position = glm::vec2(corner[0]) * v + glm::vec2(corner[1]) * u + glm::vec2(corner[2]) * w;
    out.color = {drawn[0].color.r * v + drawn[1].color.r * u + drawn[2].color.r * w,
                 drawn[0].color.g * v + drawn[1].color.g * u + drawn[2].color.g * w,
                 drawn[0].color.b * v + drawn[1].color.b * u + drawn[2].color.b * w,
                 drawn[0].color.a * v + drawn[1].color.a * u + drawn[2].color.a * w};
    out.uv = drawn[0].uv * v + drawn[1].uv * u + drawn[2].uv * w;
    return std::make_pair(out, corner[0].z * v + corner[1].z * u + corner[2].z * w);
  };
  auto emit = [&](std::pair<Vertex, float> a, std::pair<Vertex, float> b, std::pair<Vertex, float> c) {
    triangles.push_back({(a.second + b.second + c.second) / 3.f, static_cast<std::uint32_t>(vertices.size()), texture});
    if (n > 1) {
      // Pieces meet their neighbours in T-junctions, which leave pinholes when rasterised; each
      // piece grows a little past its edges to close them.
      const glm::vec2 centre = (a.first.position + b.first.position + c.first.position) / 3.f;
      for (Vertex* v : {&a.first, &b.first, &c.first}) {
        const glm::vec2 out = v->position - centre;
        const float len = glm::length(out);
        if (len > 0.f) v->position += out * (kPieceOverlapPixels / len);
      }
    }
    vertices.insert(vertices.end(), {a.first, b.first, c.first});
  };
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i + j < n; ++i) {
      emit(at(i, j), at(i + 1, j), at(i, j + 1));
      if (i + j + 1 < n) emit(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    }
  }
}

std::vector<SkinnedMeshRenderer*> SkinnedMeshRenderer::DrawGroup(const DrawContext& context) {
  Engine* engine = Engine::TryCurrent();
  if (!engine || !rootBone) return {this};
  const std::int64_t frame = engine->clock().frameCount();
  if (groupFrame_ == frame && groupCamera_ == &context.camera) return {};  // drawn with its group
  // The meshes of one skeleton (a body and its parts) interleave in depth, so the first of them to
  // be drawn sorts the triangles of all of them together.
  std::vector<SkinnedMeshRenderer*> group;
  for (SkinnedMeshRenderer* r : transform()->root()->gameObject()->GetComponentsInChildren<SkinnedMeshRenderer>()) {
    if (r != this && (!r->isActiveAndEnabled() || r->rootBone != rootBone ||
                      r->sortingLayerName != sortingLayerName || r->sortingOrder != sortingOrder ||
                      !context.camera.DrawsLayer(r->gameObject()->layer()))) {
      continue;
    }
    r->groupFrame_ = frame;
    r->groupCamera_ = &context.camera;
    group.push_back(r);
  }
  return group;
}

void SkinnedMeshRenderer::Draw(const DrawContext& context) {
  const std::vector<SkinnedMeshRenderer*> group = DrawGroup(context);
  if (group.empty()) return;
  const Lighting lighting = Lighting::Current();
  std::vector<Vertex> vertices;
  std::vector<DrawnTriangle> triangles;
  for (SkinnedMeshRenderer* r : group) r->AppendTriangles(context, lighting, vertices, triangles);
  if (triangles.empty()) return;
  // Painter's order: the farthest triangle first; equal depths keep the meshes' order.
  std::stable_sort(triangles.begin(), triangles.end(),
                   [](const DrawnTriangle& x, const DrawnTriangle& y) { return x.depth > y.depth; });

  // One draw per run of triangles that share a texture.
  std::vector<Vertex> batch;
  std::vector<int> batchIndices;
  TextureHandle current = triangles.front().texture;
  auto flush = [&] {
    if (batch.empty()) return;
    context.renderer.DrawGeometry(current, batch, batchIndices);
    batch.clear();
    batchIndices.clear();
  };
  for (const DrawnTriangle& tri : triangles) {
    if (tri.texture != current) {
      flush();
      current = tri.texture;
    }
    for (std::uint32_t k = 0; k < 3; ++k) {
      batchIndices.push_back(static_cast<int>(batch.size()));
      batch.push_back(vertices[tri.first + k]);
    }
  }
  flush();
}

TL_REGISTER_COMPONENT(SkinnedMeshRenderer);

}  // namespace tl
