#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/json_types.hpp"

namespace tl {

using json = nlohmann::json;

/// Resolves the references of a document being instantiated: a field holds {"ref": "Panel/Title"},
/// a path from the document's root ("" is the root itself).
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  /// The object the reference names, or null with `error` set.
  virtual GameObject* ResolveObject(const json& ref, std::string& error) = 0;
};

/// Turns references into paths when an object tree is written back to a document.
class RefWriter {
 public:
  virtual ~RefWriter() = default;
  virtual json WriteObject(const GameObject* target) = 0;
};

enum class FieldKind { Value, AssetKey, ObjectRef, ComponentRef };

/// One described field of a component type.
struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Value;
  bool isList = false;
  std::string refType;  ///< for references: "GameObject" or the component's registered name
  std::function<bool(Component&, const json&, RefResolver&, std::string& error)> read;
  std::function<json(const Component&, RefWriter&)> write;
  /// For asset-key fields: the keys a value names (one, or each of a list).
  std::function<std::vector<std::string>(const json&)> keysOf;
};

/// A registered component type: how to add it to an object and its described fields.
struct ComponentType {
  std::string name;
  std::type_index type = std::type_index(typeid(void));
  bool isTransform = false;
  std::function<Component*(GameObject&)> add;
  std::function<bool(const Component&)> isInstance;
  std::vector<FieldInfo> fields;
  const FieldInfo* FindField(std::string_view field) const;
};

/// The component types prefab documents can name, registered once per type by TL_REGISTER_COMPONENT.
class ComponentRegistry {
 public:
  static ComponentRegistry& Instance();
  void Register(ComponentType type);
  const ComponentType* Find(std::string_view name) const;
  /// The registration of the component's own (most derived) type, or null.
  const ComponentType* FindFor(const Component& component) const;
  std::vector<std::string> Names() const;

 private:
  std::vector<std::unique_ptr<ComponentType>> types_;
  std::unordered_map<std::string, ComponentType*> byName_;
  std::unordered_map<std::type_index, ComponentType*> byType_;
};

/// The registered name of T ("" if T is not registered).
template <class T>
std::string RegisteredName() {
  if constexpr (std::is_same_v<T, GameObject>) {
    return "GameObject";
  } else {
    static std::string cached;
    if (cached.empty()) {
      for (const auto& n : ComponentRegistry::Instance().Names()) {
        const ComponentType* t = ComponentRegistry::Instance().Find(n);
        if (t->type == std::type_index(typeid(T))) cached = n;
      }
    }
    return cached;
  }
}

namespace detail {
template <class U>
U* PickTarget(GameObject* go, const json& ref) {
  if constexpr (std::is_same_v<U, GameObject>) {
    return go;
  } else {
    auto all = go->GetComponents<U>();
    std::size_t index = ref.contains("index") && ref["index"].is_number_unsigned() ? ref["index"].get<std::size_t>() : 0;
    return index < all.size() ? all[index] : nullptr;
  }
}
template <class U>
const GameObject* ObjectOf(const U* target) {
  if constexpr (std::is_same_v<U, GameObject>) {
    return target;
  } else {
    return target ? target->gameObject() : nullptr;
  }
}
}  // namespace detail

/// Describes the fields of a component type once; used for prefab reading, writing and checking.
///   static void Describe(tl::FieldSet<Popup>& f) { f.Field("title", &Popup::title); ... }
template <class T>
class FieldSet {
 public:
  explicit FieldSet(std::vector<FieldInfo>& out) : out_(out) {}

  /// A plain value (numbers, strings, bools, enums as numbers, glm vectors, colours, lists of them).
  template <class M>
  FieldSet& Field(std::string name, M T::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.read = [member](Component& c, const json& j, RefResolver&, std::string& error) {
      try {
        static_cast<T&>(c).*member = j.get<M>();
        return true;
      } catch (const json::exception& e) {
        error = e.what();
        return false;
      }
    };
    f.write = [member](const Component& c, RefWriter&) { return json(static_cast<const T&>(c).*member); };
    out_.push_back(std::move(f));
    return *this;
  }

  /// A downloadable asset's key (or a list of keys), checked when content is baked.
  template <class M>
  FieldSet& Asset(std::string name, M T::*member) {
    static_assert(std::is_same_v<M, std::string> || std::is_same_v<M, std::vector<std::string>>);
    Field(std::move(name), member);
    FieldInfo& f = out_.back();
    f.kind = FieldKind::AssetKey;
    f.isList = std::is_same_v<M, std::vector<std::string>>;
    f.keysOf = [](const json& j) {
      std::vector<std::string> keys;
      if (j.is_string()) keys.push_back(j.get<std::string>());
      if (j.is_array()) {
        for (auto& k : j) {
          if (k.is_string()) keys.push_back(k.get<std::string>());
        }
      }
      return keys;
    };
    return *this;
  }

