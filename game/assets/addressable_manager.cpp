/*
 * Answers load, instantiate, download and cache requests by looking up the engine's asset system
 * at the moment of the call and handing the work on; without one, requests that return a handle
 * return a failed operation, so callers keep a single path. Work that takes several frames runs as
 * routines that wait on a handle and then call back. Beside this it keeps two states: sprite loads
 * shared by key, and a list of key usage times held as a JSON file. That list is read in Awake or
 * Start, stamped as keys are requested, and written back on pause, quit and destruction, but only
 * after a read has settled what is on disk.
 */
#include "game/assets/addressable_manager.hpp"

#include <algorithm>
#include <ctime>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/singleton.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/storage/data_folder.hpp"
#include "engine/storage/file_io.hpp"
#include "game/frame/game_manager.hpp"

TL_REGISTER_COMPONENT(AddressableManager);

namespace {

// The service is looked up on each call and no pointer is kept, so a missing engine or service
// shows up as null here. It is a free function so that completion callbacks can use it without a
// manager.
tl::AssetSystem* CurrentAssets() {
  tl::Engine* engine = tl::Engine::TryCurrent();
  return engine ? engine->Service<tl::AssetSystem>() : nullptr;
}

}  // namespace

tl::AssetSystem* AddressableManager::Assets() const { return CurrentAssets(); }

// Returns an empty string when there is no engine or data folder, which both the load and the save
// take as a reason to do nothing. fileName begins with its own slash, so it is appended directly.
std::string AddressableManager::ListPath() const {
  tl::Engine* engine = tl::Engine::TryCurrent();
  const tl::DataFolder* folder = engine ? engine->Service<tl::DataFolder>() : nullptr;
  return folder ? folder->persistentDataPath() + fileName : std::string();
}

// ---------------------------------------------------------------------------------------------------
// Lifecycle

void AddressableManager::Awake() {
  if (!tl::ClaimPersistentSingleton(instance, this)) return;
  gameObject()->SetName("AddressableManager");
  // The list starts empty before any load, because a failed read leaves CachedAddressables as it
  // stands.
  CachedAddressables.clear();
  // The hub supplies the expiry limit in days, so loading waits for Start when the hub is not
  // there yet.
  if (GameManager::instance) LoadCustomCacheList();
}

// This is also a second try when the read in Awake failed, since listLoaded_ is then still false.
// If the hub is missing even now, the load falls back to its own limit of 25 days.
void AddressableManager::Start() {
  // The hub may wake after this manager; by now every object of the scene has.
  if (instance == this && !listLoaded_) LoadCustomCacheList();
}

// A mobile system may end a paused app without a quit call, so the pause is saved as if it were
// the last chance.
void AddressableManager::OnApplicationPause(bool paused) {
  if (paused && instance == this) SaveCustomCacheList();
}

void AddressableManager::OnApplicationQuit() {
  if (instance == this) SaveCustomCacheList();
}

void AddressableManager::OnDestroy() {
  // A copy that lost the claim in Awake must not release the registration of the manager in
  // charge.
  if (instance != this) return;
  SaveCustomCacheList();
  tl::ReleaseSingleton(instance, this);
}

// ---------------------------------------------------------------------------------------------------
// The sprite cache

AddressableManager::SpriteCallbackId AddressableManager::GetSpriteActionForKey(const std::string& key,
                                                                                SpriteCallback callback) {
  // One entry per key means that later requests join the first load instead of starting their own.
  // Only the first request goes through LoadAssetHandler, so a hit here does not stamp the key
  // again.
  if (auto it = anySpriteHandlerDic.find(key); it != anySpriteHandlerDic.end()) {
    if (it->second.handle.IsDone()) {
      if (callback) callback(it->second.handle);
      // The callback has already run, so there is nothing to unsubscribe and the id is 0.
      return 0;
    }
    if (!callback) return 0;
    const SpriteCallbackId id = nextSpriteCallbackId_++;
    it->second.waiting.emplace_back(id, std::move(callback));
    return id;
  }
  SpriteRequest request;
  request.handle = LoadAssetHandler<tl::Sprite>(key);
  SpriteCallbackId id = 0;
  if (callback) {
    id = nextSpriteCallbackId_++;
    request.waiting.emplace_back(id, std::move(callback));
  }
  // Copied before the request is moved into the map, because the completion is attached to it
  // afterwards.
  SpriteHandle handle = request.handle;
  // The entry must be in the map before AddCompleted: OnSpriteLoaded looks the key up and ignores
  // a completion that finds no entry, which would leave the callbacks waiting.
  anySpriteHandlerDic.emplace(key, std::move(request));
  // The completion may come after the manager is gone; the reference then tests false and nothing
  // is called.
  tl::Ref<AddressableManager> self(this);
  handle.AddCompleted([self, key](const SpriteHandle& done) {
    if (self) self->OnSpriteLoaded(key, done);
  });
  return id;
}

