/*
 * Stores component descriptions and finds them by name or by C++ type. The registry owns each
 * description through types_, while both lookup maps hold plain pointers to the same objects.
 */
#include "engine/prefab/component_registry.hpp"

#include <algorithm>

namespace tl {

const FieldInfo* ComponentType::FindField(std::string_view field) const {
  for (auto& f : fields) {
    if (f.name == field) return &f;
  }
  return nullptr;
}

ComponentRegistry& ComponentRegistry::Instance() {
  static ComponentRegistry registry;
  return registry;
}

void ComponentRegistry::Register(ComponentType type) {
  auto owned = std::make_unique<ComponentType>(std::move(type));
  ComponentType* t = owned.get();
  if (auto it = byName_.find(t->name); it != byName_.end()) {
    // Registering the same name twice keeps the first (a type linked into two libraries).
    return;
  }
  // The pointer stays valid after the move below, because only ownership changes hands.
  byName_[t->name] = t;
  // If one type is registered under two names, both names resolve, but FindFor returns the later
  // entry.
  byType_[t->type] = t;
  types_.push_back(std::move(owned));
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::FindFor(const Component& component) const {
  // Matches the exact type; a class derived from a registered one is not found through its base.
  auto it = byType_.find(std::type_index(typeid(component)));
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> names;
  for (auto& t : types_) names.push_back(t->name);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tl
