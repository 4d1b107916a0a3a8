#pragma once
#include "engine/core/component.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// An endless parallax strip: the sprite travels along x by `parallaxEf` × its accumulated travel and
/// jumps back to its start once it has gone one sprite width past it.
class Parallax : public tl::Component {
 public:
  static constexpr float kTravelPerSpeed = 100.f;  // world units per s per unit of `speed`

  float length = 0;     // world units: the sprite's width
  float startpos = 0;   // world x when it started
  float upward = 0;     // world y when it started
  float parallaxEf = 0; // the layer's factor
  float speed = -0.1f;
  float distFromMiddle = 0;

  static void Describe(tl::FieldSet<Parallax>& f);

  void Start() override;
  void LateUpdate() override;
};
