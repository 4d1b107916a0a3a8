#include "engine/mesh/skinned_mesh_renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/render/camera.hpp"
#include "engine/mesh/directional_light.hpp"
#include "engine/mesh/skinning.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/image_codec.hpp"
#include "engine/prefab/component_registry.hpp"

namespace tl {

namespace {

constexpr std::uint64_t kIndexMask = (std::uint64_t{1} << 31) - 1;

// Opaque before translucent, then by key, then by index, as one integer: sorting plain integers
// is several times cheaper than a three-way comparison.
std::uint64_t DrawOrderKey(bool translucent, float key, std::uint32_t index) {
  key += 0.f;  // -0 and +0 are the same depth
  std::uint32_t bits;
  std::memcpy(&bits, &key, sizeof bits);
  // IEEE floats order as integers once negative ones have all their bits flipped and positive ones
  // their sign bit.
  bits = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
  return std::uint64_t{translucent} << 63 | std::uint64_t{bits} << 31 | (index & kIndexMask);
}

const Image* PixelsOf(Material& material) {
  if (!material.basePixels && material.embeddedTexture) {
    std::string why;
    if (std::optional<Image> image = DecodeImagePixels(*material.embeddedTexture, &why)) {
      material.basePixels = std::make_shared<const Image>(std::move(*image));
    } else {
      Log::Warn("material \"", material.name, "\": its texture could not be decoded: ", why);
    }
    material.embeddedTexture.reset();  // tried once: a broken image is not decoded every frame
  }
  return material.basePixels.get();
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
                                          std::vector<DrawnTriangle>& triangles) {
  if (!sharedMesh) return;
  if (cache_.positions.size() != sharedMesh->positions.size()) Skin();
  const Mesh& mesh = *sharedMesh;
  const std::vector<glm::vec3>& world = cache_.positions;
  const bool smooth = cache_.normals.size() == world.size();

  std::vector<glm::vec3>& screen = screen_;
  screen.resize(world.size());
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
    const Image* texture = PixelsOf(*material);
    const auto& indices = mesh.subMeshes[s].indices;
    // A vertex is shared by several triangles: with smooth normals its colour is worked out once.
    if (smooth) {
      shaded_.resize(world.size());
      isShaded_.assign(world.size(), 0);
    }
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
      const std::uint32_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
      if (i0 >= world.size() || i1 >= world.size() || i2 >= world.size()) continue;
      const glm::vec2 a(screen[i0]), b(screen[i1]), c(screen[i2]);
      const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
      if (flipped ? area <= 0.f : area >= 0.f) continue;  // facing away, or edge-on
      DrawnTriangle& drawn = triangles.emplace_back();
      drawn.screen = {screen[i0], screen[i1], screen[i2]};
      drawn.texture = texture;
      const std::array<std::uint32_t, 3> corner{i0, i1, i2};
      if (smooth) {
        for (std::size_t k = 0; k < 3; ++k) {
          const std::uint32_t i = corner[k];
          if (!isShaded_[i]) {
            shaded_[i] = lighting.Shade(material->baseColor, cache_.normals[i]);
            isShaded_[i] = 1;
          }
          drawn.colour[k] = shaded_[i];
        }
      } else {
        // Counter-clockwise with y up in a space whose z points away makes the cross product point
        // inward; a mirroring placement turns it outward.
        glm::vec3 faceNormal = glm::cross(world[i1] - world[i0], world[i2] - world[i0]);
        const float len = glm::length(faceNormal);
        faceNormal = len > 0.f ? faceNormal / len : glm::vec3(0.f, 0.f, 1.f);
        if (!flipped) faceNormal = -faceNormal;
        drawn.colour.fill(lighting.Shade(material->baseColor, faceNormal));
      }
      for (std::size_t k = 0; k < 3; ++k) drawn.uv[k] = corner[k] < mesh.uv.size() ? mesh.uv[corner[k]] : glm::vec2(0.f);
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
  triangles_.clear();
  for (SkinnedMeshRenderer* r : group) r->AppendTriangles(context, lighting, triangles_);
  if (triangles_.empty()) return;

  // The picture covers the triangles, cut to the camera's viewport and the frame.
  glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
  for (const DrawnTriangle& t : triangles_) {
    for (const glm::vec3& p : t.screen) {
      lo = glm::min(lo, glm::vec2(p));
      hi = glm::max(hi, glm::vec2(p));
    }
  }
  const RectF view = context.camera.pixelRect();
  const glm::vec2 output(context.renderer.OutputSize());
  lo = glm::max(lo, glm::max(glm::vec2(view.x, view.y), glm::vec2(0.f)));
  hi = glm::min(hi, glm::min(glm::vec2(view.xMax(), view.yMax()), output));
  if (!(hi.x > lo.x) || !(hi.y > lo.y)) return;
  const int x0 = static_cast<int>(std::floor(lo.x)), y0 = static_cast<int>(std::floor(lo.y));
  const int x1 = static_cast<int>(std::ceil(hi.x)), y1 = static_cast<int>(std::ceil(hi.y));
  // Nearest first: the depth test then turns away most hidden samples before they are shaded.
  // Equal depths keep the meshes' order, and what is translucent goes last, far to near. The
  // triangles stay where they are; a list of small keys is sorted instead.
  order_.clear();
  for (std::uint32_t i = 0; i < triangles_.size(); ++i) {
    const DrawnTriangle& t = triangles_[i];
    const float nearness = t.screen[0].z + t.screen[1].z + t.screen[2].z;
    const bool translucent = t.colour[0].a < 1.f || t.colour[1].a < 1.f || t.colour[2].a < 1.f;
    order_.push_back(DrawOrderKey(translucent, translucent ? -nearness : nearness, i));
  }
  std::sort(order_.begin(), order_.end());
  ordered_.clear();
  for (const std::uint64_t o : order_) ordered_.push_back(&triangles_[static_cast<std::uint32_t>(o & kIndexMask)]);
  rasterizer_.Begin(x0, y0, x1 - x0, y1 - y0);
  rasterizer_.DrawAll(ordered_);
  const RectF where{static_cast<float>(rasterizer_.x()), static_cast<float>(rasterizer_.y()),
                    static_cast<float>(rasterizer_.width()), static_cast<float>(rasterizer_.height())};
  context.renderer.DrawPixels(where, rasterizer_.width(), rasterizer_.height(), rasterizer_.Resolve());
}

TL_REGISTER_COMPONENT(SkinnedMeshRenderer);

}  // namespace tl
