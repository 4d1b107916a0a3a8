#pragma once
#include <glm/vec3.hpp>

#include "engine/core/color.hpp"
#include "engine/core/component.hpp"

namespace tl {

/// The light of the mesh renderers: parallel rays along its object's forward axis (+z of its
/// rotation), plus a flat ambient term. Lit colour = material × (ambient + colour × intensity ×
/// max(0, n · −forward)). Without one in the loaded scenes, meshes are lit as if by a light shining
/// from the camera's upper left (see `Lighting::Default`).
class DirectionalLight : public Component {
 public:
  Color color = Color::White();
  float intensity = 0.75f;
  Color ambient{0.4f, 0.4f, 0.42f, 1.f};

  /// The first enabled light of the loaded scenes, or null.
  static DirectionalLight* main();
};

/// What a renderer lights its triangles with for one frame.
struct Lighting {
  glm::vec3 towardLight{0.f, 0.f, -1.f};  // unit, world space: from the surface to the light
  Color light = Color::White();           // colour × intensity
  Color ambient{0.4f, 0.4f, 0.42f, 1.f};

  /// The main light's, or the default one.
  static Lighting Current();
  static Lighting Default();
  /// The lit colour of a surface of colour `albedo` with unit normal `n`.
  Color Shade(const Color& albedo, const glm::vec3& n) const;
};

}  // namespace tl
