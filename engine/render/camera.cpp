/*
 * Maps between world units, screen pixels with y down, and viewport fractions with y up. The
 * conversions all rest on pixelRect and worldToScreenMatrix, and the reverse ones invert that
 * matrix, so both directions agree. Nothing is cached: each call reads the current transform,
 * output size and camera fields.
 */
#include "engine/render/camera.hpp"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/render/render_system.hpp"

namespace tl {

TL_REGISTER_COMPONENT(Camera);

void Camera::Describe(FieldSet<Camera>& f) {
  f.Field("orthographicSize", &Camera::orthographicSize)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("clearFlags", &Camera::clearFlags)
      .Field("depth", &Camera::depth)
      .Field("cullingMask", &Camera::cullingMask);
}

// Searches all scenes on each call. Among enabled cameras on active objects tagged MainCamera, the
// lowest depth wins, and a tie keeps the first one found.
Camera* Camera::main() {
  Engine* engine = Engine::TryCurrent();
  if (!engine) return nullptr;
  Camera* best = nullptr;
  for (Scene* scene : engine->scenes().AllScenes()) {
    for (GameObject* go : scene->AllObjects()) {
      if (!go->activeInHierarchy() || !go->CompareTag("MainCamera")) continue;
      for (Camera* c : go->GetComponents<Camera>()) {
        if (c->isActiveAndEnabled() && (!best || c->depth < best->depth)) best = c;
      }
    }
  }
  return best;
}

glm::ivec2 Camera::screenSize() const {
  if (Engine* engine = Engine::TryCurrent()) {
    if (RenderSystem* system = engine->Service<RenderSystem>()) return system->renderer().OutputSize();
  }
  return kDefaultScreenSize;
}

// `rect` holds fractions with y up, so y is flipped: on a 1000 x 800 screen, {0, 0.5, 1, 0.5}
// gives y = 0 and height 400, the top half.
RectF Camera::pixelRect() const {
  const glm::vec2 s(screenSize());
  return {rect.x * s.x, (1 - rect.y - rect.h) * s.y, rect.w * s.x, rect.h * s.y};
}

float Camera::aspect() const {
  const RectF r = pixelRect();
  return r.h > 0 ? r.w / r.h : 1.f;
}

// orthographicSize is half the visible height: size 5 in a 1000 pixel high rect gives 1000 / 10 =
// 100 pixels per unit.
glm::mat4 Camera::worldToScreenMatrix() const {
  const RectF r = pixelRect();
  const float ppu = orthographicSize > 0 ? r.h / (2 * orthographicSize) : 1.f;
  glm::mat4 view(1.f);
  if (Transform* t = transform()) {
    // Built from position and rotation only, so the object's scale doesn't zoom the view.
    view = glm::inverse(glm::translate(glm::mat4(1.f), t->position()) * glm::mat4_cast(t->rotation()));
  }
  glm::mat4 toScreen(1.f);
  toScreen[0][0] = ppu * projectionScale.x;
  toScreen[1][1] = -ppu * projectionScale.y;
  // Puts the camera's position at the centre of its rect; z stays a distance in world units.
  toScreen[3] = {r.x + r.w / 2, r.y + r.h / 2, 0, 1};
  return toScreen * view;
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  return glm::vec3(worldToScreenMatrix() * glm::vec4(world, 1.f));
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
  return glm::vec3(glm::inverse(worldToScreenMatrix()) * glm::vec4(screen, 1.f));
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
  const glm::vec3 s = WorldToScreenPoint(world);
  const RectF r = pixelRect();
  return {r.w > 0 ? (s.x - r.x) / r.w : 0, r.h > 0 ? 1 - (s.y - r.y) / r.h : 0, s.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
  const RectF r = pixelRect();
  return ScreenToWorldPoint({r.x + viewport.x * r.w, r.y + (1 - viewport.y) * r.h, viewport.z});
}

// Takes the box around all four corners, so a rotated camera gets bounds larger than its view.
Bounds2D Camera::ViewBounds() const {
  const RectF r = pixelRect();
  const glm::mat4 toWorld = glm::inverse(worldToScreenMatrix());
  Bounds2D b{glm::vec2(std::numeric_limits<float>::max()), glm::vec2(std::numeric_limits<float>::lowest())};
  for (glm::vec2 p : QuadDef::CornersOf(r)) {
    const glm::vec2 w(toWorld * glm::vec4(p, 0.f, 1.f));
    b.min = glm::min(b.min, w);
    b.max = glm::max(b.max, w);
  }
  return b;
}

}  // namespace tl
