#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/assets/asset_system.hpp"
#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"

/// One record of the last-use list: an asset key and when it was first and last loaded, each as the
/// UTC date and time "yyyyMMddHHmmss" read as a number (so numeric order is time order).
struct CachedAddressableAssets {
  CachedAddressableAssets(std::string key, std::int64_t cached, std::int64_t lastUsed)
      : cacheKey(std::move(key)), cachedDateTime(cached), lastUsedDateTime(lastUsed) {}

  std::string cacheKey;
  std::int64_t cachedDateTime = 0;
  std::int64_t lastUsedDateTime = 0;
};

/// The root of the last-use file: {"data": [{"cacheKey": ..., "cachedDateTime": ..., "lastUsedDateTime": ...}]}.
struct CachedAddressableCollection {
  std::vector<CachedAddressableAssets> data;
};

/// The game's one gateway to downloadable assets. It hands each request to the engine's asset system
/// and adds a shared cache of sprites by key, a last-use list of asset keys stamped by every load and
/// instantiation by key, reference or location, and a pass at creation that clears the cached bundles
/// of keys unused for more than the hub's AddressableCustomCacheDaysLimit days.
///
/// A single persistent instance: the first one created registers itself and survives scene loads; a
/// later copy destroys its own object. The list is saved when the app pauses, quits, and when the
/// manager is destroyed. Main thread only.
class AddressableManager : public tl::Component {
 public:
  using SpriteHandle = tl::AsyncOperationHandle<tl::SpritePtr>;
  using SpriteCallback = std::function<void(const SpriteHandle&)>;
  /// Names one waiting sprite callback, for RemoveSpriteActionForKey; 0 names none.
  using SpriteCallbackId = std::uint64_t;
  using InstanceHandle = tl::AsyncOperationHandle<tl::Ref<tl::GameObject>>;
  /// (size of the download in bytes, bytes downloaded, percent from 0 to 1)
  using ProgressCallback = std::function<void(std::int64_t, std::int64_t, float)>;

  static inline AddressableManager* instance = nullptr;
  static AddressableManager* Instance() { return instance; }

  static constexpr const char* fileName = "/customCacheAdderessable.json";
  static constexpr const char* timeStampFormat = "yyyyMMddHHmmss";
  /// A progress report is due once the percent exceeds the last reported one by this factor.
  static constexpr double kProgressReportFactor = 1.1;

  /// A sprite load of the cache and the callbacks waiting for it.
  struct SpriteRequest {
    SpriteHandle handle;
    std::vector<std::pair<SpriteCallbackId, SpriteCallback>> waiting;
  };

  /// The last-use list, at most one record per key, in the order keys were first seen.
  std::vector<CachedAddressableAssets> CachedAddressables;
  /// The cached sprite loads by key; each holds one load reference until ReleaseKey.
  std::map<std::string, SpriteRequest> anySpriteHandlerDic;
  /// The UTC wall clock the list is stamped with (the system clock unless a test sets another before
  /// the manager wakes).
  std::function<std::chrono::system_clock::time_point()> utcNow;

  void Awake() override;
  void Start() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

  // --- The sprite cache.

  /// Hands the sprite load of `key` to `callback` once loaded: at once when it is, else when it
  /// completes; the first request starts the load (and stamps the key). A load that fails is dropped
  /// from the cache after its callbacks ran, so a later request tries again.
  SpriteCallbackId GetSpriteActionForKey(const std::string& key, SpriteCallback callback);
  /// Unsubscribes a waiting callback of `key`.
  void RemoveSpriteActionForKey(const std::string& key, SpriteCallbackId id);
  /// Releases the cached sprite of `key`; callbacks still waiting for it are dropped.
  void ReleaseKey(const std::string& key);

  // --- Loads and instances.

  /// Loads an asset by key (stamps the key).
  template <class T>
  tl::AsyncOperationHandle<tl::AssetPtr<T>> LoadAssetHandler(const std::string& key) {
    UpdateCachedAddressables(key);
    return Load<T>(key);
  }
  /// Loads an asset by reference (stamps the text of its runtime key).
  template <class T>
  tl::AsyncOperationHandle<tl::AssetPtr<T>> LoadAssetHandler(const tl::AssetReference& reference) {
    UpdateCachedAddressables(reference.runtimeKey);
    return Load<T>(reference.runtimeKey);
  }
  /// Loads an asset by resource location (stamps its primary key).
  template <class T>
  tl::AsyncOperationHandle<tl::AssetPtr<T>> LoadAssetHandler(const tl::ResourceLocation& location) {
    UpdateCachedAddressables(location.PrimaryKey);
    return Load<T>(location.PrimaryKey);
  }
  /// Loads an asset by a bare runtime key; the list is not stamped.
  template <class T>
  tl::AsyncOperationHandle<tl::AssetPtr<T>> LoadAssetHandler(const tl::RuntimeKey& key) {
    return Load<T>(key.value);
  }

