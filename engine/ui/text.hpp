#pragma once
#include <string>

#include "engine/render/renderer.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/layout_element_interfaces.hpp"

namespace tl {

/// Where text sits in its rectangle.
enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

/// A label: UTF-8 text in its rectangle, laid out and drawn by the renderer (DejaVu Sans) at its
/// on-screen size, so it stays sharp under canvas scaling. Does not catch the pointer by default.
class Text : public Graphic, public ILayoutElement {
 public:
  Text() { raycastTarget = false; }

  std::string text;
  float fontSize = 14;  // canvas units
  FontStyle fontStyle = FontStyle::Regular;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;  // <b>, <color=#…>, <size=N>
  bool wrap = true;      // break lines at the rectangle's width
  float lineSpacing = 1;
  /// Picks the largest size in [minFontSize, maxFontSize] at which the text fits.
  bool bestFit = false;
  int minFontSize = 10, maxFontSize = 40;

  /// The extent of the text as laid out now (canvas units); zero without a renderer.
  glm::vec2 Measure() const;

  void Draw(Renderer& renderer, float alpha) override;

  // Layout: the unwrapped width and the height at the current width are the preferred sizes.
  float minSize(int axis) const override { return 0; }
  float preferredSize(int axis) const override;
  float flexibleSize(int axis) const override { return -1; }
  std::uint64_t layoutInputs() const override {
    return LayoutDigest().Add(text, fontSize, fontStyle, richText, wrap, lineSpacing, bestFit, minFontSize, maxFontSize).value();
  }

  static void Describe(FieldSet<Text>& f);

 private:
  /// The renderer's description of this text with colour `color`.
  TextDef Def(const Color& color) const;
};

}  // namespace tl
