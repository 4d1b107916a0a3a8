/*
 * Turns JSON documents into live objects and back. Builder first walks the tree, creating objects
 * and components and queuing their field values, then reads the queued values once the tree
 * exists, so a reference may name an object that comes later in the document. Writer goes the
 * other way through the same registered field descriptions. Cloning runs Writer and then Builder
 * with one shared list of outside objects, and validation is an ordinary build inside a temporary
 * Engine. Nested prefabs are looked up in PrefabLibrary and built by a Builder of their own.
 */
#include "engine/prefab/prefab_document.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "engine/core/engine.hpp"
#include "engine/prefab/component_registry.hpp"

namespace tl {

namespace {

constexpr int kMaxDepth = 64;  // levels of children and nested prefabs, against cycles

std::string PointerPath(const std::string& base, const std::string& key) { return base + "/" + key; }

// Builds one document and is used once: root_ and pending_ belong to that build. The pointers it
// is given are borrowed, and each may be null.
class Builder : public RefResolver {
 public:
  Builder(std::vector<std::string>* errors, const std::function<bool(std::string_view)>* keyCheck,
          const std::vector<const GameObject*>* external)
      : errors_(errors), keyCheck_(keyCheck), external_(external) {}

  // The order matters: create the tree with its root inactive, read the queued fields, then apply
  // the root's active state. Activating earlier would let components wake with unread fields.
  GameObject* Build(const json& doc, Transform* parent, int depth) {
    bool rootActive = true;
    root_ = BuildNode(doc, parent, "", depth, &rootActive);
    if (!root_) return nullptr;
    ResolveFields();
    root_->SetActive(rootActive);
    return root_;
  }

  // Paths start at this builder's root, so a reference inside a nested prefab is relative to that
  // prefab and not to the document around it. The "ext" form works only when cloning, where the
  // list of outside objects is supplied.
  GameObject* ResolveObject(const json& ref, std::string& error) override {
    if (ref.is_object() && ref.contains("ref") && ref["ref"].is_string()) {
      const std::string path = ref["ref"].get<std::string>();
      Transform* t = root_->transform()->Find(path);
      if (!t) error = "no object at path \"" + path + "\"";
      return t ? t->gameObject() : nullptr;
    }
    if (ref.is_object() && ref.contains("ext") && ref["ext"].is_number_unsigned() && external_) {
      std::size_t i = ref["ext"].get<std::size_t>();
      if (i < external_->size()) return const_cast<GameObject*>((*external_)[i]);
    }
    error = "a reference must be {\"ref\": \"path/of/child\"}";
    return nullptr;
  }

 private:
  // A field value waiting for the tree to be complete. `value` points into the document and
  // `field` into the registry, so neither may change or move before ResolveFields has run.
  struct PendingField {
    Component* component;
    const FieldInfo* field;
    const json* value;
    std::string object;   // path of the object, for messages
    std::string label;    // "Type.field"
    std::string pointer;  // JSON pointer of the value
  };

  // Adds the message to the caller's list, or prints it to stderr when there is no list. It
  // doesn't stop the build; callers decide what to skip.
  void Error(const std::string& objectPath, const std::string& what, const std::string& pointer) {
    std::string line = (objectPath.empty() ? std::string("(root)") : objectPath) + ": " + what + " (at " +
                       (pointer.empty() ? "/" : pointer) + ")";
    if (errors_) {
      errors_->push_back(line);
    } else {
      std::fprintf(stderr, "prefab: %s\n", line.c_str());
    }
  }

  // Path for messages, which starts with the root's name, unlike a reference path: Title under
  // Panel in Popup gives "Popup/Panel/Title", while its reference is "Panel/Title". Before the
  // root is known it is just the object's name.
  std::string ObjectPath(GameObject* go) const {
    std::string path = go->transform()->PathFrom(root_ ? root_->transform() : nullptr);
    return root_ && go != root_ ? root_->name() + "/" + path : go->name();
  }

