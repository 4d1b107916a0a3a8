#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/prefab_document.hpp"

namespace simple_pool_detail {
template <class T>
struct IsRef : std::false_type {};
template <class U>
struct IsRef<tl::Ref<U>> : std::true_type {
  using Target = U;
};

/// Whether an element counts as there: a destroyed object's handle does not.
template <class T>
bool IsPresent(const T& e) {
  if constexpr (IsRef<T>::value) {
    return static_cast<bool>(e);
  } else if constexpr (std::is_pointer_v<T>) {
    return e != nullptr;
  } else {
    return true;
  }
}
}  // namespace simple_pool_detail

/// A stack of idle elements with optional create, push and pop hooks. Elements that are engine
/// objects are held as `tl::Ref`, so a destroyed one is recognised and skipped.
template <class T>
class SimplePool {
 public:
  using CreateFn = std::function<T(const T& blueprint)>;
  using Hook = std::function<void(T&)>;

  SimplePool(CreateFn create = nullptr, Hook onPush = nullptr, Hook onPop = nullptr)
      : CreateFunction(std::move(create)), OnPush(std::move(onPush)), OnPop(std::move(onPop)) {}
  SimplePool(T blueprint, CreateFn create, Hook onPush, Hook onPop)
      : Blueprint(std::move(blueprint)), CreateFunction(std::move(create)), OnPush(std::move(onPush)), OnPop(std::move(onPop)) {}

  T Blueprint{};
  CreateFn CreateFunction;
  Hook OnPush;
  Hook OnPop;

  bool Populate(int count) { return Populate(Blueprint, count); }
  bool Populate(const T& blueprint, int count) {
    if (count <= 0) return true;
    T first = NewObject(blueprint);
    if (!simple_pool_detail::IsPresent(first)) return false;
    Push(std::move(first));
    for (int i = 1; i < count; ++i) Push(NewObject(blueprint));
    return true;
  }

  T Pop() {
    T result{};
    bool found = false;
    while (!pool_.empty()) {
      result = std::move(pool_.back());
      pool_.pop_back();
      if (simple_pool_detail::IsPresent(result)) {
        found = true;
        break;
      }
    }
    if (!found) result = NewObject(Blueprint);
    if (OnPop) OnPop(result);
    return result;
  }

  std::vector<T> Pop(int count) {
    std::vector<T> out;
    for (int i = 0; i < count; ++i) out.push_back(Pop());
    return out;
  }

  void Push(T element) {
    if (!simple_pool_detail::IsPresent(element)) return;
    if (OnPush) OnPush(element);
    pool_.push_back(std::move(element));
  }
  void Push(const std::vector<T>& elements) {
    for (const T& e : elements) Push(e);
  }

  void Clear(bool destroyObjects) {
    if constexpr (simple_pool_detail::IsRef<T>::value) {
      if (destroyObjects) {
        for (T& e : pool_) {
          if (!e) continue;
          using U = typename simple_pool_detail::IsRef<T>::Target;
          if constexpr (std::is_same_v<U, tl::GameObject>) {
            tl::Destroy(e.Get());
          } else {
            tl::Destroy(e->gameObject());
          }
        }
      }
    }
    pool_.clear();
  }

  std::size_t Count() const { return pool_.size(); }

 private:
  T NewObject(const T& blueprint) {
    if (CreateFunction) return CreateFunction(blueprint);
    if constexpr (simple_pool_detail::IsRef<T>::value) {
      // With no create function, an engine object is copied.
      if (!blueprint) return T{};
      return T(tl::Instantiate(blueprint.Get()));
    } else {
      return T{};
    }
  }
  std::vector<T> pool_;
};

/// Pools by element type: one default pool and any number of named ones, each made on first use.
class SimplePoolHelper {
 public:
  template <class T>
  struct PoolsOfType {
    std::unique_ptr<SimplePool<T>> defaultPool;
    std::map<std::string, std::unique_ptr<SimplePool<T>>> namedPools;
  };

  /// The pool of that name (the type's default pool for an empty name), made on first use.
  template <class T>
  static SimplePool<T>& GetPool(const std::string& poolName = "") {
    PoolsOfType<T>& pools = Pools<T>();
    if (poolName.empty()) {
      if (!pools.defaultPool) pools.defaultPool = std::make_unique<SimplePool<T>>();
      return *pools.defaultPool;
    }
    auto& named = pools.namedPools[poolName];
    if (!named) named = std::make_unique<SimplePool<T>>();
    return *named;
  }
  template <class T>
  static void Push(T element, const std::string& poolName = "") {
    GetPool<T>(poolName).Push(std::move(element));
  }
  template <class T>
  static void Pool(T element, const std::string& poolName = "") {
    Push(std::move(element), poolName);
  }
  template <class T>
  static T Pop(const std::string& poolName = "") {
    return GetPool<T>(poolName).Pop();
  }

 private:
  template <class T>
  static PoolsOfType<T>& Pools() {
    static PoolsOfType<T> pools;
    return pools;
  }
};
