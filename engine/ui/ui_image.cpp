/*
 * Loads a sprite by key and builds the mesh that shows it whole, nine-sliced or partly filled.
 * SetSpriteKey releases the previous sprite and starts a load, whose callback fills in the sprite
 * if loadGeneration_ still matches. PopulateMesh then chooses the geometry by type, first fitting
 * the rectangle through DrawRect for simple and filled images. Without a sprite the same paths
 * draw the plain colour.
 */
#include "engine/ui/ui_image.hpp"

#include "engine/assets/asset_system.hpp"
#include "engine/core/engine.hpp"
#include "engine/platform/log.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/rect_transform.hpp"

namespace tl {

// The initializer runs for its effect, registering the type under the name documents use; the bool
// itself is not read here.
[[maybe_unused]] static const bool kImageRegistered = RegisterComponentType<UiImage>("Image");

UiImage::~UiImage() = default;

void UiImage::Describe(FieldSet<UiImage>& f) {
  DescribeGraphic(f);
  // "type" names the component in documents, so the image type is "imageType".
  f.Field("imageType", &UiImage::type)
      .Custom(
          "sprite",
          [](UiImage& i, const json& j, std::string&) {
            // Only the key is stored while reading; Awake starts the load.
            i.spriteKey_ = j.get<std::string>();
            return true;
          },
          [](const UiImage& i) { return json(i.spriteKey_); })
      .Field("fillMethod", &UiImage::fillMethod)
      .Field("fillOrigin", &UiImage::fillOrigin)
      .Field("fillClockwise", &UiImage::fillClockwise)
      .Field("preserveAspect", &UiImage::preserveAspect)
      .Custom(
          "fillAmount",
          [](UiImage& i, const json& j, std::string&) {
            i.SetFillAmount(j.get<float>());
            return true;
          },
          [](const UiImage& i) { return json(i.fillAmount()); });
}

void UiImage::Awake() {
  if (!spriteKey_.empty()) SetSpriteKey(spriteKey_);
}

void UiImage::OnDestroy() { ReleaseLoaded(); }

void UiImage::ReleaseLoaded() {
  ++loadGeneration_;  // a load still on its way is dropped when it lands
  if (!loaded_) return;
  // With no engine or asset system left there is nothing to hand the sprite back to, and only the
  // pointer is dropped.
  if (Engine* engine = Engine::TryCurrent()) {
    if (auto* assets = engine->Service<AssetSystem>()) assets->Release<Sprite>(loaded_);
  }
  loaded_.reset();
}

void UiImage::SetSpriteKey(const std::string& key) {
  ReleaseLoaded();
  spriteKey_ = key;
  if (key.empty()) {
    sprite = Sprite{};
    return;
  }
  Engine* engine = Engine::TryCurrent();
  AssetSystem* assets = engine ? engine->Service<AssetSystem>() : nullptr;
  if (!assets) return;
  // Read after ReleaseLoaded has raised the counter, so loads begun by earlier calls hold a
  // smaller number and are recognised as stale in the callback.
  const std::uint64_t generation = loadGeneration_;
  // The image may be destroyed before the load ends, so the callback holds a Ref and checks it
  // instead of using a raw pointer.
  Ref<UiImage> self = this;
  auto handle = assets->LoadAssetAsync<Sprite>(key);
  handle.AddCompleted([self, generation, key](const AsyncOperationHandle<AssetPtr<Sprite>>& done) {
    UiImage* image = self.Get();
    if (!done.IsValid()) return;
    // The image is gone or has moved on to another key. The loaded sprite is released here because
    // no image will take it over.
    if (!image || image->loadGeneration_ != generation) {
      if (Engine* e = Engine::TryCurrent()) {
        if (auto* a = e->Service<AssetSystem>(); a && done.Result()) a->Release<Sprite>(done.Result());
      }
      return;
    }
    if (!done.Result()) {
      Log::Warn("image \"", image->gameObject()->name(), "\": sprite \"", key, "\" did not load");
      return;
    }
    image->loaded_ = done.Result();
    image->sprite = *done.Result();
  });
}

void UiImage::SetFillAmount(float amount) {
  // std::clamp would let NaN through, so values that are not finite become 0.
  fillAmount_ = std::isfinite(amount) ? std::clamp(amount, 0.f, 1.f) : 0.f;
}

float UiImage::preferredSize(int axis) const {
  if (!sprite) return 0;
  return axis == 0 ? sprite.rect.w : sprite.rect.h;
}

Rect UiImage::DrawRect(const Rect& r) const {
  if (!preserveAspect || !sprite || r.width <= 0 || r.height <= 0) return r;
  const float spriteAspect = sprite.rect.w / sprite.rect.h;
  const float rectAspect = r.width / r.height;
  Rect out = r;
  // The sprite is relatively wider than the rectangle, so the width is kept and the height
  // shrinks. A 200 by 100 sprite in a 100 by 100 rectangle gets height 50, moved up by 25 to stay
  // centred.
  if (spriteAspect > rectAspect) {
    out.height = r.width / spriteAspect;
    out.y = r.y + (r.height - out.height) * 0.5f;
  } else {
    out.width = r.height * spriteAspect;
    out.x = r.x + (r.width - out.width) * 0.5f;
  }
  return out;
}

void UiImage::PopulateMesh(UiMesh& mesh, const Color& color) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  const Rect whole = rt->rect();
  const bool hasSprite = static_cast<bool>(sprite);
  mesh.texture = hasSprite ? sprite.texture : TextureHandle{};
  const RectF uv = hasSprite ? sprite.uv() : RectF{0, 0, 1, 1};
  switch (type) {
    case ImageType::Sliced:
      // Without a border there is nothing to slice, and the sprite is stretched over the whole
      // rectangle.
      if (hasSprite && sprite.hasBorder()) {
        AppendSpriteMesh(sprite, whole.min(), whole.max(), true, 1.f, color, mesh.vertices, mesh.indices);
        return;
      }
      mesh.AddQuad(whole.min(), whole.max(), color, uv);
      return;
    case ImageType::Filled: {
      const Rect r = DrawRect(whole);
      if (fillAmount_ <= 0) return;
      if (fillMethod == FillMethod::Radial360) {
        FillRadial(mesh, r, uv, color);
      } else {
        FillLinear(mesh, r, uv, color);
      }
      return;
    }
    case ImageType::Simple: {
      const Rect r = DrawRect(whole);
      mesh.AddQuad(r.min(), r.max(), color, uv);
      return;
    }
  }
}

