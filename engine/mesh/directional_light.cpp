/*
 * Finds the light that meshes are shaded with and computes the lit colour of a surface.
 * `Lighting::Current` asks `DirectionalLight::main` for a light, turns its direction and intensity
 * into a `Lighting`, and falls back to `Default` when there is none; `Shade` then applies those
 * values to a surface.
 */
#include "engine/mesh/directional_light.hpp"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/live_scan.hpp"
#include "engine/core/scene.hpp"
#include "engine/prefab/component_registry.hpp"

namespace tl {

namespace {
// When several lights are enabled, scene order and then object order decide which one wins.
DirectionalLight* FindMainLight(Engine& engine) {
  for (Scene* scene : engine.scenes().AllScenes()) {
    for (GameObject* go : scene->AllObjects()) {
      if (!go->activeInHierarchy()) continue;
      for (DirectionalLight* light : go->GetComponents<DirectionalLight>()) {
        if (light->isActiveAndEnabled()) return light;
      }
    }
  }
  return nullptr;
}
}  // namespace

DirectionalLight* DirectionalLight::main() {
  Engine* engine = Engine::TryCurrent();
  if (!engine) return nullptr;
  // Every mesh renderer asks each frame.
  static LiveScan<DirectionalLight*> kept;
  return kept.Get(*engine, FindMainLight);
}

Lighting Lighting::Default() {
  Lighting l;
  l.towardLight = glm::normalize(glm::vec3(-0.45f, 0.6f, -1.f));  // from the camera's upper left
  l.light = {0.75f, 0.74f, 0.7f, 1.f};
  return l;
}

Lighting Lighting::Current() {
  DirectionalLight* main = DirectionalLight::main();
  if (!main) return Default();
  Lighting l;
  l.towardLight = -main->transform()->forward();
  const float len = glm::length(l.towardLight);
  // A zero-length direction has no unit form (0 / 0 is NaN), so a fixed one replaces it.
  l.towardLight = len > 0.f ? l.towardLight / len : glm::vec3(0.f, 0.f, -1.f);
  l.light = {main->color.r * main->intensity, main->color.g * main->intensity, main->color.b * main->intensity, 1.f};
  l.ambient = main->ambient;
  return l;
}

Color Lighting::Shade(const Color& albedo, const glm::vec3& n) const {
  // Surfaces facing away get 0 and keep only ambient. Albedo 0.5, ambient 0.4, light 0.75 and d =
  // 1 give 0.5 × 1.15 = 0.575.
  const float d = std::max(0.f, glm::dot(n, towardLight));
  auto channel = [&](float a, float amb, float li) { return std::clamp(a * (amb + li * d), 0.f, 1.f); };
  return {channel(albedo.r, ambient.r, light.r), channel(albedo.g, ambient.g, light.g),
          channel(albedo.b, ambient.b, light.b), albedo.a};
}

TL_REGISTER_COMPONENT(DirectionalLight);

}  // namespace tl