  // Creates one node and, recursively, its children. Null means that this node was not built and
  // the reason was reported. `rootActive` is written only for the root, so children pass null.
  GameObject* BuildNode(const json& node, Transform* parent, const std::string& pointer, int depth, bool* rootActive) {
    // The root starts at 0, so a node at depth 64 is still built and one at 65 is refused. Nested
    // prefabs continue the count, which ends a prefab that contains itself.
    if (depth > kMaxDepth) {
      Error("", "documents nest too deeply (a prefab that contains itself?)", pointer);
      return nullptr;
    }
    if (!node.is_object()) {
      Error("", "an object node must be a JSON object", pointer);
      return nullptr;
    }
    // The first node to arrive is the root; root_ is set before any child is visited.
    const bool isRoot = root_ == nullptr;
    GameObject* go = nullptr;
    if (node.contains("prefab")) {
      const json& key = node["prefab"];
      const json* nested = key.is_string() ? PrefabLibrary::Instance().Find(key.get<std::string>()) : nullptr;
      if (!nested) {
        Error(parent ? ObjectPath(parent->gameObject()) : "", "no prefab document \"" + (key.is_string() ? key.get<std::string>() : key.dump()) + "\"", PointerPath(pointer, "prefab"));
        return nullptr;
      }
      // An unknown key is reported but the build goes on, because the document itself was found.
      if (keyCheck_ && *keyCheck_ && !(*keyCheck_)(key.get<std::string>())) {
        Error(parent ? ObjectPath(parent->gameObject()) : "", "unknown asset key \"" + key.get<std::string>() + "\"", PointerPath(pointer, "prefab"));
      }
      // The inner builder resolves the prefab's own fields before this node continues. It shares
      // the error list and key check, but its JSON pointers start again at the nested document's
      // root.
      Builder inner(errors_, keyCheck_, external_);
      go = inner.Build(*nested, parent, depth + 1);
      if (!go) return nullptr;
      if (isRoot) {
        root_ = go;
        *rootActive = go->activeSelf();
        // Its own active state has just been saved as the default for this document; Build applies
        // the final one after the fields are read.
        go->SetActive(false);
      }
    } else {
      std::string name = node.value("name", std::string("GameObject"));
      go = CreateGameObject(name, parent);
      if (isRoot) {
        root_ = go;
        go->SetActive(false);  // nothing wakes until every field is set
      }
    }
    // For a nested prefab these keys are overrides, and an absent key keeps what the prefab set:
    // {"prefab": "ui/close_button", "name": "Close"} only renames the object.
    if (node.contains("name") && node["name"].is_string()) go->SetName(node["name"].get<std::string>());
    if (node.contains("tag") && node["tag"].is_string()) go->SetTag(node["tag"].get<std::string>());
    if (node.contains("layer") && node["layer"].is_number_integer()) go->SetLayer(node["layer"].get<int>());
    // Taken after the name is set, so messages show the final name.
    const std::string here = ObjectPath(go);

    // Comes before placement and children because adding a transform type can replace the object's
    // Transform. The rect's fields are only queued, so they are read after the placement below has
    // been applied.
    if (node.contains("rect")) {
      const ComponentType* rect = ComponentRegistry::Instance().Find("RectTransform");
      if (!rect) {
        Error(here, "\"rect\" needs the UI layer's RectTransform, which is not registered", PointerPath(pointer, "rect"));
      } else {
        Component* c = rect->add(*go);
        QueueFields(*rect, c, node["rect"], here, PointerPath(pointer, "rect"), true);
      }
    }
    // The three share one try: a bad position, such as an array of two numbers, also skips
    // rotation and scale, while values set before the failure stay.
    try {
      if (node.contains("position")) go->transform()->SetLocalPosition(node["position"].get<glm::vec3>());
      if (node.contains("rotation")) go->transform()->SetLocalEulerAngles(node["rotation"].get<glm::vec3>());
      if (node.contains("scale")) go->transform()->SetLocalScale(node["scale"].get<glm::vec3>());
    } catch (const json::exception& e) {
      Error(here, std::string("bad placement: ") + e.what(), pointer);
    }

    if (node.contains("components")) {
      const json& comps = node["components"];
      if (!comps.is_array()) {
        Error(here, "\"components\" must be a list", PointerPath(pointer, "components"));
      } else {
        for (std::size_t i = 0; i < comps.size(); ++i) {
          const std::string cp = PointerPath(PointerPath(pointer, "components"), std::to_string(i));
          const json& cj = comps[i];
          if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            Error(here, "a component needs a \"type\"", cp);
            continue;
          }
          const std::string typeName = cj["type"].get<std::string>();
          const ComponentType* type = ComponentRegistry::Instance().Find(typeName);
          if (!type) {
            Error(here, "unknown component \"" + typeName + "\"", cp);
            continue;
          }
          // The component is added now and its fields later, so that references from anywhere in
          // the document can find it.
          Component* c = type->add(*go);
          QueueFields(*type, c, cj, here, cp, false);
        }
      }
    }

    if (node.contains("children")) {
      const json& kids = node["children"];
      if (!kids.is_array()) {
        Error(here, "\"children\" must be a list", PointerPath(pointer, "children"));
      } else {
        for (std::size_t i = 0; i < kids.size(); ++i) {
          // The result is ignored: a child that fails has already reported why, and its siblings
          // are still built.
          BuildNode(kids[i], go->transform(), PointerPath(PointerPath(pointer, "children"), std::to_string(i)), depth + 1, nullptr);
        }
      }
    }

