#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/assets/async_operation_handle.hpp"
#include "engine/assets/bundle.hpp"
#include "engine/assets/catalog.hpp"
#include "engine/assets/loaded_asset.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/ref.hpp"
#include "engine/net/http_client.hpp"

namespace tl {

class GameObject;
class Transform;

/// Where the asset system finds its catalogue and bundles.
struct AssetSystemConfig {
  /// http(s) address of the server's catalogue ("http://host:port/content/catalog.json"); bundles are
  /// fetched from the same folder as "<bundle>.tlbundle". Empty: no server, the built-in copy only.
  std::string catalogUrl;
  /// The catalogue baked into the build, used when the server's cannot be fetched or read.
  std::string builtinCatalogPath;
  /// When set, bundles are read from this folder (a baked content folder) instead of downloaded, and
  /// every download size is 0.
  std::string localContentFolder;
  /// Where downloaded bundles are kept between runs. Empty: "<data folder>/bundles" when the engine
  /// has a DataFolder service, else downloads are kept in memory only.
  std::string cacheFolder;
  long catalogTimeoutMs = 10000;   // ms
  long bundleTimeoutMs = 120000;   // ms, one bundle download
};

enum class CatalogSource { None, Remote, Builtin };

/// The downloadable-asset system: a catalogue of keys, bundles fetched over HTTP (verified by their
/// SHA-256 and cached in the data folder) or read from a local content folder, and asynchronous,
/// reference-counted loads and instantiations by key. Created as an engine module
/// (`engine.EnsureModule<AssetSystem>(engine)`), then started with InitializeAsync.
///
/// Every request returns an operation handle at once and completes in a later frame: requests made
/// before the catalogue is in place wait for it. The system holds each operation until it is
/// released, so a caller may drop its handle and release the operation from its completion event. Loads of the same key and type share one operation
/// and one asset; each load is one reference, given back with Release. Bundles stay in memory while
/// any operation holds them. Keys are checked with IsValidAssetKey before anything else, and only
/// bundle names from the catalogue (checked when it is read) ever become file paths.
///
/// Main thread only: the work runs in BeginFrame and in the HTTP client's callbacks.
class AssetSystem final : public System {
 public:
  static constexpr std::uint64_t kMaxCatalogBytes = 16ull << 20;

  explicit AssetSystem(Engine& engine);
  ~AssetSystem() override;
  AssetSystem(const AssetSystem&) = delete;
  AssetSystem& operator=(const AssetSystem&) = delete;

  /// After the HTTP client's polling, which the default order 0 of HttpSystem puts first.
  int order() const override { return 10; }
  void BeginFrame() override;

  /// Fetches the server's catalogue, falling back to the built-in copy. Succeeds when either is in
  /// place; fails (and so does every request) when neither could be read. Once per system.
  AsyncOperationHandle<> InitializeAsync(AssetSystemConfig config);
  /// The catalogue in use, or null before InitializeAsync has succeeded.
  const Catalog* catalog() const { return catalog_ ? &*catalog_ : nullptr; }
  CatalogSource catalogSource() const { return catalogSource_; }
  const AssetSystemConfig& config() const { return config_; }

  /// Loads the asset of `key` as a T (Sprite, TextureAsset, MaterialInfo, AudioClip, TextAsset,
  /// JsonAsset, PrefabAsset or GltfAsset): its bundle and the bundles it depends on, then the asset.
  template <class T>
  AsyncOperationHandle<AssetPtr<T>> LoadAssetAsync(std::string_view key);
  template <class T>
  AsyncOperationHandle<AssetPtr<T>> LoadAssetAsync(const AssetReference& reference) {
    return LoadAssetAsync<T>(reference.runtimeKey);
  }
  template <class T>
  AsyncOperationHandle<AssetPtr<T>> LoadAssetAsync(const ResourceLocation& location) {
    return LoadAssetAsync<T>(location.PrimaryKey);
  }

