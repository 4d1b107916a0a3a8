#pragma once
#include "engine/core/component.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// An endless parallax strip: the sprite travels along x by `parallaxEf` × its accumulated travel and
/// jumps back to its start once it has gone one sprite width past it. It drifts the way the run's
/// world scrolls: to the left while the surfer rides to the right (`GameManager.playerDirection` 1),
/// to the right on a run the other way.
class Parallax : public tl::Component {
 public:
  static constexpr float kTravelPerSpeed = 100.f;  // world units per s per unit of `speed`

  float length = 0;     // world units: the sprite's width
  float startpos = 0;   // world x when it started
  float upward = 0;     // world y when it started
  float parallaxEf = 0; // the layer's factor
  float speed = -0.1f;
  float distFromMiddle = 0;
  float side = 1;  // the surf side when it started: 1, or −1 on a left-hand wave

  static void Describe(tl::FieldSet<Parallax>& f);

  void Start() override;
  void LateUpdate() override;

 private:
  float SpriteWidth() const;
};
