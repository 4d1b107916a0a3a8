/*
 * Turns asset keys into decoded assets, prefab instances and download operations, with a catalogue
 * that maps keys to bundles. Requests that need the catalogue pass through RunWhenReady, which
 * holds them until InitializeAsync has ended and then lets BeginFrame run them. A load takes
 * references on its bundles in AcquireBundles, gets their bytes from the local folder, the disk
 * cache or the server, and decodes its entry when the last bundle has ended. Callers hold
 * reference-counted operations, and releasing one undoes what it reached: bundle references,
 * textures, instances. Callbacks that may outlive the system test a weak copy of alive_ before
 * they touch its members.
 */
#include "engine/assets/asset_system.hpp"

#include <algorithm>
#include <filesystem>
#include <span>

#include "engine/assets/asset_key.hpp"
#include "engine/assets/sha256.hpp"
#include "engine/assets/sprite_info.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/render/render_system.hpp"
#include "engine/storage/data_folder.hpp"
#include "engine/storage/file_io.hpp"

namespace tl {
namespace {

namespace fs = std::filesystem;

std::span<const std::uint8_t> AsBytes(std::string_view data) {
  return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

// The cheap size test comes first, so bytes of the wrong length are refused without hashing them.
bool Matches(const std::string& bytes, const CatalogBundle& expected) {
  return bytes.size() == expected.size && Sha256Hex(bytes) == expected.sha256;
}

std::string Quoted(std::string_view key) { return "'" + std::string(key) + "'"; }

}  // namespace

AssetSystem::AssetSystem(Engine& engine) : engine_(engine) {
  // This lookup answers only from bundles that are already loaded and never starts a load. It
  // captures this, so the destructor has to take it back.
  PrefabLibrary::Instance().fallback = [this](std::string_view key) { return FindLoadedPrefab(key); };
}

AssetSystem::~AssetSystem() {
  // The token goes first: from here on a callback that tries to lock its weak copy gets nothing
  // and returns before it reads members that are being torn down.
  alive_.reset();
  PrefabLibrary::Instance().fallback = nullptr;
  // Request numbers mean something only to the client that issued them, so they are cancelled only
  // if the current HTTP service is still the one used for sending.
  if (HttpClient* http = Http(); http && http == httpUsed_) {
    for (auto& [name, slot] : bundles_) {
      if (slot.request) http->Cancel(slot.request);
    }
  }
  // Handles may outlive the system: their live status must no longer read it.
  for (auto& weak : live_) {
    if (auto state = weak.lock()) state->liveStatus = nullptr;
  }
}

HttpClient* AssetSystem::Http() const { return engine_.Service<HttpClient>(); }

void AssetSystem::BeginFrame() {
  // Drop instances destroyed by other means (a scene unload) so their prefabs are released.
  for (std::size_t i = 0; i < instances_.size();) {
    // The operation is locked and its record erased before Release, so the release code meets a
    // list without it. The index stays put because the next record has moved into this slot.
    if (!instances_[i].object) {
      auto op = instances_[i].operation.lock();
      instances_.erase(instances_.begin() + static_cast<std::ptrdiff_t>(i));
      if (op) op->Release();
    } else {
      ++i;
    }
  }
  // An entry whose operation is gone, or has no liveStatus left, has nothing for the destructor to
  // clear; dropping it keeps the list from growing.
  std::erase_if(live_, [](const auto& weak) {
    auto state = weak.lock();
    return !state || !state->liveStatus;
  });
  // The queue is moved out before it runs, because these functions may queue more work. That work
  // lands in the emptied list and waits for the next frame instead of changing the list being
  // walked.
  auto work = std::move(pending_);
  pending_.clear();
  for (auto& fn : work) fn();
}

// Keeps the state registered in held_ until it is released. It wraps the onRelease already set, so
// a caller has to assign its own onRelease before calling Hold; assigning it later would lose the
// erase below. The lambda keeps a raw pointer because a shared one would make the state own
// itself.
void AssetSystem::Hold(const std::shared_ptr<detail::OperationState>& state) {
  held_[state.get()] = state;
  std::weak_ptr<char> alive = alive_;
  detail::OperationState* raw = state.get();
  state->onRelease = [this, alive, raw, inner = std::move(state->onRelease)] {
    if (inner) inner();
    if (alive.lock()) held_.erase(raw);
  };
}

// ---------------------------------------------------------------------------------------------------
// Catalogue

AsyncOperationHandle<> AssetSystem::InitializeAsync(AssetSystemConfig config) {
  // Initialisation runs once: nothing here sets initState_ back to NotStarted, so a second call is
  // refused even after a failed first one.
  if (initState_ != InitState::NotStarted) {
    return MakeFailedOperation<bool>("The asset system is already initialised", "Initialize");
  }
  config_ = std::move(config);
  initState_ = InitState::Initializing;
  initOperation_ = std::make_shared<detail::TypedOperationState<bool>>("Initialize");
  AsyncOperationHandle<> handle(initOperation_);

  // The default cache folder is filled in only when neither folder is set. With a local content
  // folder StartBundleLoad returns before it looks at the cache.
  if (config_.cacheFolder.empty() && config_.localContentFolder.empty()) {
    if (const DataFolder* folder = engine_.Service<DataFolder>()) {
      config_.cacheFolder = folder->persistentDataPath() + "/bundles";
    }
  }
  if (!config_.cacheFolder.empty()) {
    std::error_code ec;
    fs::create_directories(config_.cacheFolder, ec);
    if (ec) {
      Log::Warn("Bundle cache folder ", config_.cacheFolder, " could not be made (", ec.message(),
                "): downloads are kept in memory only");
      // An empty cacheFolder switches the disk cache off everywhere, since CachedBundlePath then
      // returns an empty path and its callers skip their file work.
      config_.cacheFolder.clear();
    }
  }
  // Bundles are fetched from beside the catalogue. The last '/' is kept so that DownloadBundle can
  // simply append a file name: "a/b/c.json" gives "a/b/".
  const auto slash = config_.catalogUrl.rfind('/');
  if (slash != std::string::npos) contentBaseUrl_ = config_.catalogUrl.substr(0, slash + 1);

  HttpClient* http = Http();
  if (config_.catalogUrl.empty() || !http) {
    // Deferred so that the caller has the handle, and can attach callbacks to it, before the
    // operation ends.
    Defer([this] { FinishInitialization(std::nullopt, config_.catalogUrl.empty() ? "no server address" : "no HTTP client"); });
    return handle;
  }
  httpUsed_ = http;
  HttpRequest request;
  request.url = config_.catalogUrl;
  request.timeoutMs = config_.catalogTimeoutMs;
  request.maxBodyBytes = kMaxCatalogBytes;
  std::weak_ptr<char> alive = alive_;
  http->Send(std::move(request), [this, alive](HttpResponse&& response) {
    if (!alive.lock()) return;
    if (!response.ok()) return FinishInitialization(std::nullopt, response.errorText.empty() ? ToString(response.error) : response.errorText);
    if (response.status != 200) return FinishInitialization(std::nullopt, "HTTP status " + std::to_string(response.status));
    auto parsed = Catalog::Parse(response.body);
    if (!parsed.ok()) return FinishInitialization(std::nullopt, "unreadable catalogue: " + parsed.error);
    FinishInitialization(std::move(parsed.catalog), {});
  });
  return handle;
}

// Settles which catalogue is used: the server's if it arrived and parsed, else the built-in file.
// A server failure is only a warning while the built-in copy works; if both fail, initError_ keeps
// both reasons and RunWhenReady hands it to later requests.
void AssetSystem::FinishInitialization(std::optional<Catalog> remote, std::string why) {
  if (remote) {
    catalog_ = std::move(remote);
    catalogSource_ = CatalogSource::Remote;
  } else {
    if (!config_.catalogUrl.empty()) {
      Log::Warn("The server's content catalogue could not be fetched (", why, "); using the built-in copy");
    }
    std::string builtinWhy = "no built-in catalogue is configured";
    if (!config_.builtinCatalogPath.empty()) {
      FileReadResult file = ReadFile(config_.builtinCatalogPath);
      if (!file.ok()) {
        builtinWhy = "built-in catalogue: " + file.status.message;
      } else if (auto parsed = Catalog::Parse(file.bytes); !parsed.ok()) {
        builtinWhy = "built-in catalogue: " + parsed.error;
      } else {
        catalog_ = std::move(parsed.catalog);
        catalogSource_ = CatalogSource::Builtin;
      }
    }
    if (!catalog_) initError_ = "No content catalogue (server: " + why + "; " + builtinWhy + ")";
  }
  initState_ = catalog_ ? InitState::Ready : InitState::Failed;
  if (!catalog_) Log::Error(initError_);
  // Waiting requests are queued rather than run here, so initState_ is settled and the initialise
  // operation has been completed before the first of them starts.
  auto waiting = std::move(waitingForCatalog_);
  waitingForCatalog_.clear();
  for (auto& work : waiting) Defer(std::move(work));
  auto op = initOperation_;
  // The cast holds because InitializeAsync made this state as a TypedOperationState<bool>.
  if (catalog_) static_cast<detail::TypedOperationState<bool>&>(*op).result = true;
  op->Complete(catalog_.has_value(), initError_);
}

// Runs work later, never inside the caller's own call, and only if the operation is still wanted
// and a catalogue exists; otherwise the operation fails or is skipped. Work passed here may
// therefore use catalog_ without testing it.
void AssetSystem::RunWhenReady(const std::shared_ptr<detail::OperationState>& state, std::function<void()> work) {
  std::weak_ptr<detail::OperationState> weak = state;
  auto guarded = [this, weak, work = std::move(work)] {
    // op stays locked until work() returns, so the work functions can lock their own weak pointer
    // to the same state and use it without a null test.
    auto op = weak.lock();
    if (!op || op->released) return;
    if (initState_ != InitState::Ready) {
      op->Complete(false, initState_ == InitState::Failed
                              ? initError_
                              : "The asset system has no catalogue: InitializeAsync was not called");
      return;
    }
    work();
  };
  if (initState_ == InitState::Initializing) {
    waitingForCatalog_.push_back(std::move(guarded));
  } else {
    Defer(std::move(guarded));
  }
}

// Collects the bundles of all keys, each once, in the order first met: keys needing {x, common}
// and {y, common} give x, common, y. It needs a catalogue. On failure the list may already hold
// names from earlier keys, so callers must not acquire or release it.
bool AssetSystem::BundlesForKeys(const std::vector<std::string>& keys, std::vector<std::string>& bundles,
                                 std::string& error) const {
  for (const auto& key : keys) {
    if (!IsValidAssetKey(key)) {
      error = "Invalid asset key";
      return false;
    }
    if (!catalog_->FindAsset(key)) {
      error = "No asset with key " + Quoted(key);
      return false;
    }
    for (auto& name : catalog_->BundlesFor(key)) {
      if (std::find(bundles.begin(), bundles.end(), name) == bundles.end()) bundles.push_back(name);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Bundles

std::string AssetSystem::CachedBundlePath(std::string_view bundle) const {
  if (config_.cacheFolder.empty()) return {};
  return (fs::path(config_.cacheFolder) / Catalog::BundleFileName(bundle)).string();
}

std::size_t AssetSystem::loadedBundleCount() const {
  return static_cast<std::size_t>(std::count_if(bundles_.begin(), bundles_.end(), [](const auto& entry) {
    return entry.second.state == BundleState::Loaded;
  }));
}

// Takes one reference on each name and calls done once, when the last bundle has ended, with the
// first error or an empty string. References are taken for bundles that fail too, so the caller
// gives back the whole list through ReleaseBundles. done may run before this returns, for example
// when all bundles are already loaded.
void AssetSystem::AcquireBundles(const std::vector<std::string>& names, std::function<void(const std::string&)> done,
                                 std::function<void(const std::string&)> eachFailed) {
  struct Progress {
    std::size_t remaining;
    std::string firstError;
    std::function<void(const std::string&)> done;
    std::function<void(const std::string&)> eachFailed;
  };
  auto progress = std::make_shared<Progress>(Progress{names.size(), {}, std::move(done), std::move(eachFailed)});
  // With no names nothing would ever count remaining down to zero, so done is called directly.
  if (names.empty()) return progress->done({});
  std::weak_ptr<char> alive = alive_;
  auto oneEnded = [progress, alive](const std::string& error) {
    if (!alive.lock()) return;
    if (!error.empty()) {
      if (progress->firstError.empty()) progress->firstError = error;
      if (progress->eachFailed) progress->eachFailed(error);
    }
    // With three names of which one is loaded, remaining goes from 3 to 2 at once, and the later
    // of the other two brings it to 0 and calls done.
    if (--progress->remaining == 0) progress->done(progress->firstError);
  };
  std::vector<std::string> toStart;
  std::vector<std::string> alreadyLoaded;
  for (const auto& name : names) {
    BundleSlot& slot = bundles_[name];
    ++slot.refs;
    if (slot.state == BundleState::Loaded) {
      alreadyLoaded.push_back(name);
      continue;
    }
    slot.waiters.push_back(oneEnded);
    // A bundle already being loaded just gains a waiter, so one fetch serves several requests. An
    // idle or failed one is started, which means a failed bundle is tried again on the next
    // request.
    if (slot.state != BundleState::Loading) toStart.push_back(name);
  }
  for (std::size_t i = 0; i < alreadyLoaded.size(); ++i) oneEnded({});
  // Loads start only after the counting loop, because a load from disk can finish at once and run
  // waiters. By then each name has its reference and its waiter in place.
  for (const auto& name : toStart) StartBundleLoad(name);
}

// Gives back one reference per name and unloads a bundle when its last one goes. A bundle still
// loading is left alone at zero; FinishBundle drops it when the load ends. Clearing prefabDocs
// invalidates pointers that FindLoadedPrefab returned from it.
void AssetSystem::ReleaseBundles(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    auto it = bundles_.find(name);
    if (it == bundles_.end() || it->second.refs == 0) continue;
    BundleSlot& slot = it->second;
    if (--slot.refs == 0 && slot.state == BundleState::Loaded) {
      slot.bundle.reset();
      slot.prefabDocs.clear();
      slot.state = BundleState::Idle;
    }
  }
}

// Reads and hashes the whole file, since a cached file that merely exists may hold content of a
// different catalogue. The cost grows with the bundle size. The name must be in the catalogue, as
// at() throws otherwise.
bool AssetSystem::CachedCopyIsValid(const std::string& name) const {
  const std::string path = CachedBundlePath(name);
  if (path.empty()) return false;
  FileReadResult file = ReadFile(path);
  return file.ok() && Matches(file.bytes, catalog_->bundles.at(name));
}

// A bundle that is still downloading counts as needed in full until it is loaded or a matching
// copy is in the cache.
bool AssetSystem::NeedsDownload(const std::string& name) const {
  if (!config_.localContentFolder.empty()) return false;
  auto it = bundles_.find(name);
  if (it != bundles_.end() && it->second.state == BundleState::Loaded) return false;
  return !CachedCopyIsValid(name);
}

// Tries the sources in a fixed order. A local content folder is final: a missing or mismatching
// file there fails the bundle without trying the cache or the server. Otherwise a matching cached
// copy is used, and only then a download. The disk paths finish before this returns.
void AssetSystem::StartBundleLoad(const std::string& name) {
  BundleSlot& slot = bundles_[name];
  slot.state = BundleState::Loading;
  // The counters cover network bytes only. Reset here, they stay at zero for a bundle read from
  // disk and start afresh when a failed download is tried again.
  slot.netTotal = 0;
  slot.netDownloaded = 0;
  const CatalogBundle& expected = catalog_->bundles.at(name);
  const std::string fileName = Catalog::BundleFileName(name);

  if (!config_.localContentFolder.empty()) {
    FileReadResult file = ReadFile((fs::path(config_.localContentFolder) / fileName).string());
    if (!file.ok()) return FinishBundle(name, {}, "Bundle " + fileName + " could not be read: " + file.status.message);
    if (!Matches(file.bytes, expected)) return FinishBundle(name, {}, "Bundle " + fileName + " does not match the catalogue");
    return FinishBundle(name, std::move(file.bytes), {});
  }

  const std::string cached = CachedBundlePath(name);
  if (!cached.empty()) {
    FileReadResult file = ReadFile(cached);
    if (file.ok()) {
      if (Matches(file.bytes, expected)) return FinishBundle(name, std::move(file.bytes), {});
      Log::Warn("Cached bundle ", fileName, " does not match the catalogue; downloading it again");
      std::error_code ec;
      // The result of the removal is ignored, since the download goes ahead either way.
      fs::remove(cached, ec);
    }
  }
  DownloadBundle(name);
}

void AssetSystem::DownloadBundle(const std::string& name) {
  const std::string fileName = Catalog::BundleFileName(name);
  HttpClient* http = Http();
  if (contentBaseUrl_.empty() || !http) {
    return FinishBundle(name, {}, "Bundle " + fileName + " is not cached and there is no server to fetch it from");
  }
  // Remembered so that the destructor can tell whether its request numbers belong to the client
  // then in service.
  httpUsed_ = http;
  BundleSlot& slot = bundles_[name];
  const CatalogBundle& expected = catalog_->bundles.at(name);
  slot.netTotal = expected.size;
  HttpRequest request;
  request.url = contentBaseUrl_ + fileName;
  request.timeoutMs = config_.bundleTimeoutMs;
  // A body longer than the catalogue's size could not pass Matches, so there is no use in
  // receiving more.
  request.maxBodyBytes = expected.size;
  std::weak_ptr<char> alive = alive_;
  request.onProgress = [this, alive, name](const HttpProgress& p) {
    if (!alive.lock()) return;
    BundleSlot& s = bundles_[name];
    // Capped at the expected size, so the reported progress cannot pass the total.
    s.netDownloaded = std::min(p.downloaded, s.netTotal);
  };
  slot.request = http->Send(std::move(request), [this, alive, name, fileName](HttpResponse&& response) {
    if (!alive.lock()) return;
    BundleSlot& s = bundles_[name];
    // Zero means there is no request left for the destructor to cancel.
    s.request = 0;
    if (!response.ok()) {
      return FinishBundle(name, {}, "Bundle " + fileName + " could not be downloaded: " +
                                        (response.errorText.empty() ? ToString(response.error) : response.errorText));
    }
    if (response.status != 200) {
      return FinishBundle(name, {}, "Bundle " + fileName + " could not be downloaded: HTTP status " +
                                        std::to_string(response.status));
    }
    // The check comes before the counters and the cache write, so only bytes that match the
    // catalogue are saved to disk.
    if (!Matches(response.body, catalog_->bundles.at(name))) {
      return FinishBundle(name, {}, "Downloaded bundle " + fileName + " does not match the catalogue");
    }
    s.netDownloaded = s.netTotal;
    ++bundleDownloads_;
    downloadedBytes_ += response.body.size();
    if (const std::string path = CachedBundlePath(name); !path.empty()) {
      FileStatus written = WriteFileAtomic(path, response.body);
      // A failed cache write is only a warning: the bundle still loads from the bytes in memory
      // and will have to be downloaded again another time.
      if (!written.ok()) Log::Warn("Bundle ", fileName, " could not be cached: ", written.message);
    }
    FinishBundle(name, std::move(response.body), {});
  });
}

// The common end of a bundle load, good or bad. An empty error means bytes are ready to be parsed,
// and a parse failure is then treated like a failed load. The slot gets its final state before any
// waiter runs, because waiters look at the bundle straight away.
void AssetSystem::FinishBundle(const std::string& name, std::string bytes, std::string error) {
  BundleSlot& slot = bundles_[name];
  if (error.empty()) {
    BundleParseResult parsed = Bundle::Parse(std::move(bytes));
    if (parsed.ok()) {
      slot.bundle = std::move(parsed.bundle);
    } else {
      error = "Bundle " + Catalog::BundleFileName(name) + " is damaged: " + parsed.message;
    }
  }
  if (!error.empty()) {
    Log::Warn(error);
    slot.state = BundleState::Failed;
    slot.bundle.reset();
    // The failed load's waiters held references that they give back themselves.
  } else {
    slot.state = BundleState::Loaded;
  }
  // The waiters are moved out first, since one of them may start a new request that adds a waiter
  // to this same slot.
  auto waiters = std::move(slot.waiters);
  slot.waiters.clear();
  // The last reference was given back while the bundle was loading, when ReleaseBundles could not
  // unload it, so it is dropped here.
  if (slot.state == BundleState::Loaded && slot.refs == 0) {
    slot.bundle.reset();
    slot.state = BundleState::Idle;
  }
  for (auto& waiter : waiters) waiter(error);
}

// Adds up network bytes only, skipping bundles never requested. With one bundle of 500 bytes read
// from the cache and one of 800 bytes with 200 received, it reports 200 of 800.
DownloadStatus AssetSystem::SumDownloads(const std::vector<std::string>& names) const {
  DownloadStatus status;
  for (const auto& name : names) {
    auto it = bundles_.find(name);
    if (it == bundles_.end()) continue;
    status.TotalBytes += it->second.netTotal;
    status.DownloadedBytes += it->second.netDownloaded;
  }
  return status;
}

// Finds a prefab in the loaded bundles and parses it on first use. The returned pointer leads into
// the slot's prefabDocs, so it is good only while that bundle stays loaded. A malformed document
// counts as not found.
const nlohmann::json* AssetSystem::FindLoadedPrefab(std::string_view key) {
  if (!IsValidAssetKey(key)) return nullptr;
  for (auto& [name, slot] : bundles_) {
    if (slot.state != BundleState::Loaded || !slot.bundle) continue;
    const Bundle::Entry* entry = slot.bundle->Find(key);
    if (!entry || entry->type != AssetType::Prefab) continue;
    if (auto it = slot.prefabDocs.find(key); it != slot.prefabDocs.end()) return &it->second;
    // The last argument turns exceptions off, so bad input comes back as a discarded value, tested
    // next.
    auto doc = nlohmann::json::parse(slot.bundle->Data(*entry), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return nullptr;
    return &slot.prefabDocs.emplace(std::string(key), std::move(doc)).first->second;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Loads

std::optional<AsyncOperationHandle<>> AssetSystem::FindSharedLoad(std::string_view key, AssetType type) {
  // Type is part of the lookup, so the same key requested as another type is a separate operation.
  // Joining a load adds a reference, and each caller that joined owes one Release. Released or
  // vanished entries are removed on the way.
  auto it = sharedLoads_.find({std::string(key), type});
  if (it == sharedLoads_.end()) return std::nullopt;
  auto state = it->second.lock();
  if (!state || state->released) {
    sharedLoads_.erase(it);
    return std::nullopt;
  }
  ++state->refCount;
  return AsyncOperationHandle<>(state);
}

// Runs one load from key to decoded asset. The shared Context records how far it got, so a release
// at any stage undoes just that much: an operation released before its bundles were acquired gives
// none back.
void AssetSystem::StartAssetLoad(std::string key, AssetType type, std::shared_ptr<detail::OperationState> state,
                                 SetResult setResult) {
  struct Context {
    std::vector<std::string> bundles;
    bool acquired = false;
    const void* asset = nullptr;
    std::function<void()> cleanup;
  };
  auto ctx = std::make_shared<Context>();
  const auto cacheKey = std::make_pair(key, type);
  sharedLoads_[cacheKey] = state;
  std::weak_ptr<char> alive = alive_;
  detail::OperationState* raw = state.get();
  state->onRelease = [this, alive, ctx, cacheKey, raw] {
    if (!alive.lock()) return;
    if (auto it = sharedLoads_.find(cacheKey); it != sharedLoads_.end()) {
      // The entry may by now belong to a newer load of the same key and type, which must keep it;
      // only a dead entry or this operation's own is removed.
      auto held = it->second.lock();
      if (!held || held.get() == raw) sharedLoads_.erase(it);
    }
    if (ctx->asset) assetOwners_.erase(ctx->asset);
    if (ctx->acquired) ReleaseBundles(ctx->bundles);
    if (ctx->cleanup) ctx->cleanup();
  };
  Hold(state);
  std::weak_ptr<detail::OperationState> weak = state;
  RunWhenReady(state, [this, key, type, ctx, weak, setResult = std::move(setResult)] {
    auto op = weak.lock();
    if (!IsValidAssetKey(key)) return op->Complete(false, "Invalid asset key");
    const CatalogAsset* asset = catalog_->FindAsset(key);
    if (!asset) return op->Complete(false, "No asset with key " + Quoted(key));
    if (asset->type != type) {
      return op->Complete(false, Quoted(key) + " is a " + std::string(AssetTypeName(asset->type)) + ", not a " +
                                     std::string(AssetTypeName(type)));
    }
    ctx->bundles = catalog_->BundlesFor(key);
    // Set before AcquireBundles, because its callback can run inside that call and a release from
    // there must already give the references back.
    ctx->acquired = true;
    op->liveStatus = [this, ctx] { return SumDownloads(ctx->bundles); };
    TrackLive(op);
    AcquireBundles(ctx->bundles, [this, key, type, ctx, weak, setResult](const std::string& error) {
      auto state = weak.lock();
      if (!state || state->released) return;
      if (!error.empty()) return state->Complete(false, error);
      // The entry is looked up only in the first bundle of the list, so BundlesFor has to name the
      // asset's own bundle first.
      const BundleSlot& slot = bundles_[ctx->bundles.front()];
      const Bundle::Entry* entry = slot.bundle ? slot.bundle->Find(key) : nullptr;
      if (!entry || entry->type != type) {
        return state->Complete(false, "Bundle " + Catalog::BundleFileName(ctx->bundles.front()) + " has no " +
                                          std::string(AssetTypeName(type)) + " " + Quoted(key));
      }
      Decoded decoded = Decode(type, key, slot.bundle->Data(*entry), slot.bundle->Meta(*entry));
      if (!decoded.error.empty()) return state->Complete(false, decoded.error);
      // The address, the cleanup and the owner entry are recorded before the result is moved out
      // and the operation completes. A completion callback can then already call ReleaseAsset on
      // what it received.
      ctx->asset = decoded.asset.get();
      ctx->cleanup = std::move(decoded.cleanup);
      assetOwners_[ctx->asset] = state;
      setResult(std::move(decoded.asset));
      state->Complete(true);
    });
  });
}

// Builds the typed asset from the entry's bytes and returns either an asset or an error text. Only
// the types that make a texture set cleanup, which StartAssetLoad runs on release.
AssetSystem::Decoded AssetSystem::Decode(AssetType type, const std::string& key, std::string_view data,
                                         std::string_view meta) {
  Decoded out;
  auto textureOf = [&](TextureHandle& handle, glm::ivec2& size) -> bool {
    RenderSystem* render = engine_.Service<RenderSystem>();
    if (!render) {
      out.error = "No renderer to make the texture of " + Quoted(key);
      return false;
    }
    TextureResult texture = render->renderer().LoadTexture(AsBytes(data));
    if (!texture.ok()) {
      out.error = "The image of " + Quoted(key) + " could not be read: " + texture.message;
      return false;
    }
    handle = texture.texture;
    size = render->renderer().TextureSize(handle).value_or(glm::ivec2(0));
    std::weak_ptr<char> alive = alive_;
    // The renderer is looked up again at release time, as it may be gone by then, and the handle
    // is copied because the caller's variable will not last.
    out.cleanup = [this, alive, handle] {
      if (!alive.lock()) return;
      if (RenderSystem* r = engine_.Service<RenderSystem>()) r->renderer().DestroyTexture(handle);
    };
    return true;
  };

  switch (type) {
    case AssetType::Sprite: {
      std::string why;
      // Settings are parsed before the texture is made, so invalid settings leave no texture
      // behind to destroy.
      auto info = SpriteInfo::Parse(meta, why);
      if (!info) {
        out.error = "The sprite settings of " + Quoted(key) + " are invalid: " + why;
        return out;
      }
      auto sprite = std::make_shared<Sprite>();
      if (!textureOf(sprite->texture, sprite->textureSize)) return out;
      sprite->rect = RectF{0, 0, static_cast<float>(sprite->textureSize.x), static_cast<float>(sprite->textureSize.y)};
      sprite->pivot = {info->pivotX, info->pivotY};
      sprite->pixelsPerUnit = info->pixelsPerUnit;
      sprite->border = {static_cast<float>(info->borderLeft), static_cast<float>(info->borderBottom),
                        static_cast<float>(info->borderRight), static_cast<float>(info->borderTop)};
      out.asset = std::move(sprite);
      return out;
    }
    case AssetType::Texture: {
      auto texture = std::make_shared<TextureAsset>();
      if (!textureOf(texture->texture, texture->size)) return out;
      out.asset = std::move(texture);
      return out;
    }
    case AssetType::Material: {
      std::string why;
      auto material = MaterialInfo::Parse(data, why);
      if (!material) {
        out.error = "The material " + Quoted(key) + " is invalid: " + why;
        return out;
      }
      out.asset = std::make_shared<MaterialInfo>(std::move(*material));
      return out;
    }
    case AssetType::Audio: {
      std::string why;
      auto clip = AudioClip::FromWav(AsBytes(data), key, &why);
      if (!clip) {
        out.error = "The sound " + Quoted(key) + " could not be read: " + why;
        return out;
      }
      out.asset = std::move(clip);
      return out;
    }
    case AssetType::Text:
      out.asset = std::make_shared<TextAsset>(TextAsset{std::string(data)});
      return out;
    case AssetType::Json:
    case AssetType::Prefab: {
      auto doc = nlohmann::json::parse(data, nullptr, false);
      // A Json asset may be any JSON value, such as an array or a number, while a prefab has to be
      // an object.
      if (doc.is_discarded() || (type == AssetType::Prefab && !doc.is_object())) {
        out.error = "The document " + Quoted(key) + " is not valid JSON";
        return out;
      }
      if (type == AssetType::Json) {
        out.asset = std::make_shared<JsonAsset>(JsonAsset{std::move(doc)});
      } else {
        out.asset = std::make_shared<PrefabAsset>(PrefabAsset{std::move(doc)});
      }
      return out;
    }
    case AssetType::Gltf:
      out.asset = std::make_shared<GltfAsset>(GltfAsset{std::string(data)});
      return out;
  }
  out.error = "Unknown asset type of " + Quoted(key);
  return out;
}

bool AssetSystem::Release(const AsyncOperationHandle<>& handle) {
  // The test lets StartInstantiate pass a prefab handle that was never filled in, as when an
  // instance is released before the catalogue was ready.
  if (!handle.IsValid()) return false;
  return handle.state()->Release();
}

// Finds the operation by the asset's address and gives back one reference. When several callers
// share the load, the asset stays until the others have released it too. An unknown or null
// address returns false.
bool AssetSystem::ReleaseAsset(const void* asset) {
  auto it = assetOwners_.find(asset);
  if (!asset || it == assetOwners_.end()) return false;
  auto state = it->second.lock();
  if (!state || state->released) {
    assetOwners_.erase(it);
    return false;
  }
  return state->Release();
}

// ---------------------------------------------------------------------------------------------------
// Instances

AsyncOperationHandle<Ref<GameObject>> AssetSystem::InstantiateAsync(std::string_view key, Transform* parent,
                                                                    bool instantiateInWorldSpace, bool trackHandle) {
  return StartInstantiate(std::string(key), parent, instantiateInWorldSpace, std::nullopt, trackHandle);
}

AsyncOperationHandle<Ref<GameObject>> AssetSystem::InstantiateAsync(std::string_view key, const glm::vec3& position,
                                                                    const glm::quat& rotation, Transform* parent,
                                                                    bool trackHandle) {
  // A given pose takes precedence over the world-space choice in StartInstantiate, so false has no
  // effect here.
  return StartInstantiate(std::string(key), parent, false, std::make_pair(position, rotation), trackHandle);
}

// Loads the prefab, then builds the instance. The operation keeps the prefab's handle until it is
// released, so the prefab stays loaded as long as the instance does; release destroys the instance
// first and then lets go of the prefab.
AsyncOperationHandle<Ref<GameObject>> AssetSystem::StartInstantiate(
    std::string key, Transform* parent, bool worldSpace, std::optional<std::pair<glm::vec3, glm::quat>> pose,
    bool trackHandle) {
  struct Context {
    AsyncOperationHandle<AssetPtr<PrefabAsset>> prefab;
    Ref<GameObject> instance;
  };
  auto state = std::make_shared<detail::TypedOperationState<Ref<GameObject>>>(key);
  auto ctx = std::make_shared<Context>();
  std::weak_ptr<char> alive = alive_;
  state->onRelease = [this, alive, ctx] {
    if (!alive.lock()) return;
    if (GameObject* go = ctx->instance.Get()) {
      // The record is removed before the object is destroyed, so BeginFrame does not find it dead
      // and release the operation a second time.
      std::erase_if(instances_, [go](const InstanceRecord& r) { return r.object.Get() == go; });
      Destroy(go);
    }
    Release(ctx->prefab);
  };
  Hold(state);
  std::weak_ptr<detail::TypedOperationState<Ref<GameObject>>> weak = state;
  Ref<Transform> parentRef(parent);
  // Needed to tell "no parent was given" from "the parent was destroyed during the load";
  // parentRef is empty in both cases.
  const bool hadParent = parent != nullptr;
  RunWhenReady(state, [this, key, ctx, weak, parentRef, hadParent, worldSpace, pose, trackHandle] {
    ctx->prefab = LoadAssetAsync<PrefabAsset>(key);
    ctx->prefab.AddCompleted([this, ctx, weak, parentRef, hadParent, worldSpace, pose, trackHandle](
                                 const AsyncOperationHandle<AssetPtr<PrefabAsset>>& load) {
      auto op = weak.lock();
      if (!op || op->released) return;
      if (load.Status() != AsyncOperationStatus::Succeeded) return op->Complete(false, load.OperationException());
      if (hadParent && !parentRef) return op->Complete(false, "The parent of the instance was destroyed");
      GameObject* go = Instantiate(load.Result()->document, parentRef.Get());
      if (!go) return op->Complete(false, "The prefab " + Quoted(load.DebugName()) + " built nothing");
      Transform* t = go->transform();
      if (pose) {
        t->SetPosition(pose->first);
        t->SetRotation(pose->second);
      } else if (worldSpace && hadParent) {
        // The root's local pose is reused as its world pose. With a parent at (10, 0, 0) and a
        // root at local (1, 2, 0), the instance moves to world (1, 2, 0), not (11, 2, 0). Both
        // values are read first because setting the position changes the local one.
        const glm::vec3 position = t->localPosition();
        const glm::quat rotation = t->localRotation();
        t->SetPosition(position);
        t->SetRotation(rotation);
      }
      ctx->instance = go;
      op->result = go;
      // Only tracked instances are found by ReleaseInstance and released by BeginFrame after the
      // object is destroyed elsewhere. An untracked one has to be released through its handle.
      if (trackHandle) instances_.push_back(InstanceRecord{Ref<GameObject>(go), op});
      op->Complete(true);
    });
  });
  return AsyncOperationHandle<Ref<GameObject>>(std::move(state));
}

bool AssetSystem::ReleaseInstance(GameObject* instance) {
  if (!instance) return false;
  auto it = std::find_if(instances_.begin(), instances_.end(),
                         [instance](const InstanceRecord& r) { return r.object.Get() == instance; });
  if (it == instances_.end()) return false;
  auto op = it->operation.lock();
  instances_.erase(it);
  if (!op || op->released) return false;
  // The instance goes with its operation, however many references the caller still holds.
  op->refCount = 1;
  return op->Release();
}

// ---------------------------------------------------------------------------------------------------
// Downloads and the cache

AsyncOperationHandle<std::int64_t> AssetSystem::GetDownloadSizeAsync(std::vector<std::string> keys) {
  // Counts a bundle shared by several keys once and skips those loaded or validly cached: needing
  // x of 300 bytes, y of 200 and a cached common of 500 gives 500. With a local content folder the
  // answer is 0.
  auto state = std::make_shared<detail::TypedOperationState<std::int64_t>>("GetDownloadSize");
  Hold(state);
  std::weak_ptr<detail::TypedOperationState<std::int64_t>> weak = state;
  RunWhenReady(state, [this, weak, keys = std::move(keys)] {
    auto op = weak.lock();
    std::vector<std::string> names;
    std::string error;
    if (!BundlesForKeys(keys, names, error)) return op->Complete(false, error);
    std::int64_t size = 0;
    for (const auto& name : names) {
      if (NeedsDownload(name)) size += static_cast<std::int64_t>(catalog_->bundles.at(name).size);
    }
    op->result = size;
    op->Complete(true);
  });
  return AsyncOperationHandle<std::int64_t>(std::move(state));
}

// Loads the bundles of all keys without decoding any asset. They stay in memory until the
// operation is released; after that only copies written to the disk cache spare a later download.
AsyncOperationHandle<> AssetSystem::DownloadDependenciesAsync(std::vector<std::string> keys) {
  struct Context {
    std::vector<std::string> bundles;
    bool acquired = false;
  };
  auto state = std::make_shared<detail::TypedOperationState<bool>>("DownloadDependencies");
  auto ctx = std::make_shared<Context>();
  std::weak_ptr<char> alive = alive_;
  state->onRelease = [this, alive, ctx] {
    if (alive.lock() && ctx->acquired) ReleaseBundles(ctx->bundles);
  };
  Hold(state);
  std::weak_ptr<detail::TypedOperationState<bool>> weak = state;
  RunWhenReady(state, [this, weak, ctx, keys = std::move(keys)] {
    auto op = weak.lock();
    std::string error;
    if (!BundlesForKeys(keys, ctx->bundles, error)) return op->Complete(false, error);
    ctx->acquired = true;
    op->liveStatus = [this, ctx] { return SumDownloads(ctx->bundles); };
    TrackLive(op);
    AcquireBundles(
        ctx->bundles,
        [weak](const std::string& firstError) {
          auto s = weak.lock();
          if (!s || s->released) return;
          s->result = firstError.empty();
          s->Complete(firstError.empty(), firstError);
        },
        [weak](const std::string& failure) {
          // The first failure is put on the operation at once, while other bundles are still
          // loading. Complete is still called only after the last of them has ended.
          auto s = weak.lock();
          if (s && !s->released && s->error.empty()) s->error = failure;
        });
  });
  return AsyncOperationHandle<>(std::move(state));
}

// Removes cached files only; a bundle that is loaded stays in memory. The key's dependencies go as
// well, so other assets that share them will need them downloaded again.
AsyncOperationHandle<bool> AssetSystem::ClearDependencyCacheAsync(std::string_view key) {
  auto state = std::make_shared<detail::TypedOperationState<bool>>("ClearDependencyCache");
  Hold(state);
  std::weak_ptr<detail::TypedOperationState<bool>> weak = state;
  RunWhenReady(state, [this, weak, key = std::string(key)] {
    auto op = weak.lock();
    std::vector<std::string> names;
    std::string error;
    if (!BundlesForKeys({key}, names, error)) return op->Complete(false, error);
    bool cleared = true;
    for (const auto& name : names) {
      const std::string path = CachedBundlePath(name);
      if (path.empty()) continue;
      std::error_code ec;
      // Removing a file that does not exist is no error here, so bundles that were never cached
      // count as cleared.
      fs::remove(path, ec);
      if (ec) {
        Log::Warn("Cached bundle ", Catalog::BundleFileName(name), " could not be removed: ", ec.message());
        cleared = false;
      }
    }
    op->result = cleared;
    op->Complete(cleared, cleared ? std::string() : "The cached bundles of " + Quoted(key) + " could not be removed");
  });
  return AsyncOperationHandle<bool>(std::move(state));
}

AsyncOperationHandle<std::vector<ResourceLocation>> AssetSystem::LoadResourceLocationsAsync(std::vector<std::string> keys,
                                                                                            AssetType type) {
  using Result = std::vector<ResourceLocation>;
  auto state = std::make_shared<detail::TypedOperationState<Result>>("LoadResourceLocations");
  Hold(state);
  std::weak_ptr<detail::TypedOperationState<Result>> weak = state;
  RunWhenReady(state, [this, weak, type, keys = std::move(keys)] {
    auto op = weak.lock();
    for (const auto& key : keys) {
      if (!IsValidAssetKey(key)) return op->Complete(false, "Invalid asset key");
      const CatalogAsset* asset = catalog_->FindAsset(key);
      // A key that is unknown or of another type is left out without failing, so success with an
      // empty list is possible. Only a malformed key fails the operation.
      if (!asset || asset->type != type) continue;
      const bool seen = std::any_of(op->result.begin(), op->result.end(),
                                    [&](const ResourceLocation& l) { return l.PrimaryKey == key; });
      if (!seen) op->result.push_back(ResourceLocation{key, type, asset->bundle});
    }
    op->Complete(true);
  });
  return AsyncOperationHandle<Result>(std::move(state));
}

// Ends when all members have ended, and fails with the error of the first one that ended badly. It
// goes through Defer and not RunWhenReady, so it needs no catalogue and can include the initialise
// operation. Releasing the group does not call Release on its members.
AsyncOperationHandle<> AssetSystem::CreateGroupOperation(std::vector<AsyncOperationHandle<>> operations) {
  auto state = std::make_shared<detail::TypedOperationState<bool>>("Group");
  Hold(state);
  AsyncOperationHandle<> handle(state);
  struct Progress {
    std::size_t remaining;
    std::string firstError;
  };
  auto progress = std::make_shared<Progress>(Progress{operations.size(), {}});
  std::weak_ptr<detail::TypedOperationState<bool>> weak = state;
  auto oneEnded = [weak, progress](const AsyncOperationHandle<>& op) {
    if (op.Status() != AsyncOperationStatus::Succeeded && progress->firstError.empty()) {
      progress->firstError = op.OperationException().empty() ? "A grouped operation failed" : op.OperationException();
    }
    // Only the call that brings remaining to 0 completes the group: with three members the first
    // two return here.
    if (--progress->remaining > 0) return;
    if (auto s = weak.lock()) {
      s->result = progress->firstError.empty();
      s->Complete(progress->firstError.empty(), progress->firstError);
    }
  };
  Defer([operations = std::move(operations), oneEnded, weak, progress] {
    auto s = weak.lock();
    if (!s || s->released) return;
    // An empty group would never see oneEnded called, so it succeeds here.
    if (operations.empty()) {
      s->result = true;
      return s->Complete(true);
    }
    for (const auto& op : operations) {
      // A released operation never completes again: it counts as ended, failed unless it had succeeded.
      if (!op.IsValid()) {
        oneEnded(op);
        continue;
      }
      // The captured list is const inside the lambda, so the callback is added through a copy that
      // refers to the same operation.
      AsyncOperationHandle<> copy = op;
      copy.AddCompleted(oneEnded);
    }
  });
  return handle;
}

}  // namespace tl
