#pragma once
#include <functional>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/routine.hpp"

namespace tl {
class GameObject;
class Transform;
}  // namespace tl

/// How the run's world creates and releases its downloadable objects: through the asset gateway, or
/// through a factory a test installs.
struct LevelAssets {
  using Done = std::function<void(tl::GameObject*)>;
  /// Creates `key` at a world pose under `parent`; `done` gets the object, or null when it failed.
  using Factory = std::function<tl::Routine(std::string key, glm::vec3 position, glm::quat rotation,
                                            tl::Transform* parent, Done done)>;

  static tl::Routine Instantiate(std::string key, glm::vec3 position, glm::quat rotation, tl::Transform* parent,
                                 Done done);
  /// Releases an object made by Instantiate (destroys it when no gateway made it).
  static void Release(tl::GameObject* object);
  /// Installs a factory (empty: the asset gateway again).
  static void InstallFactory(Factory factory);
};
