#pragma once
#include <glm/vec2.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/renderer.hpp"

namespace tl {
class SkinnedMeshRenderer;
}

/// Where one picture went in an atlas, in the atlas's texture coordinates (0..1, origin at the
/// top-left like every texture of the engine).
struct AtlasRect {
  float x = 0, y = 0, width = 0, height = 0;
};

/// Pictures packed side by side, without padding, into one picture of at most `maxSize` pixels a
/// side. Pictures that do not fit at their own size are all scaled down by the same power of two.
struct TextureAtlas {
  tl::Image image;
  std::vector<AtlasRect> rects;  ///< one per input picture, in input order
  int scaleDown = 1;             ///< how many times smaller the pictures were packed
};

/// Packs `pictures` (none empty) into one atlas; nothing when even pictures of one pixel a side do
/// not fit.
std::optional<TextureAtlas> PackAtlas(const std::vector<const tl::Image*>& pictures, int maxSize);

/// A texture coordinate of a picture, moved into the picture's rectangle of an atlas. Coordinates
/// outside 0..1 repeat the picture (the fraction is taken); 0..1 itself stays as it is, so a
/// coordinate of exactly 1 is the picture's far edge and not its near one.
glm::vec2 AtlasUv(glm::vec2 uv, const AtlasRect& rect);

/// Merges every active skinned mesh under its object into one skinned mesh with one material whose
/// texture is an atlas of the sources' textures, on its own object, when it starts. The sources'
/// objects are removed, or their renderers removed, or disabled, as the three settings say (the
/// first that is on wins; all off leaves them as they are).
///
/// A source with several materials gets one atlas rectangle per material, and a material shared by
/// several sources one rectangle in all. A material's colour is baked into its rectangle, so the
/// merged material is plain white over the atlas.
class CombineAndAtlas : public tl::Component {
 public:
  static void Describe(tl::FieldSet<CombineAndAtlas>& f);

  bool HasNormalMaps = false;
  bool InverseNormals = false;
  bool DestroyOldSkinnedMeshRendererGameObject = true;
  bool DestroyOldSkinnedMeshRenderer = true;
  bool DisableOldSkinnedMeshRenderer = true;
  int maxAtlasSize = 2048;

  void Start() override;

  /// The merge, as `Start` runs it; false with `error` when there is nothing to merge or the
  /// textures do not fit.
  bool Combine(std::string& error);

  /// The merged renderer, its atlas and (with `HasNormalMaps`) the normal atlas; empty before a merge.
  tl::SkinnedMeshRenderer* combined() const { return combined_; }
  const std::shared_ptr<const tl::Image>& atlas() const { return atlas_; }
  const std::shared_ptr<const tl::Image>& normalAtlas() const { return normalAtlas_; }

 private:
  tl::SkinnedMeshRenderer* combined_ = nullptr;
  std::shared_ptr<const tl::Image> atlas_;
  std::shared_ptr<const tl::Image> normalAtlas_;
};
