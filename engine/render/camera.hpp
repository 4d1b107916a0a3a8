#pragma once
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.hpp"
#include "engine/render/render_component.hpp"
#include "engine/render/renderer.hpp"

namespace tl {

template <class T>
class FieldSet;

enum class CameraClearFlags {
  SolidColor,  // fills its viewport with the background colour first
  DepthOnly,   // draws over what earlier cameras drew
};

/// An orthographic camera looking down +z at its object's position (rotation about z is honoured).
/// Screen points are pixels of the render output with the origin at the top-left, y down; viewport
/// points are normalised with (0, 0) at the bottom-left of the camera's viewport and (1, 1) top-right.
class Camera : public Component {
 public:
  static constexpr glm::ivec2 kDefaultScreenSize{1280, 720};  // px, used when no renderer is running

  float orthographicSize = 5;   // half the view's height, world units
  Color backgroundColor = Color::FromBytes(49, 77, 121);
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  float depth = 0;              // cameras draw in ascending depth
  std::uint32_t cullingMask = 0xFFFFFFFFu;  // bit n draws objects of layer n
  RectF rect{0, 0, 1, 1};       // viewport, normalised, origin at the bottom-left of the screen
  /// Scales the view about its centre after the camera's own transform: −1 on an axis mirrors the
  /// picture on that axis (the view's bounds stay the same).
  glm::vec2 projectionScale{1.f, 1.f};

  /// The enabled camera tagged "MainCamera" in the loaded scenes (lowest depth first), or null.
  static Camera* main();

  /// The size of the output it draws to: the running render system's renderer, else the default.
  glm::ivec2 screenSize() const;
  /// The viewport in screen pixels (origin top-left).
  RectF pixelRect() const;
  float aspect() const;
  bool DrawsLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask >> layer) & 1u; }

  /// World → screen (px, y down); z carries the world z relative to the camera.
  glm::mat4 worldToScreenMatrix() const;
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  /// The world point under a screen pixel; the input z is the distance in front of the camera.
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
  glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
  glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
  /// The world box the camera sees.
  Bounds2D ViewBounds() const;

  /// Scene documents set orthographicSize, backgroundColor, clearFlags (0 solid, 1 depth only),
  /// depth and cullingMask.
  static void Describe(FieldSet<Camera>& f);
};

}  // namespace tl