  /// Instantiates the prefab of `key` under `parent` (stamps the key).
  InstanceHandle InstantiateAsyncHandler(const std::string& key, tl::Transform* parent, bool inWorldSpace,
                                         bool trackHandle);
  /// Instantiates the prefab of `key` at a world pose (stamps the key).
  InstanceHandle InstantiateAsyncHandler(const std::string& key, const glm::vec3& position, const glm::quat& rotation,
                                         tl::Transform* parent, bool trackHandle);
  /// Awaitable instantiation: calls back (true, object) or (false, null) once it ended.
  tl::Routine InstantiateAsyncGO(std::string key, tl::Transform* parent, bool inWorldSpace, bool trackHandle,
                                 std::function<void(bool, tl::GameObject*)> callback);
  tl::Routine InstantiateAsyncGO(std::string key, glm::vec3 position, glm::quat rotation, tl::Transform* parent,
                                 bool trackHandle, std::function<void(bool, tl::GameObject*)> callback);

  /// Awaitable load: calls back (true, asset), or (false, null) after releasing the failed load.
  template <class T>
  tl::Routine FetchAsset(std::string key, std::function<void(bool, tl::AssetPtr<T>)> callback) {
    return AwaitLoad<T>(LoadAssetHandler<T>(key), std::move(callback));
  }
  template <class T>
  tl::Routine FetchAsset(tl::ResourceLocation location, std::function<void(bool, tl::AssetPtr<T>)> callback) {
    return AwaitLoad<T>(LoadAssetHandler<T>(location), std::move(callback));
  }
  template <class T>
  tl::Routine FetchAsset(tl::AssetReference reference, std::function<void(bool, tl::AssetPtr<T>)> callback) {
    return AwaitLoad<T>(LoadAssetHandler<T>(reference.runtimeKey), std::move(callback));
  }

  /// Destroys an instance made through the gateway and releases its template; failures are silent.
  void ReleaseInstance(tl::GameObject* instance);
  /// Releases a typed operation; failures are silent.
  template <class T>
  void Release(const tl::AsyncOperationHandle<T>& handle) {
    if (tl::AssetSystem* assets = Assets()) assets->Release(handle);
  }
  /// Releases an operation of any type; a failure is logged.
  void Release(const tl::AsyncOperationHandle<>& handle);
  /// Releases the load of a loaded asset; failures are silent.
  template <class T>
  void Release(const tl::AssetPtr<T>& asset) {
    if (tl::AssetSystem* assets = Assets()) assets->Release(asset);
  }

  // --- Several assets at once.

  /// The resource locations of `type` for all `keys` (union); not stamped.
  tl::AsyncOperationHandle<std::vector<tl::ResourceLocation>> LoadMultipleAssetHandler(tl::AssetType type,
                                                                                       const std::vector<std::string>& keys);
  /// One operation over `operations`.
  tl::AsyncOperationHandle<> GetGroupResourceList(const std::vector<tl::AsyncOperationHandle<>>& operations);
  /// Loads every asset of type T among `keys` (stamping each found key) and calls back (true, map from
  /// key to asset, the loads) once all ended, or (false, {}, {}) when the lookup failed. The loads stay
  /// held by the list for the caller to release.
  template <class T>
  void LoadResourceLocations(std::vector<std::string> keys,
                             std::function<void(bool, std::map<std::string, tl::AssetPtr<T>>,
                                                std::vector<tl::AsyncOperationHandle<tl::AssetPtr<T>>>)>
                                 callback) {
    StartRoutine(FetchResourceLocations<T>(std::move(keys), std::move(callback)));
  }

  // --- Downloads and the cache.

  /// Downloads the bundles of `keys` with progress reports; see FetchDependencies.
  void DownloadDependencies(std::vector<std::string> keys, std::function<void()> onSuccess,
                            ProgressCallback onChangeProgress, std::function<void(const std::string&)> onFail);
  /// The download of the bundles of `keys`; the caller releases it.
  tl::AsyncOperationHandle<> DownloadDependenciesHandler(const std::vector<std::string>& keys);
  /// Calls `onSuccess` with the download size of `keys` in bytes, or -1 when no size was read.
  void GetFileSize(std::vector<std::string> keys, std::function<void(std::int64_t)> onSuccess);
  void GetFileSize(const std::string& key, std::function<void(std::int64_t)> onSuccess) {
    GetFileSize(std::vector<std::string>{key}, std::move(onSuccess));
  }
  /// Drops the record of `key` from the list and clears the cached bundles of its dependencies.
  void OnCacheDeleteRequest(const std::string& key);

