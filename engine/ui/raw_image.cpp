/*
 * Draws a region of a texture as a single tinted quad over the object's rectangle. The corners are
 * taken in local space and carried to the screen one by one.
 */
#include "engine/ui/raw_image.hpp"

#include "engine/ui/rect_transform.hpp"
#include "engine/ui/rect_transform_utility.hpp"

namespace tl {

TL_REGISTER_COMPONENT(RawImage);

void RawImage::Describe(FieldSet<RawImage>& f) {
  DescribeGraphic(f);
  f.Custom(
      "uvRect",
      [](RawImage& i, const json& j, std::string& error) {
        // On a wrong shape the error is set and the current uvRect is kept.
        if (!j.is_array() || j.size() != 4) {
          error = "expected [x, y, w, h]";
          return false;
        }
        i.uvRect = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
        return true;
      },
      [](const RawImage& i) { return json::array({i.uvRect.x, i.uvRect.y, i.uvRect.w, i.uvRect.h}); });
}

void RawImage::Draw(Renderer& renderer, float alpha) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  Color c = drawColor();
  // Scales a local copy: 0.5 under an alpha of 0.5 draws at 0.25, and a result of zero skips the
  // quad.
  c.a *= alpha;
  if (c.a <= 0) return;
  const Rect r = rt->rect();
  const glm::mat3 m = RectTransformUtility::LocalToScreen(*rt);
  QuadDef quad;
  quad.texture = texture;
  quad.uv = uvRect;
  quad.color = c;
  // Top-left, top-right, bottom-right, bottom-left on screen are the rect's top row first (y up).
  const glm::vec2 local[4] = {{r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}, {r.xMin(), r.yMin()}};
  // The third component of 1 lets the matrix's translation apply; mapping each corner keeps any
  // rotation.
  for (int i = 0; i < 4; ++i) quad.corners[i] = glm::vec2(m * glm::vec3(local[i], 1.f));
  renderer.DrawQuad(quad);
}

}  // namespace tl
