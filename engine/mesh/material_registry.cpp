/*
 * Looks a key up through its weak reference and, when no live material answers, makes one and
 * remembers it; both creating overloads take this path.
 */
#include "engine/mesh/material_registry.hpp"

namespace tl {

std::shared_ptr<Material> MaterialRegistry::GetOrCreate(const std::string& key,
                                                        const std::function<std::shared_ptr<Material>()>& make) {
  if (auto live = Find(key)) return live;
  std::shared_ptr<Material> made = make();
  // A null result is returned but not remembered, so the next request calls `make` again.
  if (made) materials_[key] = made;
  return made;
}

std::shared_ptr<Material> MaterialRegistry::GetOrCreate(const std::string& key) {
  return GetOrCreate(key, [&key] { return std::make_shared<Material>(key); });
}

std::shared_ptr<Material> MaterialRegistry::Find(const std::string& key) const {
  auto it = materials_.find(key);
  return it == materials_.end() ? nullptr : it->second.lock();
}

}  // namespace tl