  /// "0 B", else the size in whole units of 1024 with " B", " KB", " MB", " GB", " TB", " PB" or " EB",
  /// rounded toward zero, with the sign of `size`.
  static std::string SizeToString(std::int64_t size);

  // --- The last-use list.

  /// Records now as the last use of `key` (adding the key when it is new).
  void UpdateCachedAddressables(const std::string& key);
  /// Reads the list from the data folder and clears the bundles of the keys that expired.
  void LoadCustomCacheList();
  /// Writes the list to the data folder; failures are swallowed. Nothing is written until the list
  /// has been loaded, so an unread history is never replaced by this session's keys alone.
  void SaveCustomCacheList();
  /// Whether the list on disk has been read (or found missing) in this session.
  bool IsCustomCacheListLoaded() const { return listLoaded_; }
  /// `time` in UTC as the number yyyyMMddHHmmss.
  static std::int64_t ToTimeStamp(std::chrono::system_clock::time_point time);

 private:
  tl::AssetSystem* Assets() const;
  std::string ListPath() const;
  std::chrono::system_clock::time_point Now() const { return utcNow ? utcNow() : std::chrono::system_clock::now(); }

  template <class T>
  tl::AsyncOperationHandle<tl::AssetPtr<T>> Load(const std::string& key) {
    tl::AssetSystem* assets = Assets();
    if (!assets) return tl::MakeFailedOperation<tl::AssetPtr<T>>(kNoAssetSystem, key);
    return assets->LoadAssetAsync<T>(key);
  }

  /// Waits until `handle` is done or released. Routines await it as a named object: g++ 12 destroys
  /// the captures of a closure temporary in a co_await twice.
  static tl::WaitUntil UntilSettled(tl::AsyncOperationHandle<> handle) {
    return tl::WaitUntil([handle] { return handle.IsDone() || !handle.IsValid(); });
  }

  template <class T>
  static tl::Routine AwaitLoad(tl::AsyncOperationHandle<tl::AssetPtr<T>> load,
                               std::function<void(bool, tl::AssetPtr<T>)> callback) {
    tl::WaitUntil loadSettled = UntilSettled(load);
    co_await loadSettled;
    if (load.Status() == tl::AsyncOperationStatus::Succeeded) {
      if (callback) callback(true, load.Result());
      co_return;
    }
    if (callback) callback(false, nullptr);
    if (AddressableManager* manager = instance) manager->Release(load);
  }

  template <class T>
  tl::Routine FetchResourceLocations(std::vector<std::string> keys,
                                     std::function<void(bool, std::map<std::string, tl::AssetPtr<T>>,
                                                        std::vector<tl::AsyncOperationHandle<tl::AssetPtr<T>>>)>
                                         callback) {
    using LoadHandle = tl::AsyncOperationHandle<tl::AssetPtr<T>>;
    auto map = std::make_shared<std::map<std::string, tl::AssetPtr<T>>>();
    auto lookup = LoadMultipleAssetHandler(tl::AssetTypeOf<T>::value, keys);
    tl::WaitUntil lookupSettled = UntilSettled(lookup);
    co_await lookupSettled;
    if (lookup.Status() != tl::AsyncOperationStatus::Succeeded) {
      if (callback) callback(false, {}, {});
      Release(lookup);
      co_return;
    }
    std::vector<LoadHandle> loads;
    std::vector<tl::AsyncOperationHandle<>> group;
    for (const tl::ResourceLocation& location : lookup.Result()) {
      LoadHandle load = Load<T>(location.PrimaryKey);
      const std::string key = location.PrimaryKey;
      load.AddCompleted([map, key](const LoadHandle& done) { (*map)[key] = done.Result(); });
      loads.push_back(load);
      group.push_back(load);
      UpdateCachedAddressables(key);
    }
    auto all = GetGroupResourceList(group);
    tl::WaitUntil allSettled = UntilSettled(all);
    co_await allSettled;
    Release(all);
    if (callback) callback(true, *map, loads);
    Release(lookup);
  }

  tl::Routine FetchDependencies(std::vector<std::string> keys, std::function<void()> onSuccess,
                                ProgressCallback onChangeProgress, std::function<void(const std::string&)> onFail);
  tl::AsyncOperationHandle<std::int64_t> DownloadSize(std::vector<std::string> keys);
  tl::Routine FetchFileSize(std::vector<std::string> keys, std::function<void(std::int64_t)> onSuccess);
  tl::Routine AwaitInstance(InstanceHandle handle, std::function<void(bool, tl::GameObject*)> callback);
  void OnSpriteLoaded(const std::string& key, const SpriteHandle& handle);

  static constexpr const char* kNoAssetSystem = "The engine has no asset system";
  SpriteCallbackId nextSpriteCallbackId_ = 1;
  bool listLoaded_ = false;
};