  /// Loads the prefab of `key` and builds it under `parent` (a root of the active scene when null).
  /// In the parent's space the prefab's own placement is local; `instantiateInWorldSpace` makes it
  /// the world placement instead. A tracked instance is released by ReleaseInstance; releasing the
  /// operation destroys the instance either way. Fails when a given parent is destroyed meanwhile.
  AsyncOperationHandle<Ref<GameObject>> InstantiateAsync(std::string_view key, Transform* parent = nullptr,
                                                         bool instantiateInWorldSpace = false, bool trackHandle = true);
  /// As above, placed at the world `position` and `rotation`.
  AsyncOperationHandle<Ref<GameObject>> InstantiateAsync(std::string_view key, const glm::vec3& position,
                                                         const glm::quat& rotation, Transform* parent = nullptr,
                                                         bool trackHandle = true);
  /// Destroys an instance made by a tracked InstantiateAsync and releases its prefab. False for an
  /// object the system did not make (or already released).
  bool ReleaseInstance(GameObject* instance);

  /// Gives back one reference of the operation. False when the handle is empty or already released.
  bool Release(const AsyncOperationHandle<>& handle);
  /// Gives back one reference of the load that produced `asset`. False when no live load did.
  template <class T>
  bool Release(const AssetPtr<T>& asset) {
    return ReleaseAsset(asset.get());
  }

  /// Bytes still to download for the bundles of `keys` (0 for those cached, loaded or local).
  AsyncOperationHandle<std::int64_t> GetDownloadSizeAsync(std::vector<std::string> keys);
  /// Fetches (and holds in memory) the bundles of `keys` until the operation is released. Its download
  /// status counts the bytes fetched from the server; the first bundle that fails sets the error at
  /// once, and the operation completes when every bundle has ended.
  AsyncOperationHandle<> DownloadDependenciesAsync(std::vector<std::string> keys);
  /// Deletes the cached files of the bundles of `key`. The result is true when none is left on disk.
  AsyncOperationHandle<bool> ClearDependencyCacheAsync(std::string_view key);
  /// The locations of the assets of `type` among `keys` (keys of other types or unknown are skipped).
  AsyncOperationHandle<std::vector<ResourceLocation>> LoadResourceLocationsAsync(std::vector<std::string> keys,
                                                                                 AssetType type);
  /// One operation that completes when all of `operations` have; it succeeds when they all did. It
  /// holds no reference of them.
  AsyncOperationHandle<> CreateGroupOperation(std::vector<AsyncOperationHandle<>> operations);

  /// The cache file of `bundle` (a catalogue bundle name), or empty when there is no cache folder.
  std::string CachedBundlePath(std::string_view bundle) const;

  /// Bundles fetched from the server since the start, and their bytes (for diagnostics and tests).
  int bundleDownloads() const { return bundleDownloads_; }
  std::uint64_t downloadedBytes() const { return downloadedBytes_; }
  /// Bundles held in memory now.
  std::size_t loadedBundleCount() const;

 private:
  enum class InitState { NotStarted, Initializing, Ready, Failed };
  enum class BundleState { Idle, Loading, Loaded, Failed };
  struct BundleSlot {
    BundleState state = BundleState::Idle;
    std::optional<Bundle> bundle;
    int refs = 0;
    std::vector<std::function<void(const std::string& error)>> waiters;
    HttpRequestId request = 0;
    std::uint64_t netTotal = 0;       // bytes of the download of the current load, 0 when none
    std::uint64_t netDownloaded = 0;  // bytes of it received
    std::map<std::string, nlohmann::json, std::less<>> prefabDocs;  // parsed for nested prefabs
  };
  struct Decoded {
    std::shared_ptr<const void> asset;
    std::function<void()> cleanup;
    std::string error;
  };
  struct InstanceRecord {
    Ref<GameObject> object;
    std::weak_ptr<detail::OperationState> operation;
  };
  using SetResult = std::function<void(std::shared_ptr<const void>)>;

