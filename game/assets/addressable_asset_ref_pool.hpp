#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_system.hpp"
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// A pool filled with a fixed number of instances of one downloadable prefab, lent out and taken
/// back. Enabling registers the pool under its reference's runtime key and fills it from scratch
/// (instances are made one after another under `parentGO` and wait there inactive); disabling
/// unregisters it and releases every idle instance through the asset system. Instances lent out and
/// not returned stay the borrower's. Main thread only.
class AddressableAssetRefPool : public tl::Component {
 public:
  /// Instances made by each fill.
  int elementCount = 8;
  /// The prefab the instances are made from.
  tl::AssetReference assetReferenceToInstantiate;
  /// Idle instances wait under this transform (a root of the scene when unset).
  tl::Ref<tl::Transform> parentGO;
  /// Idle instances, the last returned on top; absent while the pool is disabled.
  std::optional<std::vector<tl::Ref<tl::GameObject>>> pool;
  /// The running fill; empty once the pool is ready.
  tl::RoutineHandle loadingCoroutine;

  /// The enabled pool of each runtime key (the last enabled one of a key).
  static inline std::map<std::string, tl::Ref<AddressableAssetRefPool>> allAvailablePools;

  static void Describe(tl::FieldSet<AddressableAssetRefPool>& f);

  /// The enabled pool registered for the reference's runtime key, or null.
  static AddressableAssetRefPool* GetPool(const tl::AssetReference& assetReference);

  /// True when no fill is running.
  bool IsReady() const { return !loadingCoroutine; }
  /// An idle instance moved under `parent` keeping its local placement and activated; null while the
  /// pool fills, is disabled or has no idle instance.
  tl::GameObject* Take(tl::Transform* parent);
  /// Deactivates `instance`, moves it under `parentGO` keeping its world placement and makes it idle.
  /// An instance handed to a disabled pool is released at once, as the pool's idle ones were.
  void Return(tl::GameObject* instance);

  void OnEnable() override;
  void OnDisable() override;

 private:
  tl::Routine FillPool();
  tl::AsyncOperationHandle<tl::Ref<tl::GameObject>> InstantiateOne();
  static void ReleaseInstance(tl::GameObject* instance);

  /// The key this pool is registered under, so a changed reference still unregisters the right one.
  std::string registeredKey_;
  /// The instantiation the fill waits for; released when the pool is disabled meanwhile.
  tl::AsyncOperationHandle<tl::Ref<tl::GameObject>> pending_;
  bool filling_ = false;
};
