#include "game/assets/addressable_asset_ref_pool.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/engine.hpp"
#include "engine/core/transform.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/assets/addressable_manager.hpp"

TL_REGISTER_COMPONENT(AddressableAssetRefPool);

namespace {

tl::AssetSystem* CurrentAssets() {
  tl::Engine* engine = tl::Engine::TryCurrent();
  return engine ? engine->Service<tl::AssetSystem>() : nullptr;
}

}  // namespace

void AddressableAssetRefPool::Describe(tl::FieldSet<AddressableAssetRefPool>& f) {
  f.Field("elementCount", &AddressableAssetRefPool::elementCount)
      .Custom(
          "assetReferenceToInstantiate",
          [](AddressableAssetRefPool& p, const tl::json& j, std::string&) {
            p.assetReferenceToInstantiate.runtimeKey = j.get<std::string>();
            return true;
          },
          [](const AddressableAssetRefPool& p) { return tl::json(p.assetReferenceToInstantiate.runtimeKey); })
      .Ref("parentGO", &AddressableAssetRefPool::parentGO);
}

AddressableAssetRefPool* AddressableAssetRefPool::GetPool(const tl::AssetReference& assetReference) {
  auto it = allAvailablePools.find(assetReference.runtimeKey);
  return it == allAvailablePools.end() ? nullptr : it->second.Get();
}

void AddressableAssetRefPool::OnEnable() {
  registeredKey_ = assetReferenceToInstantiate.runtimeKey;
  allAvailablePools[registeredKey_] = this;
  pool.emplace();
  filling_ = true;
  const tl::RoutineHandle started = StartRoutine(FillPool());
  // A fill with nothing to make ends before StartRoutine returns.
  loadingCoroutine = filling_ ? started : tl::RoutineHandle{};
}

void AddressableAssetRefPool::OnDisable() {
  // Only this pool's own registration goes: a later pool of the same key stays findable.
  if (auto it = allAvailablePools.find(registeredKey_); it != allAvailablePools.end() && it->second.Get() == this) {
    allAvailablePools.erase(it);
  }
  StopRoutine(loadingCoroutine);
  loadingCoroutine = {};
  filling_ = false;
  // Releasing an instantiation that has not ended cancels it; one that ended takes its instance along.
  if (pending_.IsValid()) {
    if (tl::AssetSystem* assets = CurrentAssets()) assets->Release(pending_);
  }
  pending_ = {};
  if (pool) {
    for (const tl::Ref<tl::GameObject>& idle : *pool) ReleaseInstance(idle.Get());
  }
  pool.reset();
}

tl::Routine AddressableAssetRefPool::FillPool() {
  for (int i = 0; i < elementCount; ++i) {
    pending_ = InstantiateOne();
    const tl::AsyncOperationHandle<> waited = pending_;
    auto settled = [waited] { return waited.IsDone() || !waited.IsValid(); };
    tl::WaitUntil instantiated(settled);
    co_await instantiated;
    const auto made = std::exchange(pending_, {});
    tl::GameObject* instance =
        made.Status() == tl::AsyncOperationStatus::Succeeded ? made.Result().Get() : nullptr;
    if (!instance) {
      // The pool ends up smaller rather than holding a hole; the failed operation frees its prefab.
      tl::Log::Warn("AddressableAssetRefPool: ", assetReferenceToInstantiate.runtimeKey,
                    " could not be instantiated: ", made.OperationException());
      if (tl::AssetSystem* assets = CurrentAssets(); assets && made.IsValid()) assets->Release(made);
      continue;
    }
    pool->emplace_back(instance);
    instance->SetActive(false);
  }
  filling_ = false;
  loadingCoroutine = {};
}

tl::AsyncOperationHandle<tl::Ref<tl::GameObject>> AddressableAssetRefPool::InstantiateOne() {
  const std::string& key = assetReferenceToInstantiate.runtimeKey;
  // Through the gateway when there is one, so the key's last use is recorded and its bundle kept.
  if (AddressableManager* gateway = AddressableManager::Instance()) {
    return gateway->InstantiateAsyncHandler(key, parentGO.Get(), false, true);
  }
  if (tl::AssetSystem* assets = CurrentAssets()) return assets->InstantiateAsync(key, parentGO.Get(), false, true);
  return tl::MakeFailedOperation<tl::Ref<tl::GameObject>>("The engine has no asset system", key);
}

void AddressableAssetRefPool::ReleaseInstance(tl::GameObject* instance) {
  if (!instance) return;
  if (tl::AssetSystem* assets = CurrentAssets()) assets->ReleaseInstance(instance);
}

tl::GameObject* AddressableAssetRefPool::Take(tl::Transform* parent) {
  if (!IsReady() || !pool) return nullptr;
  while (!pool->empty()) {
    tl::GameObject* instance = pool->back().Get();  // one destroyed while idle is skipped
    pool->pop_back();
    if (!instance) continue;
    instance->transform()->SetParent(parent, false);
    instance->SetActive(true);
    return instance;
  }
  return nullptr;
}

void AddressableAssetRefPool::Return(tl::GameObject* instance) {
  if (!instance) return;
  if (!pool) {
    ReleaseInstance(instance);
    return;
  }
  // An instance returned twice is idle once; otherwise two callers would be lent the same object.
  if (std::any_of(pool->begin(), pool->end(), [instance](const auto& idle) { return idle.Get() == instance; })) return;
  instance->SetActive(false);
  instance->transform()->SetParent(parentGO.Get(), true);
  pool->emplace_back(instance);
}