void AddressableManager::OnSpriteLoaded(const std::string& key, const SpriteHandle& handle) {
  auto it = anySpriteHandlerDic.find(key);
  // A key released (or released and asked again) meanwhile is no longer this load's.
  if (it == anySpriteHandlerDic.end() || !(it->second.handle == handle)) return;
  // The callbacks are moved out first because they may call back into the cache, adding or erasing
  // entries, and would otherwise change the vector being walked. It also means that
  // RemoveSpriteActionForKey, called from one of them, no longer stops the others of this round.
  auto waiting = std::move(it->second.waiting);
  it->second.waiting.clear();
  const bool failed = handle.Status() != tl::AsyncOperationStatus::Succeeded;
  // This copy outlives the map entry, so a failed load can be released after the callbacks have
  // looked at its status and error.
  SpriteHandle held = it->second.handle;
  // A failure is not kept: the next request for the key loads it again.
  if (failed) anySpriteHandlerDic.erase(it);
  for (auto& [id, callback] : waiting) callback(handle);
  if (failed) Release(held);
}

void AddressableManager::RemoveSpriteActionForKey(const std::string& key, SpriteCallbackId id) {
  auto it = anySpriteHandlerDic.find(key);
  if (it == anySpriteHandlerDic.end() || id == 0) return;
  std::erase_if(it->second.waiting, [id](const auto& entry) { return entry.first == id; });
}

void AddressableManager::ReleaseKey(const std::string& key) {
  auto it = anySpriteHandlerDic.find(key);
  if (it == anySpriteHandlerDic.end()) return;
  SpriteHandle handle = it->second.handle;
  // The entry goes before the release, so a completion arriving from here on finds no entry for
  // this handle and is ignored.
  anySpriteHandlerDic.erase(it);  // with the callbacks still waiting for it
  Release(handle);
}

// ---------------------------------------------------------------------------------------------------
// Instances and releases

AddressableManager::InstanceHandle AddressableManager::InstantiateAsyncHandler(const std::string& key,
                                                                               tl::Transform* parent,
                                                                               bool inWorldSpace, bool trackHandle) {
  // The stamp records the request rather than its outcome: it is set before the asset system is
  // even looked up.
  UpdateCachedAddressables(key);
  tl::AssetSystem* assets = Assets();
  if (!assets) return tl::MakeFailedOperation<tl::Ref<tl::GameObject>>(kNoAssetSystem, key);
  return assets->InstantiateAsync(key, parent, inWorldSpace, trackHandle);
}

AddressableManager::InstanceHandle AddressableManager::InstantiateAsyncHandler(const std::string& key,
                                                                               const glm::vec3& position,
                                                                               const glm::quat& rotation,
                                                                               tl::Transform* parent, bool trackHandle) {
  UpdateCachedAddressables(key);
  tl::AssetSystem* assets = Assets();
  if (!assets) return tl::MakeFailedOperation<tl::Ref<tl::GameObject>>(kNoAssetSystem, key);
  return assets->InstantiateAsync(key, position, rotation, parent, trackHandle);
}

tl::Routine AddressableManager::InstantiateAsyncGO(std::string key, tl::Transform* parent, bool inWorldSpace,
                                                   bool trackHandle, std::function<void(bool, tl::GameObject*)> callback) {
  // This method is not a coroutine itself, so the instantiation starts at the call and the
  // returned routine only waits for it. The same holds for the overload with a pose.
  return AwaitInstance(InstantiateAsyncHandler(key, parent, inWorldSpace, trackHandle), std::move(callback));
}

tl::Routine AddressableManager::InstantiateAsyncGO(std::string key, glm::vec3 position, glm::quat rotation,
                                                   tl::Transform* parent, bool trackHandle,
                                                   std::function<void(bool, tl::GameObject*)> callback) {
  return AwaitInstance(InstantiateAsyncHandler(key, position, rotation, parent, trackHandle), std::move(callback));
}

