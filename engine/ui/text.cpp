/*
 * Packs a label's fields, rectangle and transform into one TextDef, which serves both measuring
 * and drawing. Measure and preferredSize look up the renderer through the current engine and give
 * zero without one, while Draw is handed its renderer. Because they share Def, measured and drawn
 * text follow the same settings.
 */
#include "engine/ui/text.hpp"

#include "engine/core/engine.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/rect_transform_utility.hpp"

namespace tl {

TL_REGISTER_COMPONENT(Text);

void Text::Describe(FieldSet<Text>& f) {
  DescribeGraphic(f);
  f.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("fontStyle", &Text::fontStyle)
      .Field("alignment", &Text::alignment)
      .Field("richText", &Text::richText)
      .Field("wrap", &Text::wrap)
      .Field("lineSpacing", &Text::lineSpacing)
      .Field("bestFit", &Text::bestFit)
      .Field("minFontSize", &Text::minFontSize)
      .Field("maxFontSize", &Text::maxFontSize);
}

namespace {
Renderer* CurrentRenderer() {
  Engine* engine = Engine::TryCurrent();
  return engine ? engine->Service<Renderer>() : nullptr;
}
}  // namespace

TextDef Text::Def(const Color& color) const {
  TextDef def;
  def.text = text;
  def.style = fontStyle;
  def.fontSize = fontSize;
  def.color = color;
  def.wrap = wrap;
  def.richText = richText;
  def.lineSpacing = lineSpacing;
  def.bestFit = bestFit;
  def.minSize = minFontSize;
  def.maxSize = maxFontSize;
  // TextAnchor runs row by row with three values in each, so MiddleRight (5) gives column 2 and
  // row 1. Reordering that enum would break the split.
  const int a = static_cast<int>(alignment);
  def.horizontalAlign = static_cast<HorizontalAlign>(a % 3);
  def.verticalAlign = static_cast<VerticalAlign>(a / 3);
  if (RectTransform* rt = rectTransform()) {
    // Text is laid out top-down: its frame is the local space with y flipped, so the rectangle's
    // top edge is the layout's first line.
    const Rect r = rt->rect();
    def.rect = {r.xMin(), -r.yMax(), r.width, r.height};
    const glm::mat3 flip(glm::vec3(1.f, 0.f, 0.f), glm::vec3(0.f, -1.f, 0.f), glm::vec3(0.f, 0.f, 1.f));
    // The flip is the right-hand factor, so it applies first: layout coordinates become local
    // ones, then screen ones.
    def.transform = RectTransformUtility::LocalToScreen(*rt) * flip;
  }
  return def;
}

glm::vec2 Text::Measure() const {
  Renderer* renderer = CurrentRenderer();
  return renderer ? renderer->MeasureText(Def(color)).size : glm::vec2(0.f);
}

float Text::preferredSize(int axis) const {
  Renderer* renderer = CurrentRenderer();
  if (!renderer || text.empty()) return 0;
  TextDef def = Def(color);
  // Best fit would make the answer depend on the present rectangle; without it the size follows
  // fontSize.
  def.bestFit = false;
  if (axis == 0) {
    def.wrap = false;
    // The width must not depend on the present width either, hence the huge frame. The height
    // keeps wrapping at the current width.
    def.rect.w = 1e6f;
  }
  return renderer->MeasureText(def).size[axis];
}

void Text::Draw(Renderer& renderer, float alpha) {
  Color c = drawColor();
  c.a *= alpha;
  if (c.a <= 0 || text.empty() || !rectTransform()) return;
  renderer.DrawText(Def(c));
}

}  // namespace tl
