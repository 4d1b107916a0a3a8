/*
 * Draws a textured quad whose picture can be shifted and wrapped by its material's offset. Awake
 * requests the sprite by key, and until it arrives there are no bounds and nothing is drawn. The
 * material starts out shared; material() gives this renderer its own copy, while Draw reads
 * whichever one is current.
 */
#include "game/scenery/texture_quad_renderer.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "engine/prefab/component_registry.hpp"

TL_REGISTER_COMPONENT(TextureQuadRenderer);

void TextureQuadRenderer::Describe(tl::FieldSet<TextureQuadRenderer>& f) {
  f.Asset("texture", &TextureQuadRenderer::texture)
      .Field("size", &TextureQuadRenderer::size)
      .Field<int>("sortingOrder", &TextureQuadRenderer::sortingOrder)
      .Custom(
          "color", [](TextureQuadRenderer& r, const tl::json& j, std::string&) {
            r.sharedMaterial->color = j.get<tl::Color>();
            return true;
          },
          [](const TextureQuadRenderer& r) { return tl::json(r.sharedMaterial->color); });
}

// Copies the shared material on the first call and returns that copy afterwards, so a caller's
// changes don't reach other users of the old one.
QuadMaterial& TextureQuadRenderer::material() {
  if (!ownsMaterial_) {
    sharedMaterial = std::make_shared<QuadMaterial>(*sharedMaterial);
    ownsMaterial_ = true;
  }
  return *sharedMaterial;
}

void TextureQuadRenderer::Awake() {
  AddressableManager* gateway = AddressableManager::Instance();
  if (texture.empty() || !gateway) return;
  tl::Ref<TextureQuadRenderer> self(this);
  waiting_ = gateway->GetSpriteActionForKey(texture, [self](const AddressableManager::SpriteHandle& handle) {
    if (!self) return;
    self->waiting_ = 0;
    if (handle.Status() == tl::AsyncOperationStatus::Succeeded && handle.Result()) self->sprite = *handle.Result();
  });
}

void TextureQuadRenderer::OnDestroy() {
  // Zero means no request is pending; otherwise the callback is withdrawn with the id received in
  // Awake.
  if (waiting_ == 0) return;
  if (AddressableManager* gateway = AddressableManager::Instance()) gateway->RemoveSpriteActionForKey(texture, waiting_);
}

std::optional<tl::Bounds2D> TextureQuadRenderer::WorldBounds() const {
  if (!sprite) return std::nullopt;
  const glm::mat4 m = transform()->localToWorldMatrix();
  // Starts inverted, so the first corner sets both ends. All four corners are needed because a
  // rotated quad reaches further: a 2 × 2 quad at 45 degrees spans about ±1.41.
  tl::Bounds2D b{glm::vec2(std::numeric_limits<float>::max()), glm::vec2(std::numeric_limits<float>::lowest())};
  const glm::vec2 h = size * 0.5f;
  for (glm::vec2 p : {-h, glm::vec2(h.x, -h.y), h, glm::vec2(-h.x, h.y)}) {
    const glm::vec2 w(m * glm::vec4(p, 0.f, 1.f));
    b.min = glm::min(b.min, w);
    b.max = glm::max(b.max, w);
  }
  return b;
}

void TextureQuadRenderer::Draw(const tl::DrawContext& context) {
  // Read directly, since calling material() here would make a private copy just for drawing.
  const QuadMaterial& mat = *sharedMaterial;
  if (!sprite || mat.color.a <= 0) return;
  const glm::mat4 toScreen = context.worldToScreen * transform()->localToWorldMatrix();
  auto project = [&](glm::vec2 p) { return glm::vec2(toScreen * glm::vec4(p, 0.f, 1.f)); };
  const tl::RectF uv = sprite.uv();
  // Textures clamp at their edges, so a wrapped picture is drawn as up to four pieces: along each
  // axis the part from the offset to the texture's end, then the part from its start.
  const glm::vec2 offset = mat.mainTextureOffset - glm::floor(mat.mainTextureOffset);
  struct Span {
    float from, to, texFrom, texTo;  // fractions of the quad and of the texture
  };
  auto spans = [](float o) {
    // For o = 0.25, the first 0.75 of the quad shows texture 0.25 to 1 and the rest shows 0 to
    // 0.25. At 0 one span covers it all, which avoids an empty piece.
    std::vector<Span> s{{0.f, 1.f - o, o, 1.f}};
    if (o > 0.f) s.push_back({1.f - o, 1.f, 0.f, o});
    return s;
  };
  std::vector<tl::Vertex> vertices;
  std::vector<int> indices;
  for (const Span& sx : spans(offset.x)) {
    for (const Span& sy : spans(offset.y)) {
      const int first = static_cast<int>(vertices.size());
      // Quad fractions run bottom-up; texture rows run top-down.
      for (glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 1)}) {
        const float fx = corner.x == 0 ? sx.from : sx.to, fy = corner.y == 0 ? sy.from : sy.to;
        const float tx = corner.x == 0 ? sx.texFrom : sx.texTo, ty = corner.y == 0 ? sy.texFrom : sy.texTo;
        tl::Vertex v;
        v.position = project({(fx - 0.5f) * size.x, (fy - 0.5f) * size.y});
        v.color = mat.color;
        // Maps the fraction into the sprite's own rectangle; a bottom corner with ty 0 lands on
        // uv.y + uv.h.
        v.uv = {uv.x + tx * uv.w, uv.y + (1.f - ty) * uv.h};
        vertices.push_back(v);
      }
      // Two triangles share the diagonal from corner 0 to corner 2, offset by the vertices of
      // earlier pieces.
      for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(first + i);
    }
  }
  context.renderer.DrawGeometry(sprite.texture, vertices, indices);
}
