#pragma once
// Prefab documents: JSON trees of objects.
//
//   { "name": "Popup", "active": true, "tag": "Untagged", "layer": 5,
//     "position": [0, 0, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1],
//     "rect": { "anchorMin": [0, 0], ... },            // a RectTransform and its fields
//     "components": [ { "type": "PopupManager", "title": {"ref": "Panel/Title"} } ],
//     "children": [ { "name": "Panel", ... }, { "prefab": "ui/close_button", "name": "Close" } ] }
//
// A reference {"ref": "Panel/Title"} is a path of child names from the document's root ("" is the
// root); for a component field it names the object whose component (of the field's type; "index"
// picks among several) is meant. A child {"prefab": KEY} instantiates another document from the
// prefab library. A scene document is {"roots": [node, ...]}.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.hpp"

namespace tl {

using json = nlohmann::json;

/// Documents by key, for nested prefabs ({"prefab": KEY}). The asset system fills it as bundles
/// load; tests add documents directly.
class PrefabLibrary {
 public:
  static PrefabLibrary& Instance();
  void Add(const std::string& key, json doc);
  /// Adds every ".json" document under `root`/`folder` under its path from `root` without ".json"
  /// ("prefabs/screens/login_screen"). Files that are not JSON objects are skipped and named in
  /// `errors`. Returns how many were added.
  int AddFolder(const std::string& root, const std::string& folder = "prefabs", std::vector<std::string>* errors = nullptr);
  void Remove(const std::string& key);
  const json* Find(std::string_view key) const;
  /// Asked for a key the library does not hold (the asset system answers from loaded bundles).
  std::function<const json*(std::string_view)> fallback;

 private:
  std::vector<std::pair<std::string, json>> docs_;
};

/// Instantiates a document under `parent` (or as a root of the active scene). Problems (unknown
/// component or field, bad value, unresolved reference) are reported in `errors` and logged; what can
/// be built is built. Awake and OnEnable run once every field is set, if the result is active.
GameObject* Instantiate(const json& doc, Transform* parent = nullptr, std::vector<std::string>* errors = nullptr);

/// Creates the roots of a scene document in `scene`.
void InstantiateScene(const json& sceneDoc, Scene& scene, std::vector<std::string>* errors = nullptr);

/// Writes an object tree back to a document; references outside the tree are kept by identity in
/// `external` (for cloning) and written as {"ext": N}.
json ToDocument(const GameObject* root, std::vector<const GameObject*>* external = nullptr);

/// Copies an object tree (registered components and their fields) under `parent`; references inside
/// the tree point into the copy, references outside it stay as they were.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);

/// Copies the object of `component` and returns the matching component of the copy.
template <class T>
T* Instantiate(const T* component, Transform* parent = nullptr) {
  const GameObject* src = component->gameObject();
  auto all = src->template GetComponents<T>();
  std::size_t index = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == component) index = i;
  }
  GameObject* copy = Instantiate(src, parent);
  auto copies = copy->template GetComponents<T>();
  return index < copies.size() ? copies[index] : nullptr;
}

/// Checks a document without running any game code: components by registered name, fields, values,
/// references and (through `assetKeyExists`) asset keys. Each error names the object path and the
/// JSON path. Returns true when there is none.
bool ValidatePrefabDocument(const json& doc, const std::function<bool(std::string_view key)>& assetKeyExists,
                            std::vector<std::string>& errors);

}  // namespace tl