  /// A reference to an object or a component inside the same document: {"ref": "Panel/Title"}.
  template <class U>
  FieldSet& Ref(std::string name, tl::Ref<U> T::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.kind = std::is_same_v<U, GameObject> ? FieldKind::ObjectRef : FieldKind::ComponentRef;
    f.refType = RefTypeName<U>();
    f.read = [member](Component& c, const json& j, RefResolver& r, std::string& error) {
      if (j.is_null()) {
        (static_cast<T&>(c).*member).Reset();
        return true;
      }
      U* target = Resolve<U>(j, r, error);
      static_cast<T&>(c).*member = target;
      return target != nullptr;
    };
    f.write = [member](const Component& c, RefWriter& w) {
      U* target = (static_cast<const T&>(c).*member).Get();
      return target ? w.WriteObject(detail::ObjectOf<U>(target)) : json(nullptr);
    };
    out_.push_back(std::move(f));
    return *this;
  }

  /// A list of references.
  template <class U>
  FieldSet& Refs(std::string name, std::vector<tl::Ref<U>> T::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.kind = std::is_same_v<U, GameObject> ? FieldKind::ObjectRef : FieldKind::ComponentRef;
    f.isList = true;
    f.refType = RefTypeName<U>();
    f.read = [member](Component& c, const json& j, RefResolver& r, std::string& error) {
      auto& list = static_cast<T&>(c).*member;
      list.clear();
      if (!j.is_array()) {
        error = "expected a list of references";
        return false;
      }
      bool ok = true;
      for (auto& item : j) {
        U* target = item.is_null() ? nullptr : Resolve<U>(item, r, error);
        if (!item.is_null() && !target) ok = false;
        list.emplace_back(target);
      }
      return ok;
    };
    f.write = [member](const Component& c, RefWriter& w) {
      json arr = json::array();
      for (auto& ref : static_cast<const T&>(c).*member) {
        U* target = ref.Get();
        arr.push_back(target ? w.WriteObject(detail::ObjectOf<U>(target)) : json(nullptr));
      }
      return arr;
    };
    out_.push_back(std::move(f));
    return *this;
  }

  /// A field with its own reader and writer (for shapes the others don't cover).
  FieldSet& Custom(std::string name, std::function<bool(T&, const json&, std::string&)> read,
                   std::function<json(const T&)> write) {
    FieldInfo f;
    f.name = std::move(name);
    f.read = [read](Component& c, const json& j, RefResolver&, std::string& error) {
      try {
        return read(static_cast<T&>(c), j, error);
      } catch (const json::exception& e) {
        error = e.what();
        return false;
      }
    };
    f.write = [write](const Component& c, RefWriter&) { return write(static_cast<const T&>(c)); };
    out_.push_back(std::move(f));
    return *this;
  }

 private:
  template <class U>
  static std::string RefTypeName() {
    if constexpr (std::is_same_v<U, GameObject>) {
      return "GameObject";
    } else {
      return typeid(U).name();  // replaced by the registered name when the registry is complete
    }
  }
  template <class U>
  static U* Resolve(const json& j, RefResolver& r, std::string& error) {
    GameObject* go = r.ResolveObject(j, error);
    if (!go) return nullptr;
    U* target = detail::PickTarget<U>(go, j);
    if (!target) error = "\"" + go->name() + "\" has no component of the referenced type";
    return target;
  }
  std::vector<FieldInfo>& out_;
};

template <class T, class = void>
struct HasDescribe : std::false_type {};
template <class T>
struct HasDescribe<T, std::void_t<decltype(T::Describe(std::declval<FieldSet<T>&>()))>> : std::true_type {};

/// Registers T under `name` (the unqualified class name by default). Used by TL_REGISTER_COMPONENT.
template <class T>
bool RegisterComponentType(std::string_view qualifiedName) {
  std::string name(qualifiedName);
  if (auto pos = name.rfind("::"); pos != std::string::npos) name = name.substr(pos + 2);
  ComponentType type;
  type.name = name;
  type.type = std::type_index(typeid(T));
  type.isTransform = std::is_base_of_v<Transform, T>;
  if constexpr (std::is_base_of_v<Transform, T>) {
    type.add = [](GameObject& go) -> Component* {
      if (auto* existing = dynamic_cast<T*>(go.transform())) return existing;
      return go.ReplaceTransform(std::make_unique<T>());
    };
  } else {
    type.add = [](GameObject& go) -> Component* { return go.AddComponent<T>(); };
  }
  type.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
  if constexpr (HasDescribe<T>::value) {
    FieldSet<T> set(type.fields);
    T::Describe(set);
  }
  ComponentRegistry::Instance().Register(std::move(type));
  return true;
}

}  // namespace tl

#define TL_PREFAB_CONCAT_INNER(a, b) a##b
#define TL_PREFAB_CONCAT(a, b) TL_PREFAB_CONCAT_INNER(a, b)
/// Registers a component type for prefab documents; place once in the type's .cpp file.
#define TL_REGISTER_COMPONENT(Type) \
  [[maybe_unused]] static const bool TL_PREFAB_CONCAT(tlRegistered_, __COUNTER__) = ::tl::RegisterComponentType<Type>(#Type)
