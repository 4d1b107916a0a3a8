#pragma once
#include "engine/core/component.hpp"

/// Scales its sprite to fill the main camera's view when it starts: to the view's width on a square
/// or landscape screen, to its height on a portrait one, and centres it on the world origin.
class ResizeSpriteToScreen : public tl::Component {
 public:
  void Start() override;
};
