/*
 * Reuses finished objects through one first-in, first-out queue per template. A request turns the
 * template into a number, and each new copy is stamped with it; when the copy raises Finished, the
 * stamp leads it back to the right queue.
 */
#include "game/frame/pool_manager.hpp"

#include <algorithm>

#include "engine/core/transform.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/prefab/prefab_document.hpp"

TL_REGISTER_COMPONENT(PoolManager);

void PoolManager::Describe(tl::FieldSet<PoolManager>& f) { f.Ref("poolParent", &PoolManager::poolParent); }

void PoolManager::Awake() { instance = this; }

void PoolManager::OnDestroy() {
  // A newer manager may have taken over the instance, and it must stay.
  if (instance == this) instance = nullptr;
}

std::int32_t PoolManager::KeyOf(const BasePoolable* prefab) {
  // Keys are not reused, so a template created after another was destroyed cannot inherit its
  // queue.
  std::erase_if(templateKeys, [](const auto& entry) { return !entry.first; });
  for (const auto& [ref, key] : templateKeys) {
    if (ref.Get() == prefab) return key;
  }
  const std::int32_t key = nextKey++;
  templateKeys.emplace_back(const_cast<BasePoolable*>(prefab), key);
  return key;
}

BasePoolable* PoolManager::GetNextObjectFor(const BasePoolable* prefab) {
  if (!prefab) return nullptr;
  const std::int32_t key = KeyOf(prefab);
  auto& queue = poolQueueDic[key];
  BasePoolable* copy = nullptr;
  while (!queue.empty() && !copy) {
    copy = queue.front().Get();  // a copy destroyed while idle is skipped
    queue.pop_front();
  }
  if (!copy) {
    copy = tl::Instantiate(prefab, transform());
    if (!copy) return nullptr;
    copy->instanceId = key;
    // The copy may outlive this manager, so the listener holds a Ref and ignores the finish once
    // the manager is gone.
    tl::Ref<PoolManager> self(this);
    copy->Finished.AddListener([self](BasePoolable* finished) {
      if (PoolManager* pool = self.Get()) pool->OnFinished(finished);
    });
    copy->InitOnPool();
  }
  // Runs on every handout, new or reused, while InitOnPool runs once per copy.
  copy->ResetOnPool();
  return copy;
}

void PoolManager::OnFinished(BasePoolable* copy) {
  auto& queue = poolQueueDic[copy->instanceId];
  // A copy finished twice is queued once; otherwise two callers would be handed the same object.
  if (std::any_of(queue.begin(), queue.end(), [copy](const auto& idle) { return idle.Get() == copy; })) return;
  copy->gameObject()->SetActive(false);
  queue.emplace_back(copy);
  copy->transform()->SetParent(poolParent.Get(), true);
}