    const bool hasActive = node.contains("active") && node["active"].is_boolean();
    // The root only passes its state out through `rootActive`, since it must stay inactive until
    // Build ends. Children can be set directly, because an inactive root keeps them from waking.
    if (isRoot) {
      if (hasActive) {
        *rootActive = node["active"].get<bool>();
      } else if (!node.contains("prefab")) {
        *rootActive = true;
      }
    } else {
      // Without "active", a nested prefab keeps the state its own document gave it.
      bool active = hasActive ? node["active"].get<bool>() : go->activeSelf();
      go->SetActive(active);
    }
    return go;
  }

  // Matches JSON keys to described fields and queues the values. An unknown key is reported and
  // the others still count. With `isRect`, "type" is treated like any other key, as a rect block
  // names no type.
  void QueueFields(const ComponentType& type, Component* c, const json& cj, const std::string& here,
                   const std::string& pointer, bool isRect) {
    if (!cj.is_object()) {
      Error(here, "fields of " + type.name + " must be an object", pointer);
      return;
    }
    for (auto it = cj.begin(); it != cj.end(); ++it) {
      if (!isRect && it.key() == "type") continue;
      // Belongs to the component itself and not to its described fields, so it is applied at once,
      // before the object can wake.
      if (it.key() == "enabled") {
        if (it.value().is_boolean()) c->SetEnabled(it.value().get<bool>());
        continue;
      }
      const FieldInfo* f = type.FindField(it.key());
      if (!f) {
        Error(here, "unknown field \"" + it.key() + "\" of " + type.name, PointerPath(pointer, it.key()));
        continue;
      }
      pending_.push_back({c, f, &it.value(), here, type.name + "." + f->name, PointerPath(pointer, it.key())});
    }
  }

  // Needs the whole tree, because readers call back into ResolveObject. A failed field is reported
  // and the next one is still read.
  void ResolveFields() {
    for (auto& p : pending_) {
      std::string error;
      const std::string& object = p.object;
      const std::string& field = p.label;
      const std::string& pointer = p.pointer;
      if (!p.field->read(*p.component, *p.value, *this, error)) {
        Error(object, field + ": " + error, pointer);
      }
      // Works on the JSON value and not on the component, so keys are checked even if the read
      // failed. Instantiation passes no check; an empty key is accepted.
      if (p.field->kind == FieldKind::AssetKey && keyCheck_ && *keyCheck_ && p.field->keysOf) {
        for (const std::string& key : p.field->keysOf(*p.value)) {
          if (!key.empty() && !(*keyCheck_)(key)) Error(object, field + ": unknown asset key \"" + key + "\"", pointer);
        }
      }
    }
    pending_.clear();
  }

  std::vector<std::string>* errors_;
  const std::function<bool(std::string_view)>* keyCheck_;
  const std::vector<const GameObject*>* external_;
  GameObject* root_ = nullptr;
  std::vector<PendingField> pending_;
};

// Writes the tree under `root`. With an external list, objects outside the tree are collected
// there, and their positions in it become the "ext" numbers.
class Writer : public RefWriter {
 public:
  Writer(const GameObject* root, std::vector<const GameObject*>* external) : root_(root), external_(external) {}

  // Inside the tree the result is a path. Outside, it is an index into the list, reused for the
  // same object, so two fields naming one outside object both give {"ext": 0}. Without a list,
  // outside references become null.
  json WriteObject(const GameObject* target) override {
    if (!target) return nullptr;
    if (target->transform()->IsChildOf(root_->transform())) {
      return json{{"ref", target->transform()->PathFrom(root_->transform())}};
    }
    if (!external_) return nullptr;
    for (std::size_t i = 0; i < external_->size(); ++i) {
      if ((*external_)[i] == target) return json{{"ext", i}};
    }
    external_->push_back(target);
    return json{{"ext", external_->size() - 1}};
  }

  json Node(const GameObject* go) {
    json node;
    node["name"] = go->name();
    node["active"] = go->activeSelf();
    // Tag and layer are left out at their defaults, "Untagged" and 0.
    if (go->tag() != "Untagged") node["tag"] = go->tag();
    if (go->layer() != 0) node["layer"] = go->layer();
    const Transform* t = go->transform();
    node["position"] = t->localPosition();
    node["rotation"] = t->localEulerAngles();
    node["scale"] = t->localScale();
    json comps = json::array();
    for (auto& c : go->components()) {
      if (c->IsDestroying()) continue;
      const ComponentType* type = ComponentRegistry::Instance().FindFor(*c);
      // Unregistered components have no description to write from, so they are missing from the
      // document and from clones.
      if (!type) continue;
      json fields = Fields(*type, *c);
      // The transform is also in the component list, but BuildNode handles it through "rect" and
      // the placement keys, so it must not appear under "components".
      if (c.get() == t) {
        if (type->isTransform) node["rect"] = fields;
        continue;
      }
      fields["type"] = type->name;
      if (!c->enabled()) fields["enabled"] = false;
      comps.push_back(fields);
    }
    if (!comps.empty()) node["components"] = comps;
    json kids = json::array();
    for (Transform* child : t->children()) {
      if (!child->gameObject()->IsDestroying()) kids.push_back(Node(child->gameObject()));
    }
    if (!kids.empty()) node["children"] = kids;
    return node;
  }