tl::Routine AddressableManager::AwaitInstance(InstanceHandle handle, std::function<void(bool, tl::GameObject*)> callback) {
  tl::WaitUntil handleSettled = UntilSettled(handle);
  co_await handleSettled;
  // Success needs both a succeeded operation and an object still behind its reference; otherwise
  // the callback gets false and null.
  tl::GameObject* made = handle.Status() == tl::AsyncOperationStatus::Succeeded ? handle.Result().Get() : nullptr;
  if (callback) callback(made != nullptr, made);
}

void AddressableManager::ReleaseInstance(tl::GameObject* instance) {
  if (tl::AssetSystem* assets = Assets()) assets->ReleaseInstance(instance);
}

// Overload resolution picks this one for untyped handles such as the bundle download, while typed
// handles go to the silent template in the header.
void AddressableManager::Release(const tl::AsyncOperationHandle<>& handle) {
  tl::AssetSystem* assets = Assets();
  if (!assets) {
    tl::Log::Warn(kNoAssetSystem);
  } else if (!assets->Release(handle)) {
    tl::Log::Warn("Release of ", handle.DebugName().empty() ? "an operation" : handle.DebugName(),
                  " failed: the operation is not valid");
  }
}

tl::AsyncOperationHandle<std::vector<tl::ResourceLocation>> AddressableManager::LoadMultipleAssetHandler(
    tl::AssetType type, const std::vector<std::string>& keys) {
  tl::AssetSystem* assets = Assets();
  if (!assets) return tl::MakeFailedOperation<std::vector<tl::ResourceLocation>>(kNoAssetSystem);
  return assets->LoadResourceLocationsAsync(keys, type);
}

tl::AsyncOperationHandle<> AddressableManager::GetGroupResourceList(
    const std::vector<tl::AsyncOperationHandle<>>& operations) {
  tl::AssetSystem* assets = Assets();
  if (!assets) return tl::MakeFailedOperation<bool>(kNoAssetSystem);
  return assets->CreateGroupOperation(operations);
}

// ---------------------------------------------------------------------------------------------------
// Downloads and the cache

void AddressableManager::DownloadDependencies(std::vector<std::string> keys, std::function<void()> onSuccess,
                                              ProgressCallback onChangeProgress,
                                              std::function<void(const std::string&)> onFail) {
  StartRoutine(FetchDependencies(std::move(keys), std::move(onSuccess), std::move(onChangeProgress), std::move(onFail)));
}

tl::AsyncOperationHandle<> AddressableManager::DownloadDependenciesHandler(const std::vector<std::string>& keys) {
  tl::AssetSystem* assets = Assets();
  if (!assets) return tl::MakeFailedOperation<bool>(kNoAssetSystem);
  return assets->DownloadDependenciesAsync(keys);
}

// Keys and callbacks are taken by value because the routine outlives the call that started it;
// references would dangle after the first wait. Each path through to the end calls at most one of
// onSuccess and onFail.
tl::Routine AddressableManager::FetchDependencies(std::vector<std::string> keys, std::function<void()> onSuccess,
                                                  ProgressCallback onChangeProgress,
                                                  std::function<void(const std::string&)> onFail) {
  double reportedPercent = 0;
  // The keys are copied here, not moved, since the download below needs them again.
  auto sizing = DownloadSize(keys);
  tl::WaitUntil sizingSettled = UntilSettled(sizing);
  co_await sizingSettled;
  if (sizing.Status() != tl::AsyncOperationStatus::Succeeded) {
    // The caller waits for one of its callbacks, so a size that cannot be read is a failure.
    const std::string why = sizing.OperationException();
    Release(sizing);
    if (onFail) onFail(why);
    co_return;
  }
  const std::int64_t size = sizing.Result();
  Release(sizing);
  // Nothing is left to fetch, so success is reported without starting a download or sending
  // progress.
  if (size <= 0) {
    if (onSuccess) onSuccess();
    co_return;
  }

  tl::AsyncOperationHandle<> download = DownloadDependenciesHandler(keys);
  while (download.IsValid() && !download.IsDone()) {
    // An error can be visible before the operation counts as done; it ends the wait at once and
    // passes on the actual message, unlike the general text used after the loop.
    if (!download.OperationException().empty()) {
      const std::string why = download.OperationException();
      tl::Log::Error(why);
      Release(download);
      if (onFail) onFail(why);
      co_return;
    }
    const tl::DownloadStatus status = download.GetDownloadStatus();
    const double percent = status.Percent();
    // Starting from 0, the first percent above 0 is reported. After a report at 0.5 the next one
    // needs more than 0.55, so the steps widen as the download proceeds. Completion is told by
    // onSuccess, not by a last report.
    if (reportedPercent * kProgressReportFactor < percent) {
      reportedPercent = percent;
      if (onChangeProgress) onChangeProgress(size, static_cast<std::int64_t>(status.DownloadedBytes), status.Percent());
    }
    co_await tl::NextFrame();
  }
  // The status is read before the release gives the handle up.
  const bool succeeded = download.Status() == tl::AsyncOperationStatus::Succeeded;
  Release(download);
  if (succeeded) {
    if (onSuccess) onSuccess();
  } else if (onFail) {
    onFail("Operation failed, Please retry again!");
  }
}

