#pragma once
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "game/frame/base_poolable.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// One queue of idle copies per template; hands out reset copies and takes them back on Finish.
/// The last manager created is `instance`; it belongs to its scene.
class PoolManager : public tl::Component {
 public:
  static inline PoolManager* instance = nullptr;

  /// Returned copies wait under this transform.
  tl::Ref<tl::Transform> poolParent;

  static void Describe(tl::FieldSet<PoolManager>& f);

  void Awake() override;
  void OnDestroy() override;

  /// A reset copy of `prefab`: the oldest idle one, or a new copy made under this manager.
  BasePoolable* GetNextObjectFor(const BasePoolable* prefab);
  tl::Transform* GetPoolParent() const { return poolParent.Get(); }

 private:
  std::int32_t KeyOf(const BasePoolable* prefab);
  void OnFinished(BasePoolable* copy);

  std::unordered_map<std::int32_t, std::deque<tl::Ref<BasePoolable>>> poolQueueDic;
  std::vector<std::pair<tl::Ref<BasePoolable>, std::int32_t>> templateKeys;  // template → key
  std::int32_t nextKey = 1;
};
