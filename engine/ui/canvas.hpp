#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/component.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/layout_rebuilder.hpp"

namespace tl {

class RectTransform;

/// How a canvas turns its units into screen pixels.
enum class CanvasScaleMode {
  ConstantPixelSize,    // `scaleFactor` pixels per unit
  ScaleWithScreenSize,  // the reference resolution fitted to the screen, by `matchWidthOrHeight`
};

/// The root of a screen-space UI: its RectTransform covers the screen (in canvas units), and it
/// draws its subtree over the cameras' picture in hierarchy order (later siblings on top). Root
/// canvases draw in ascending `sortingOrder` (then in scene order); a canvas below another canvas is
/// part of the outer one. Creating a canvas sets up the UI's event and render systems.
class Canvas : public Component {
 public:
  CanvasScaleMode scaleMode = CanvasScaleMode::ConstantPixelSize;
  float scaleFactor = 1;                          // px per unit, ConstantPixelSize
  glm::vec2 referenceResolution{800.f, 600.f};    // units, ScaleWithScreenSize
  float matchWidthOrHeight = 0;                   // 0: fit the width, 1: the height, between: blended
  int sortingOrder = 0;

  /// Pixels per canvas unit on a screen of `screen` pixels.
  float ScaleFor(glm::vec2 screen) const;
  /// The scale applied by the last layout.
  float scale() const { return scale_; }
  RectTransform* rectTransform() const;
  /// Whether no canvas is above this one.
  bool isRootCanvas() const;

  /// Places the root over the screen, runs automatic layout and syncs every RectTransform.
  void Layout();
  /// The same, but keeps the last layout when nothing it read has changed since: the screen, the
  /// scaling, which components are live, the hierarchy, any rectangle's shape, a layout part's
  /// fields, or the place of a rectangle layout placed. Drawing calls it so that it shows what the events of the frame were
  /// tested against, plus whatever the frame changed.
  void LayoutIfChanged();
  /// Draws the subtree (after `Layout`).
  void Draw(Renderer& renderer);
  /// The top-most raycast target of this canvas under `screen` (px, y down), or null.
  GameObject* Raycast(glm::vec2 screen);

  /// The live root canvases of every loaded scene, in drawing order.
  static std::vector<Canvas*> RootCanvases();

  void Awake() override;

  static void Describe(FieldSet<Canvas>& f);

 private:
  /// What the last layout read, to tell whether it still holds.
  struct LaidOut {
    bool valid = false;
    glm::vec2 screen{0.f};
    float scale = 0;
    std::uint64_t live = 0, hierarchy = 0, shapes = 0;
    LayoutRebuilder::Parts parts;
  };
  bool LayoutStillHolds(glm::vec2 screen) const;

  float scale_ = 1;
  LaidOut laidOut_;
};

}  // namespace tl
