/*
 * Merges the skinned meshes under an object into one mesh with one material, whose texture is an
 * atlas of the sources' pictures. `Combine` copies the vertices and bones into one mesh while it
 * collects a picture per material, then lets `PackAtlas` place the pictures and `AtlasUv` move the
 * texture coordinates into them. `PackAtlas` tries larger and larger squares with `ShelfPack` and,
 * when none holds the pictures, shrinks them and starts again. The old renderers are removed or
 * disabled only after all packing has succeeded. `Start` runs the merge and logs a failure as a
 * warning.
 */
#include "tools/chartool/combine_and_atlas.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/mesh/material.hpp"
#include "engine/mesh/mesh.hpp"
#include "engine/mesh/skinned_mesh_renderer.hpp"
#include "engine/render/image_codec.hpp"

TL_REGISTER_COMPONENT(CombineAndAtlas);

namespace {

constexpr int kFlatPictureSide = 4;  // px of the picture that stands for a material without texture

// Rounds up, so that a block cut off by the picture's edge still gets a pixel: 5 px at factor 2
// give 3, not 2.
int CeilDiv(int a, int b) { return (a + b - 1) / b; }

/// `picture` made `factor` times smaller, each pixel the mean of the block it covers.
tl::Image ScaledDown(const tl::Image& picture, int factor) {
  if (factor == 1) return picture;
  tl::Image out;
  out.width = std::max(1, CeilDiv(picture.width, factor));
  out.height = std::max(1, CeilDiv(picture.height, factor));
  out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // Blocks at the right and bottom edge can be cut off, so the mean divides by the pixels
      // really read: in a picture 5 px wide at factor 2, column 2 reads source column 4 alone. A
      // picture that is not empty has a pixel in every block, which keeps `count` above zero.
      std::uint32_t sum[4] = {0, 0, 0, 0};
      std::uint32_t count = 0;
      for (int sy = y * factor; sy < std::min(picture.height, (y + 1) * factor); ++sy) {
        for (int sx = x * factor; sx < std::min(picture.width, (x + 1) * factor); ++sx) {
          const auto p = picture.At(sx, sy);
          for (int c = 0; c < 4; ++c) sum[c] += p[static_cast<std::size_t>(c)];
          ++count;
        }
      }
      const std::size_t i = (static_cast<std::size_t>(y) * out.width + x) * 4;
      // Adding half of `count` rounds to the nearest value: a sum of 43 over 4 pixels gives 45 / 4
      // = 11 instead of 10.
      for (int c = 0; c < 4; ++c) out.rgba[i + c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
    }
  }
  return out;
}

struct Placement {
  int x = 0, y = 0;
};

/// Shelves of pictures, tallest first, in a square of `side`; nothing when they do not fit.
std::optional<std::vector<Placement>> ShelfPack(const std::vector<glm::ivec2>& sizes, int side) {
  // Indices are sorted instead of the sizes, so `placed` stays in input order and callers can pair
  // it with their pictures.
  std::vector<std::size_t> order(sizes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sizes[a].y > sizes[b].y; });
  std::vector<Placement> placed(sizes.size());
  int x = 0, y = 0, shelf = 0;
  for (std::size_t i : order) {
    const glm::ivec2 s = sizes[i];
    if (s.x > side || s.y > side) return std::nullopt;
    // A full row opens a new shelf below the tallest picture of the last one. With side 8 and
    // sizes 4x4, 4x4 and 8x2, the first two go to (0,0) and (4,0), and the third to (0,4).
    if (x + s.x > side) {
      y += shelf;
      x = 0;
      shelf = 0;
    }
    if (y + s.y > side) return std::nullopt;
    placed[i] = {x, y};
    x += s.x;
    shelf = std::max(shelf, s.y);
  }
  return placed;
}