  /// Runs `work` in BeginFrame once the catalogue is in place; fails `state` when there will be none.
  void RunWhenReady(const std::shared_ptr<detail::OperationState>& state, std::function<void()> work);
  void Defer(std::function<void()> work) { pending_.push_back(std::move(work)); }
  void FinishInitialization(std::optional<Catalog> remote, std::string why);

  std::optional<AsyncOperationHandle<>> FindSharedLoad(std::string_view key, AssetType type);
  void StartAssetLoad(std::string key, AssetType type, std::shared_ptr<detail::OperationState> state,
                      SetResult setResult);
  Decoded Decode(AssetType type, const std::string& key, std::string_view data, std::string_view meta);
  AsyncOperationHandle<Ref<GameObject>> StartInstantiate(std::string key, Transform* parent, bool worldSpace,
                                                         std::optional<std::pair<glm::vec3, glm::quat>> pose,
                                                         bool trackHandle);
  bool ReleaseAsset(const void* asset);

  /// Checks every key and gathers the union of their bundles; the error names the first bad key.
  bool BundlesForKeys(const std::vector<std::string>& keys, std::vector<std::string>& bundles, std::string& error) const;
  /// Takes a reference of each bundle and loads those not in memory. `eachFailed` runs for each bundle
  /// that fails, `done` once all have ended, with the first error (empty when all loaded).
  void AcquireBundles(const std::vector<std::string>& names, std::function<void(const std::string&)> done,
                      std::function<void(const std::string&)> eachFailed = {});
  void ReleaseBundles(const std::vector<std::string>& names);
  void StartBundleLoad(const std::string& name);
  void DownloadBundle(const std::string& name);
  void FinishBundle(const std::string& name, std::string bytes, std::string error);
  bool CachedCopyIsValid(const std::string& name) const;
  bool NeedsDownload(const std::string& name) const;
  DownloadStatus SumDownloads(const std::vector<std::string>& names) const;
  /// Keeps `state` alive until it is released, whether or not the caller keeps a handle.
  void Hold(const std::shared_ptr<detail::OperationState>& state);
  /// Tracks `state` so its live status is cut loose from this system when it ends.
  void TrackLive(const std::shared_ptr<detail::OperationState>& state) { live_.push_back(state); }
  const nlohmann::json* FindLoadedPrefab(std::string_view key);
  HttpClient* Http() const;

  Engine& engine_;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
  AssetSystemConfig config_;
  std::string contentBaseUrl_;
  InitState initState_ = InitState::NotStarted;
  std::string initError_;
  std::optional<Catalog> catalog_;
  CatalogSource catalogSource_ = CatalogSource::None;
  std::shared_ptr<detail::OperationState> initOperation_;
  std::vector<std::function<void()>> pending_;
  std::vector<std::function<void()>> waitingForCatalog_;
  std::map<std::string, BundleSlot, std::less<>> bundles_;
  std::map<std::pair<std::string, AssetType>, std::weak_ptr<detail::OperationState>> sharedLoads_;
  std::unordered_map<const void*, std::weak_ptr<detail::OperationState>> assetOwners_;
  std::vector<InstanceRecord> instances_;
  std::unordered_map<const detail::OperationState*, std::shared_ptr<detail::OperationState>> held_;
  std::vector<std::weak_ptr<detail::OperationState>> live_;
  HttpClient* httpUsed_ = nullptr;
  int bundleDownloads_ = 0;
  std::uint64_t downloadedBytes_ = 0;
};

template <class T>
AsyncOperationHandle<AssetPtr<T>> AssetSystem::LoadAssetAsync(std::string_view key) {
  constexpr AssetType type = AssetTypeOf<T>::value;
  if (auto shared = FindSharedLoad(key, type)) return shared->template Convert<AssetPtr<T>>();
  auto state = std::make_shared<detail::TypedOperationState<AssetPtr<T>>>(std::string(key));
  auto* raw = state.get();
  StartAssetLoad(std::string(key), type, state,
                 [raw](std::shared_ptr<const void> asset) { raw->result = std::static_pointer_cast<const T>(asset); });
  return AsyncOperationHandle<AssetPtr<T>>(std::move(state));
}

}  // namespace tl