tl::AsyncOperationHandle<std::int64_t> AddressableManager::DownloadSize(std::vector<std::string> keys) {
  tl::AssetSystem* assets = Assets();
  if (!assets) return tl::MakeFailedOperation<std::int64_t>(kNoAssetSystem);
  return assets->GetDownloadSizeAsync(std::move(keys));
}

void AddressableManager::GetFileSize(std::vector<std::string> keys, std::function<void(std::int64_t)> onSuccess) {
  StartRoutine(FetchFileSize(std::move(keys), std::move(onSuccess)));
}

tl::Routine AddressableManager::FetchFileSize(std::vector<std::string> keys, std::function<void(std::int64_t)> onSuccess) {
  auto sizing = DownloadSize(std::move(keys));
  tl::WaitUntil sizingSettled = UntilSettled(sizing);
  co_await sizingSettled;
  // The wait also ends when the handle is released elsewhere, so validity is checked first. A
  // result of -1 keeps "not read" apart from 0, which is a size that was read.
  const bool read = sizing.IsValid() && sizing.Status() == tl::AsyncOperationStatus::Succeeded;
  const std::int64_t size = read ? sizing.Result() : -1;
  Release(sizing);
  if (onSuccess) onSuccess(size);
}

void AddressableManager::OnCacheDeleteRequest(const std::string& key) {
  auto it = std::find_if(CachedAddressables.begin(), CachedAddressables.end(),
                         [&key](const CachedAddressableAssets& r) { return r.cacheKey == key; });
  if (it != CachedAddressables.end()) {
    CachedAddressables.erase(it);
  } else {
    tl::Log::Info("OnCacheDeleteRequest: ", key, " is not in the cached asset list");
  }
  tl::AssetSystem* assets = Assets();
  // The bundles are cleared even when the key had no record, so a key can be dropped from the
  // cache without ever having been stamped.
  auto clear = assets ? assets->ClearDependencyCacheAsync(key) : tl::MakeFailedOperation<bool>(kNoAssetSystem);
  // The lambda copies the key and uses the free CurrentAssets instead of the member, so it does
  // not depend on the manager still existing when the clearing ends.
  clear.AddCompleted([key](const tl::AsyncOperationHandle<bool>& done) {
    if (!done.Result()) tl::Log::Warn("The cache of ", key, " was not removed");
    if (tl::AssetSystem* system = CurrentAssets()) system->Release(done);
  });
}

// Whole units only: 1536 gives "1 KB" and -2048 gives "-2 KB". The most negative value has
// magnitude 2^63, which six divisions bring down to 8, giving "-8 EB".
std::string AddressableManager::SizeToString(std::int64_t size) {
  static constexpr const char* kSuffixes[] = {" B", " KB", " MB", " GB", " TB", " PB", " EB"};
  if (size == 0) return "0 B";
  // |size| as unsigned, so the most negative size does not overflow.
  std::uint64_t magnitude = size < 0 ? ~static_cast<std::uint64_t>(size) + 1 : static_cast<std::uint64_t>(size);
  std::size_t unit = 0;
  while (magnitude >= 1024 && unit + 1 < std::size(kSuffixes)) {
    magnitude /= 1024;  // floor(floor(x / a) / b) == floor(x / (a b)), so each step stays exact
    ++unit;
  }
  return (size < 0 ? "-" : "") + std::to_string(magnitude) + kSuffixes[unit];
}

// ---------------------------------------------------------------------------------------------------
// The last-use list