/// The material's picture with its colour multiplied in; a small flat picture of the colour when
/// it has no texture.
tl::Image BakedPicture(tl::Material& material) {
  // This changes the material: the encoded texture is decoded once into `basePixels` and then
  // dropped, even when decoding fails. A material left without pixels gets the flat picture below.
  if (!material.basePixels && material.embeddedTexture) {
    std::string why;
    if (auto decoded = tl::DecodeImagePixels(*material.embeddedTexture, &why)) {
      material.basePixels = std::make_shared<const tl::Image>(std::move(*decoded));
    }
    material.embeddedTexture.reset();
  }
  const tl::Color c = material.baseColor;
  const float tint[4] = {c.r, c.g, c.b, c.a};
  tl::Image out;
  if (material.basePixels && material.basePixels->width > 0 && material.basePixels->height > 0) {
    out = *material.basePixels;
  } else {
    out.width = out.height = kFlatPictureSide;
    out.rgba.assign(static_cast<std::size_t>(kFlatPictureSide * kFlatPictureSide * 4), 255);
  }
  for (std::size_t i = 0; i < out.rgba.size(); ++i) {
    // `i % 4` picks the tint of the byte's channel. The clamp matters for colours above 1: 200 *
    // 1.5 = 300 is stored as 255 instead of wrapping round.
    out.rgba[i] = static_cast<std::uint8_t>(std::lround(std::clamp(out.rgba[i] * tint[i % 4], 0.f, 255.f)));
  }
  return out;
}

/// A normal map's picture, or a flat one (straight out of the surface) for a material without.
tl::Image NormalPicture(const tl::Material& material) {
  if (material.normalPixels && material.normalPixels->width > 0) return *material.normalPixels;
  tl::Image flat;
  flat.width = flat.height = kFlatPictureSide;
  for (int i = 0; i < kFlatPictureSide * kFlatPictureSide; ++i) flat.rgba.insert(flat.rgba.end(), {128, 128, 255, 255});
  return flat;
}

}  // namespace

std::optional<TextureAtlas> PackAtlas(const std::vector<const tl::Image*>& pictures, int maxSize) {
  if (maxSize < 1) return std::nullopt;
  int largest = 1;
  for (const tl::Image* p : pictures) largest = std::max({largest, p->width, p->height});
  // All pictures share one factor, which doubles each round. Pictures of 1024 and 512 px square
  // need a side of 2048 at full size; with a limit of 1024 they fail there, then fit at factor 2
  // as 512 and 256 px in a square of 1024.
  for (int factor = 1;; factor *= 2) {
    std::vector<glm::ivec2> sizes;
    int widest = 1;
    long long area = 0;
    for (const tl::Image* p : pictures) {
      sizes.emplace_back(std::max(1, CeilDiv(p->width, factor)), std::max(1, CeilDiv(p->height, factor)));
      widest = std::max({widest, sizes.back().x, sizes.back().y});
      area += static_cast<long long>(sizes.back().x) * sizes.back().y;
    }
    // The smallest power-of-two square that holds them, up to the limit.
    int side = 1;
    while (side < widest || static_cast<long long>(side) * side < area) side *= 2;
    // The side stays a power of two, so a limit of 1000 allows 512 at most. Enough area does not
    // mean the shelves fit, hence the retry with the next side.
    for (; side <= maxSize; side *= 2) {
      const auto placed = ShelfPack(sizes, side);
      if (!placed) continue;
      TextureAtlas atlas;
      atlas.scaleDown = factor;
      atlas.image.width = atlas.image.height = side;
      atlas.image.rgba.assign(static_cast<std::size_t>(side) * side * 4, 0);
      for (std::size_t i = 0; i < pictures.size(); ++i) {
        const tl::Image scaled = ScaledDown(*pictures[i], factor);
        const Placement at = (*placed)[i];
        for (int y = 0; y < scaled.height; ++y) {
          std::copy_n(scaled.rgba.begin() + static_cast<std::ptrdiff_t>(y) * scaled.width * 4, scaled.width * 4,
                      atlas.image.rgba.begin() + ((static_cast<std::ptrdiff_t>(at.y) + y) * side + at.x) * 4);
        }
        const float s = static_cast<float>(side);
        atlas.rects.push_back({at.x / s, at.y / s, scaled.width / s, scaled.height / s});
      }
      return atlas;
    }
    // Once the factor reaches the longest side, every picture is already 1 px square and further
    // rounds would change nothing, so this is what ends the loop.
    if (factor >= largest) return std::nullopt;  // even one pixel a picture does not fit
  }
}

glm::vec2 AtlasUv(glm::vec2 uv, const AtlasRect& rect) {
  // Taking the fraction of every value would turn 1 into 0 and collapse a quad that spans the
  // whole picture. Outside the range, 1.25 becomes 0.25 and -0.25 becomes 0.75.
  auto unit = [](float t) { return t >= 0.f && t <= 1.f ? t : t - std::floor(t); };
  return {rect.x + rect.width * std::clamp(unit(uv.x), 0.f, 1.f),
          rect.y + rect.height * std::clamp(unit(uv.y), 0.f, 1.f)};
}