void UiImage::FillLinear(UiMesh& mesh, const Rect& r, const RectF& uv, const Color& color) const {
  const float f = fillAmount_;
  glm::vec2 lo = r.min(), hi = r.max();
  RectF part = uv;
  if (fillMethod == FillMethod::Horizontal) {
    // Position and uv are cut by the same fraction, so the sprite is uncovered and not squeezed.
    // With width 200, amount 0.25 and origin 1, the quad is the right-hand 50 units showing the
    // last quarter of the uv width.
    const float w = r.width * f, uw = uv.w * f;
    if (fillOrigin == 1) {
      lo.x = r.xMax() - w;
      part = {uv.xMax() - uw, uv.y, uw, uv.h};
    } else {
      hi.x = r.xMin() + w;
      part = {uv.x, uv.y, uw, uv.h};
    }
  } else {
    // Texture rows run top to bottom, so the bottom of the image is the end of the uv rect.
    const float h = r.height * f, vh = uv.h * f;
    if (fillOrigin == 1) {
      lo.y = r.yMax() - h;
      part = {uv.x, uv.y, uv.w, vh};
    } else {
      hi.y = r.yMin() + h;
      part = {uv.x, uv.yMax() - vh, uv.w, vh};
    }
  }
  mesh.AddQuad(lo, hi, color, part);
}

void UiImage::FillRadial(UiMesh& mesh, const Rect& r, const RectF& uv, const Color& color) const {
  // The sweep is measured in the unit square [-1, 1]² stretched over the rectangle, so a quarter
  // fill always covers a quarter of the image whatever its proportions.
  static constexpr float kStartDegrees[4] = {-90.f, 0.f, 90.f, 180.f};  // bottom, right, top, left
  const float start = kStartDegrees[std::clamp(fillOrigin, 0, 3)];
  const float dir = fillClockwise ? -1.f : 1.f;
  const float sweep = 360.f * fillAmount_;
  auto pointAt = [&](float s) {
    const float a = glm::radians(start + dir * s);
    const glm::vec2 d(std::cos(a), std::sin(a));
    // Dividing by the larger component pushes the direction out to the square's edge: 30 degrees,
    // about (0.87, 0.5), becomes (1, 0.58).
    return d / std::max(std::abs(d.x), std::abs(d.y));
  };
  // Sweep angles at which the outline needs a vertex: both ends and each corner between them,
  // since a triangle spanning a corner would cut it off.
  std::vector<float> stops{0.f};
  // Sweep from the start to the first corner. From the bottom going clockwise, -1 * (45 + 90) is
  // -135, fmod leaves -45, and adding 90 gives 45. At half fill the stops are 0, 45, 135 and 180.
  float corner = std::fmod(dir * (45.f - start), 90.f);
  if (corner < 0) corner += 90.f;
  if (corner < 1e-3f) corner += 90.f;
  // The margin keeps a corner that coincides with the end of the sweep from being added twice.
  for (; corner < sweep - 1e-3f; corner += 90.f) stops.push_back(corner);
  stops.push_back(sweep);

  auto vertex = [&](glm::vec2 unit) {
    const glm::vec2 t = (unit + glm::vec2(1.f)) * 0.5f;  // 0..1 across the rectangle, y up
    Vertex v;
    v.position = r.min() + t * r.size();
    v.color = color;
    v.uv = {uv.x + t.x * uv.w, uv.y + (1.f - t.y) * uv.h};
    return v;
  };
  // The mesh may already hold vertices, so indices count from here.
  const int center = static_cast<int>(mesh.vertices.size());
  mesh.vertices.push_back(vertex({0.f, 0.f}));
  for (std::size_t i = 0; i < stops.size(); ++i) mesh.vertices.push_back(vertex(pointAt(stops[i])));
  // Neighbouring stops form a triangle with the centre, so four stops give three triangles.
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    const int a = center + 1 + static_cast<int>(i);
    mesh.indices.insert(mesh.indices.end(), {center, a, a + 1});
  }
}

}  // namespace tl
