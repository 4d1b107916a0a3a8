#pragma once
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/mesh/material.hpp"

namespace tl {

/// Gives one `Material` object per key for as long as anything holds it, so materials of the same
/// name (a glTF material name, or a material asset key) compare equal by identity across models.
/// The registry keeps only weak references: once the last holder lets go, the next request for that
/// key makes a new material.
class MaterialRegistry {
 public:
  /// The live material of `key`, or the one `make` creates (then remembered under `key`).
  std::shared_ptr<Material> GetOrCreate(const std::string& key,
                                        const std::function<std::shared_ptr<Material>()>& make);
  /// The live material of `key`, or a new one named `key` with default values.
  std::shared_ptr<Material> GetOrCreate(const std::string& key);
  /// The live material of `key`, or null.
  std::shared_ptr<Material> Find(const std::string& key) const;

 private:
  std::unordered_map<std::string, std::weak_ptr<Material>> materials_;
};

}  // namespace tl