 private:
  // Passes this writer to each field, so that reference fields come back through WriteObject.
  json Fields(const ComponentType& type, const Component& c) {
    json fields = json::object();
    for (auto& f : type.fields) fields[f.name] = f.write(c, *this);
    return fields;
  }
  const GameObject* root_;
  std::vector<const GameObject*>* external_;
};

}  // namespace

PrefabLibrary& PrefabLibrary::Instance() {
  static PrefabLibrary library;
  return library;
}

// Replacing a document keeps its place, but adding a new key can move the stored documents, so
// pointers from Find must not be kept across a call.
void PrefabLibrary::Add(const std::string& key, json doc) {
  for (auto& [k, d] : docs_) {
    if (k == key) {
      d = std::move(doc);
      return;
    }
  }
  docs_.emplace_back(key, std::move(doc));
}

// A missing folder returns 0 without an error. If listing fails midway, the walk ends and the
// count so far is returned.
int PrefabLibrary::AddFolder(const std::string& root, const std::string& folder, std::vector<std::string>* errors) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base(root);
  if (!fs::is_directory(base / folder, ec)) return 0;
  int added = 0;
  for (auto it = fs::recursive_directory_iterator(base / folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file() || it->path().extension() != ".json") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With exceptions off, malformed or empty text gives a discarded value, which is tested next.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
      if (errors) errors->push_back(it->path().string() + " is not a JSON object");
      continue;
    }
    // generic_string uses forward slashes on Windows too, so keys are the same on each platform.
    Add(fs::relative(it->path(), base, ec).replace_extension().generic_string(), std::move(doc));
    ++added;
  }
  return added;
}

void PrefabLibrary::Remove(const std::string& key) {
  std::erase_if(docs_, [&](auto& p) { return p.first == key; });
}

// Stored documents win over the fallback. Null means that neither has the key.
const json* PrefabLibrary::Find(std::string_view key) const {
  for (auto& [k, d] : docs_) {
    if (k == key) return &d;
  }
  return fallback ? fallback(key) : nullptr;
}

GameObject* Instantiate(const json& doc, Transform* parent, std::vector<std::string>* errors) {
  Builder builder(errors, nullptr, nullptr);
  return builder.Build(doc, parent, 0);
}

void InstantiateScene(const json& sceneDoc, Scene& scene, std::vector<std::string>* errors) {
  if (!sceneDoc.is_object() || !sceneDoc.contains("roots") || !sceneDoc["roots"].is_array()) {
    if (errors) errors->push_back("a scene document is {\"roots\": [...]}");
    return;
  }
  SceneManager& sm = Engine::Current().scenes();
  Scene* previous = sm.GetActiveScene();
  // Roots go into `scene` whatever scene is active.
  sm.SetActiveScene(&scene);
  for (const json& root : sceneDoc["roots"]) {
    // Each root gets its own builder, so reference paths can't cross from one root to another, and
    // a root that fails doesn't stop the rest.
    Builder builder(errors, nullptr, nullptr);
    builder.Build(root, nullptr, 0);
  }
  if (previous) sm.SetActiveScene(previous);
}

// `root` must not be null, as its transform is the base of the reference paths.
json ToDocument(const GameObject* root, std::vector<const GameObject*>* external) {
  Writer writer(root, external);
  return writer.Node(root);
}

// The list ties the two halves together: an outside object stored at index 0 is written as {"ext":
// 0}, and the builder turns that back into the same object. Problems go to stderr.
GameObject* Instantiate(const GameObject* original, Transform* parent) {
  if (!original) return nullptr;
  std::vector<const GameObject*> external;
  json doc = ToDocument(original, &external);
  Builder builder(nullptr, nullptr, &external);
  return builder.Build(doc, parent, 0);
}

bool ValidatePrefabDocument(const json& doc, const std::function<bool(std::string_view key)>& assetKeyExists,
                            std::vector<std::string>& errors) {
  // Only errors added by this call decide the result; the caller's list may already hold some.
  const std::size_t before = errors.size();
  Engine scratch;
  GameObject* holder = scratch.scenes().persistentScene().CreateGameObject("validation");
  holder->SetActive(false);  // nothing below it wakes: no game code runs
  Builder builder(&errors, &assetKeyExists, nullptr);
  builder.Build(doc, holder->transform(), 0);
  return errors.size() == before;
}

}  // namespace tl