std::int64_t AddressableManager::ToTimeStamp(std::chrono::system_clock::time_point time) {
  // Each step shifts the number two decimal digits and adds the next part, so 5 March 2024
  // 07:08:09 UTC becomes 20240305070809. UTC keeps the order free of time zone and daylight saving
  // jumps. Stamps can be compared, but their difference is not a duration.
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  return (((((static_cast<std::int64_t>(utc.tm_year) + 1900) * 100 + utc.tm_mon + 1) * 100 + utc.tm_mday) * 100 +
           utc.tm_hour) * 100 + utc.tm_min) * 100 + utc.tm_sec;
}

void AddressableManager::UpdateCachedAddressables(const std::string& key) {
  const std::int64_t now = ToTimeStamp(Now());
  auto it = std::find_if(CachedAddressables.begin(), CachedAddressables.end(),
                         [&key](const CachedAddressableAssets& r) { return r.cacheKey == key; });
  if (it != CachedAddressables.end()) {
    // Only the last use moves; cachedDateTime keeps the time the key was first recorded.
    it->lastUsedDateTime = now;
  } else {
    CachedAddressables.emplace_back(key, now, now);
  }
}

void AddressableManager::LoadCustomCacheList() {
  const std::string path = ListPath();
  if (path.empty()) return;
  tl::FileReadResult file = tl::ReadFile(path);
  if (file.status.error == tl::FileError::NotFound) {
    // A missing file means there is no history to protect, so saving is allowed from now on.
    listLoaded_ = true;
    return;
  }
  if (!file.ok()) {
    // Unread, the history on disk must not be replaced by this session's keys alone.
    tl::Log::Warn(file.status.message, "; the cached asset list is kept as it is");
    return;
  }
  // From here on the file was read: a list that cannot be used is replaced at the next save.
  listLoaded_ = true;
  // With exceptions turned off, a parse error yields a discarded value, which the next check
  // catches.
  const nlohmann::json doc = nlohmann::json::parse(file.bytes, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("data") || !doc["data"].is_array()) {
    tl::Log::Warn(path, " is not a cached asset list");
    return;
  }
  // Records are collected in a local list, so one malformed record rejects the whole file and
  // leaves CachedAddressables untouched.
  std::vector<CachedAddressableAssets> list;
  for (const auto& record : doc["data"]) {
    if (!record.is_object() || !record.contains("cacheKey") || !record["cacheKey"].is_string() ||
        !record.contains("cachedDateTime") || !record["cachedDateTime"].is_number_integer() ||
        !record.contains("lastUsedDateTime") || !record["lastUsedDateTime"].is_number_integer()) {
      tl::Log::Warn(path, " holds a malformed record");
      return;
    }
    list.emplace_back(record["cacheKey"].get<std::string>(), record["cachedDateTime"].get<std::int64_t>(),
                      record["lastUsedDateTime"].get<std::int64_t>());
  }
  CachedAddressables = std::move(list);

  const int days = GameManager::instance ? GameManager::instance->AddressableCustomCacheDaysLimit : 25;
  // The days are subtracted from the time point and only then turned into a stamp, because
  // calendar digits do not subtract: 25 days before 10 March 2024 is 14 February, stamp 20240214
  // plus the time. A record exactly at the threshold is kept.
  const std::int64_t threshold = ToTimeStamp(Now() - std::chrono::hours(24) * days);
  std::vector<CachedAddressableAssets> expired;
  std::vector<CachedAddressableAssets> kept;
  for (auto& record : CachedAddressables) {
    (record.lastUsedDateTime < threshold ? expired : kept).push_back(std::move(record));
  }
  // Expired records leave the list before the loop below, since OnCacheDeleteRequest erases from
  // CachedAddressables and would invalidate an iteration over it.
  CachedAddressables = std::move(kept);
  for (const auto& record : expired) {
    tl::Log::Info(record.cacheKey, " was expired!!");
    OnCacheDeleteRequest(record.cacheKey);
  }
}

void AddressableManager::SaveCustomCacheList() {
  const std::string path = ListPath();
  // listLoaded_ stays false after a failed read, and writing then would overwrite a history that
  // was never seen.
  if (path.empty() || !listLoaded_) return;
  nlohmann::json data = nlohmann::json::array();
  for (const auto& record : CachedAddressables) {
    data.push_back({{"cacheKey", record.cacheKey},
                    {"cachedDateTime", record.cachedDateTime},
                    {"lastUsedDateTime", record.lastUsedDateTime}});
  }
  const nlohmann::json doc = {{"data", std::move(data)}};
  // The text is written compactly, and invalid UTF-8 in a key is replaced, where the default
  // handler would throw in the middle of a pause or quit.
  tl::WriteFileAtomic(path, doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}