void CombineAndAtlas::Describe(tl::FieldSet<CombineAndAtlas>& f) {
  f.Field("HasNormalMaps", &CombineAndAtlas::HasNormalMaps)
      .Field("InverseNormals", &CombineAndAtlas::InverseNormals)
      .Field("DestroyOldSkinnedMeshRendererGameObject", &CombineAndAtlas::DestroyOldSkinnedMeshRendererGameObject)
      .Field("DestroyOldSkinnedMeshRenderer", &CombineAndAtlas::DestroyOldSkinnedMeshRenderer)
      .Field("DisableOldSkinnedMeshRenderer", &CombineAndAtlas::DisableOldSkinnedMeshRenderer)
      .Field("maxAtlasSize", &CombineAndAtlas::maxAtlasSize);
}

void CombineAndAtlas::Start() {
  std::string error;
  if (!Combine(error)) tl::Log::Warn("CombineAndAtlas on \"", gameObject()->name(), "\": ", error);
}

bool CombineAndAtlas::Combine(std::string& error) {
  std::vector<tl::SkinnedMeshRenderer*> sources;
  for (tl::SkinnedMeshRenderer* r : gameObject()->GetComponentsInChildren<tl::SkinnedMeshRenderer>()) {
    // An earlier result is left out, so that calling `Combine` again does not merge it into the
    // new mesh.
    if (r->enabled() && r->sharedMesh && r != combined_) sources.push_back(r);
  }
  if (sources.empty()) {
    error = "there is no active skinned mesh to combine";
    return false;
  }

  // One atlas rectangle per distinct material, in the order the materials are met.
  std::vector<tl::Material*> materials;
  std::vector<tl::Image> pictures, normals;
  // Materials are told apart by pointer. The index returned is also the index into `pictures` and
  // later into the atlas's `rects`, because `PackAtlas` keeps the input order.
  auto rectOf = [&](tl::Material* m) {
    const auto found = std::find(materials.begin(), materials.end(), m);
    if (found != materials.end()) return static_cast<std::size_t>(found - materials.begin());
    materials.push_back(m);
    pictures.push_back(BakedPicture(*m));
    if (HasNormalMaps) normals.push_back(NormalPicture(*m));
    return materials.size() - 1;
  };

  auto mesh = std::make_shared<tl::Mesh>();
  mesh->name = gameObject()->name();
  mesh->subMeshes.emplace_back();
  std::vector<tl::Ref<tl::Transform>> bones;
  std::vector<std::size_t> uvRects;  // the atlas rectangle of each vertex
  // Normals and tangents are kept only when every source has one per vertex; otherwise the merged
  // arrays would be shorter than `positions` and no longer line up. This has to be settled before
  // the first vertex is copied.
  bool normalsAll = true, tangentsAll = true;
  for (const tl::SkinnedMeshRenderer* r : sources) {
    normalsAll &= r->sharedMesh->normals.size() == r->sharedMesh->positions.size();
    tangentsAll &= r->sharedMesh->tangents.size() == r->sharedMesh->positions.size();
  }
  for (tl::SkinnedMeshRenderer* r : sources) {
    const tl::Mesh& src = *r->sharedMesh;
    // Bone indices count within their own source, so they are shifted by the bones already added:
    // after a source with 30 bones, index 4 of the next becomes 34.
    const int boneBase = static_cast<int>(bones.size());
    bones.insert(bones.end(), r->bones.begin(), r->bones.end());
    mesh->bindposes.insert(mesh->bindposes.end(), src.bindposes.begin(), src.bindposes.end());
    // Bones beyond the mesh's bind poses still need one each, or the bones would not pair up.
    mesh->bindposes.resize(bones.size(), glm::mat4(1.f));
    // Each sub-mesh brings its own copy of the vertices, so that every copy takes the texture
    // coordinates of its own material's rectangle.
    for (std::size_t s = 0; s < src.subMeshes.size(); ++s) {
      // First vertex of this copy, added to the sub-mesh's indices below. A source of 100 vertices
      // with two drawn sub-meshes adds 200 vertices, and the second one's indices move up by 100.
      const auto base = static_cast<std::uint32_t>(mesh->positions.size());
      tl::Material* material = s < r->sharedMaterials.size() ? r->sharedMaterials[s].get() : nullptr;
      if (!material) continue;  // a sub-mesh without material is not drawn
      const std::size_t rect = rectOf(material);
      for (std::size_t i = 0; i < src.positions.size(); ++i) {
        mesh->positions.push_back(src.positions[i]);
        if (normalsAll) mesh->normals.push_back(src.normals[i]);
        if (tangentsAll) mesh->tangents.push_back(src.tangents[i]);
        mesh->uv.push_back(i < src.uv.size() ? src.uv[i] : glm::vec2(0.f));
        uvRects.push_back(rect);
        tl::BoneWeight w = i < src.boneWeights.size() ? src.boneWeights[i] : tl::BoneWeight{};
        for (int k = 0; k < 4; ++k) w.boneIndex[static_cast<std::size_t>(k)] += boneBase;
        mesh->boneWeights.push_back(w);
      }
      for (std::uint32_t index : src.subMeshes[s].indices) mesh->subMeshes.front().indices.push_back(index + base);
    }
  }

  // The pointers are taken only now that `pictures` has stopped growing, since growth could move
  // the images.
  std::vector<const tl::Image*> inputs;
  for (const tl::Image& p : pictures) inputs.push_back(&p);
  std::optional<TextureAtlas> atlas = PackAtlas(inputs, maxAtlasSize);
  if (!atlas) {
    error = "the textures do not fit into an atlas of " + std::to_string(maxAtlasSize) + " px";
    return false;
  }
  std::optional<TextureAtlas> normalAtlas;
  if (HasNormalMaps) {
    std::vector<const tl::Image*> normalInputs;
    for (const tl::Image& p : normals) normalInputs.push_back(&p);
    normalAtlas = PackAtlas(normalInputs, maxAtlasSize);
    if (!normalAtlas) {
      error = "the normal maps do not fit into an atlas of " + std::to_string(maxAtlasSize) + " px";
      return false;
    }
  }
  // `uvRects` runs parallel to `uv`. The coordinates can move only after packing, when the
  // rectangles are known.
  for (std::size_t i = 0; i < mesh->uv.size(); ++i) mesh->uv[i] = AtlasUv(mesh->uv[i], atlas->rects[uvRects[i]]);

  if (InverseNormals) {
    for (glm::vec3& n : mesh->normals) n = -n;
    for (tl::SubMesh& sub : mesh->subMeshes) {
      // Swapping two corners reverses the winding to match the flipped normals: (0, 1, 2) becomes
      // (1, 0, 2).
      for (std::size_t t = 0; t + 2 < sub.indices.size(); t += 3) std::swap(sub.indices[t], sub.indices[t + 1]);
    }
  }
  // With 65535 vertices the highest index is 65534, which still fits 16 bits.
  mesh->indexFormat = mesh->positions.size() > 65535 ? tl::IndexFormat::UInt32 : tl::IndexFormat::UInt16;
  mesh->RecalculateBounds();

  auto material = std::make_shared<tl::Material>(gameObject()->name() + " atlas");
  atlas_ = std::make_shared<const tl::Image>(std::move(atlas->image));
  material->basePixels = atlas_;
  if (normalAtlas) {
    normalAtlas_ = std::make_shared<const tl::Image>(std::move(normalAtlas->image));
    material->normalPixels = normalAtlas_;
  }

  // Read before the loop below destroys or disables the sources.
  tl::Ref<tl::Transform> rootBone = sources.front()->rootBone;
  for (tl::SkinnedMeshRenderer* r : sources) {
    if (DestroyOldSkinnedMeshRendererGameObject && r->gameObject() != gameObject()) {
      tl::Destroy(r->gameObject());
    } else if (DestroyOldSkinnedMeshRendererGameObject || DestroyOldSkinnedMeshRenderer) {
      // The component's own object holds the result, so only its renderer goes.
      tl::Destroy(r);
    } else if (DisableOldSkinnedMeshRenderer) {
      r->SetEnabled(false);
    }
  }

  auto* renderer = gameObject()->AddComponent<tl::SkinnedMeshRenderer>();
  renderer->sharedMesh = mesh;
  renderer->bones = std::move(bones);
  renderer->rootBone = rootBone;
  renderer->sharedMaterials = {material};
  renderer->localBounds = mesh->bounds;
  renderer->updateWhenOffscreen = true;
  // Set last, so after a failed first merge `combined()` is still null, which is how
  // `RunCombineAndAtlas` notices the failure.
  combined_ = renderer;
  return true;
}
