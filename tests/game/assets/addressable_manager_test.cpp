/*
 * Exercises the asset gateway: its single instance, the usage stamps it keeps per key, the expiry
 * of old bundles, the shared sprite cache, dependency downloads and size formatting. Tests that
 * can load from disk use a start on a local content folder; those that need control over a
 * download use FakeStart, where bundle requests stay pending until the test replies. The clock is
 * replaced through utcNow, so stamps and expiry limits are exact numbers. Most effects show up
 * after some ticks, which is why replies and requests are followed by TickFrames before anything
 * is checked.
 */
#include "game/assets/addressable_manager.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/net/fake_http_client.hpp"
#include "engine/platform/recording_log_sink.hpp"
#include "game/frame/game_manager.hpp"
#include "tests/engine/assets/asset_test_support.hpp"

namespace {

using namespace tl::assettest;
using namespace std::chrono;
using tl::AsyncOperationStatus;

// Noon on 10 March 2024, written as 20240310120000 in the stamps below.
const sys_seconds kNow = sys_days{year{2024} / 3 / 10} + hours{12};

/// Creates a manager whose clock reads `now`, set before it wakes.
AddressableManager* MakeManager(sys_seconds now, const std::string& name = "Gateway") {
  tl::GameObject* go = tl::CreateGameObject(name);
  go->SetActive(false);
  auto* manager = go->AddComponent<AddressableManager>();
  // Captures the time by value, so this clock stands still until a test assigns another one.
  manager->utcNow = [now] { return time_point_cast<system_clock::duration>(now); };
  go->SetActive(true);
  return manager;
}

// Sets the catalogue alone; a test that also wants bundles read from the content folder adds
// localContentFolder itself.
tl::AssetSystemConfig Builtin(const ContentFolder& content) {
  tl::AssetSystemConfig config;
  config.builtinCatalogPath = (content.root / "catalog.json").string();
  return config;
}

/// A start whose HTTP client answers only what the test says, so downloads advance step by step.
class FakeStart {
 public:
  FakeStart(const fs::path& dataFolder, const std::string& catalogText) {
    engine.EnsureModule<tl::RenderSystem>(renderer);
    auto opened = tl::DataFolder::Open(dataFolder.string());
    folder = std::move(opened.folder);
    engine.SetService<tl::DataFolder>(&*folder);
    engine.scenes().RegisterScene("lobby", 0, [](tl::Scene&) {});
    engine.scenes().LoadScene("lobby");
    engine.Tick();
    // Returning nullopt leaves a request pending, which is how bundle downloads wait for the test.
    // The catalogue text is captured by value because the responder is used long after the
    // constructor's parameter is gone.
    fake.responder = [catalogText](const tl::HttpRequest& request) -> std::optional<tl::HttpResponse> {
      if (request.url.ends_with("/catalog.json")) return tl::FakeHttpClient::Make(200, catalogText);
      return std::nullopt;
    };
    assets = &engine.EnsureModule<tl::AssetSystem>(engine);
    tl::AssetSystemConfig config;
    config.catalogUrl = "http://127.0.0.1:1/content/catalog.json";
    assets->InitializeAsync(config);
    // Lets the catalogue request be sent and answered before the manager is created.
    engine.TickFrames(2);
    manager = MakeManager(kNow);
  }

  /// The pending download of `bundle`, or 0.
  tl::HttpRequestId Pending(const std::string& bundle) const {
    for (const auto& p : fake.pending()) {
      // Compares the end of the URL, with the slash included so that a bundle whose name merely
      // ends the same way does not match.
      if (p.request.url.ends_with("/" + tl::Catalog::BundleFileName(bundle))) return p.id;
    }
    return 0;
  }
  const tl::HttpRequest* PendingRequest(const std::string& bundle) const {
    for (const auto& p : fake.pending()) {
      if (p.request.url.ends_with("/" + tl::Catalog::BundleFileName(bundle))) return &p.request;
    }
    return nullptr;
  }
  // Counts bundle requests sent so far, answered or not, so a test can compare the number before
  // and after a step.
  int BundleRequests() const {
    int n = 0;
    for (const auto& r : fake.sent()) n += r.url.ends_with(".tlbundle") ? 1 : 0;
    return n;
  }

  // The order of these members matters: they are destroyed from the bottom up, so the HTTP system
  // goes before the client and engine it refers to, and the engine before the renderer and data
  // folder it was given.
  std::optional<tl::DataFolder> folder;
  tl::NullRenderer renderer;
  tl::Engine engine;
  tl::FakeHttpClient fake;
  tl::HttpSystem http{engine, fake};
  tl::AssetSystem* assets = nullptr;
  AddressableManager* manager = nullptr;
};

// The file name must be spelled exactly like this, as it is the name the manager's list is read
// from and saved under.
std::string ListFile(const fs::path& data) { return ReadAll(data / "customCacheAdderessable.json"); }

TEST(AddressableManager, TheFirstOneWinsIsNamedAndOutlivesSceneLoads) {
  const fs::path root = TempFolder("manager_singleton");
  Start start(root / "data");
  start.engine.scenes().RegisterScene("game", 1, [](tl::Scene&) {});
  ASSERT_EQ(AddressableManager::Instance(), nullptr);
  AddressableManager* first = MakeManager(kNow, "First");
  // Held as a Ref, so the test can see that the second manager's object is destroyed by the next
  // tick.
  tl::Ref<tl::GameObject> copy = MakeManager(kNow, "Copy")->gameObject();
  start.engine.Tick();
  EXPECT_EQ(AddressableManager::Instance(), first);
  // The object was created as "First"; the surviving manager renames it.
  EXPECT_EQ(first->gameObject()->name(), "AddressableManager");
  EXPECT_FALSE(copy);
  start.engine.scenes().LoadScene("game");
  start.engine.TickFrames(2);
  EXPECT_EQ(AddressableManager::Instance(), first);
  EXPECT_TRUE(first->isActiveAndEnabled());
}

TEST(AddressableManager, StampsLoadsAndInstancesAndSavesOnPauseQuitAndDestruction) {
  const fs::path root = TempFolder("manager_stamps");
  ContentFolder content(root / "content");
  WriteLobbyContent(content);
  Start start(root / "data");
  tl::AssetSystemConfig config = Builtin(content);
  config.localContentFolder = content.root.string();
  start.assets->InitializeAsync(config);
  sys_seconds now = kNow;
  AddressableManager* manager = MakeManager(now);
  // Captured by reference this time, so changing the local moves the manager's clock. The local
  // has to outlive the manager, which the test destroys before returning.
  manager->utcNow = [&now] { return time_point_cast<system_clock::duration>(now); };

  auto coin = manager->LoadAssetHandler<tl::Sprite>("ui/icon_coin");
  manager->GetSpriteActionForKey("ui/button_green", nullptr);
  // From here on stamps read 12:01:30, which separates first use from later use in the expected
  // list.
  now += 90s;
  // Loading by reference stamps the same key as loading by string: the coin keeps its first
  // cachedDateTime and only lastUsedDateTime moves on.
  auto byReference = manager->LoadAssetHandler<tl::Sprite>(tl::AssetReference{"ui/icon_coin"});
  auto byLocation = manager->LoadAssetHandler<tl::PrefabAsset>(
      tl::ResourceLocation{"prefabs/panel", tl::AssetType::Prefab, "lobby_prefabs"});
  // A load by RuntimeKey leaves no stamp, so text/credits is absent from the expected list
  // although it loads.
  auto unstamped = manager->LoadAssetHandler<tl::TextAsset>(tl::RuntimeKey{"text/credits"});
  manager->GetSpriteActionForKey("ui/button_green", nullptr);  // cached: not stamped again
  auto badge = manager->InstantiateAsyncHandler("ui/badge", nullptr, false, true);
  ASSERT_TRUE(start.Done(badge));
  EXPECT_EQ(badge.Status(), AsyncOperationStatus::Succeeded) << badge.OperationException();
  // Two loads of one key yield equal handles, even though one was asked for by string and the
  // other by reference.
  EXPECT_EQ(coin, byReference);
  EXPECT_EQ(unstamped.Status(), AsyncOperationStatus::Succeeded);

  start.engine.SendApplicationPause(true);
  // Entries stand in the order of first use. The coin shows both times, 120000 cached and 120130
  // last used, while the button keeps 120000 twice because its second request was served from the
  // sprite cache.
  const nlohmann::json expected = {{"data",
                                    {{{"cacheKey", "ui/icon_coin"}, {"cachedDateTime", 20240310120000}, {"lastUsedDateTime", 20240310120130}},
                                     {{"cacheKey", "ui/button_green"}, {"cachedDateTime", 20240310120000}, {"lastUsedDateTime", 20240310120000}},
                                     {{"cacheKey", "prefabs/panel"}, {"cachedDateTime", 20240310120130}, {"lastUsedDateTime", 20240310120130}},
                                     {{"cacheKey", "ui/badge"}, {"cachedDateTime", 20240310120130}, {"lastUsedDateTime", 20240310120130}}}}};
  EXPECT_EQ(nlohmann::json::parse(ListFile(root / "data")), expected);

  // The last second of the year fills each field of the stamp with its largest value for that
  // date: 20241231235959.
  now = sys_days{year{2024} / 12 / 31} + hours{23} + minutes{59} + seconds{59};
  manager->LoadAssetHandler<tl::AudioClip>("audio/click");
  start.engine.Quit();
  const auto onQuit = nlohmann::json::parse(ListFile(root / "data"));
  ASSERT_EQ(onQuit["data"].size(), 5u);
  // Index 4 is audio/click, the fifth key to be stamped and the first since the save on pause.
  EXPECT_EQ(onQuit["data"][4]["lastUsedDateTime"], 20241231235959);

  // Instantiating stamps as well, so the panel at index 2 must carry the new time in the save made
  // on destruction.
  manager->InstantiateAsyncHandler("prefabs/panel", glm::vec3(0), glm::quat(1, 0, 0, 0), nullptr, true);
  tl::Destroy(manager->gameObject());
  start.engine.Tick();
  EXPECT_EQ(AddressableManager::Instance(), nullptr);
  const auto onDestroy = nlohmann::json::parse(ListFile(root / "data"));
  EXPECT_EQ(onDestroy["data"][2]["lastUsedDateTime"], 20241231235959);
}

TEST(AddressableManager, ClearsAtStartTheBundlesOfKeysUnusedForMoreThanTwentyFiveDays) {
  const fs::path root = TempFolder("manager_expiry");
  ContentFolder content(root / "content");
  WriteLobbyContent(content);
  const fs::path cache = root / "data" / "bundles";
  fs::create_directories(cache);
  // Puts the bundles where downloaded ones are kept, so the expiry has files to delete without any
  // download.
  for (const char* name : {"lobby_ui.tlbundle", "lobby_prefabs.tlbundle"}) fs::copy_file(content.root / name, cache / name);
  auto stamp = [](sys_seconds t) { return AddressableManager::ToTimeStamp(time_point_cast<system_clock::duration>(t)); };
  // The limit is tested from both sides: the coin is one second past 25 days and expires, the
  // panel is exactly 25 days old and stays. The last two keys are long expired but lead to no
  // bundle that could be removed, and one of them tries to climb out of the folder.
  const nlohmann::json list = {{"data",
                                {{{"cacheKey", "ui/icon_coin"}, {"cachedDateTime", 20230101000000}, {"lastUsedDateTime", stamp(kNow - days{25} - 1s)}},
                                 {{"cacheKey", "prefabs/panel"}, {"cachedDateTime", 20230101000000}, {"lastUsedDateTime", stamp(kNow - days{25})}},
                                 {{"cacheKey", "ui/gone"}, {"cachedDateTime", 20200101000000}, {"lastUsedDateTime", 20200101000000}},
                                 {{"cacheKey", "../../escape"}, {"cachedDateTime", 20200101000000}, {"lastUsedDateTime", 20200101000000}}}}};
  // 25 days back from 10 March is 14 February, as 2024 has a 29 February; one second before noon
  // gives 115959.
  EXPECT_EQ(stamp(kNow - days{25} - 1s), 20240214115959);  // across the month boundary
  WriteAll(root / "data" / "customCacheAdderessable.json", list.dump());

  {
    // The hub wakes after the manager (its component comes later on the object): the list is read
    // once everything has woken, and the next save keeps the history beside this session's keys.
    Start start(root / "data");
    start.assets->InitializeAsync(Builtin(content));
    AddressableManager* manager = MakeManager(kNow);
    manager->gameObject()->AddComponent<GameManager>();
    // Still empty although the file exists, because the hub has only just been added and no tick
    // has passed.
    EXPECT_TRUE(manager->CachedAddressables.empty());
    start.engine.TickFrames(3);
    ASSERT_EQ(manager->CachedAddressables.size(), 1u);
    EXPECT_EQ(manager->CachedAddressables[0].cacheKey, "prefabs/panel");
    // The coin's bundle is gone: expiry removes the file in the cache as well as the entry in the
    // list.
    EXPECT_FALSE(fs::exists(cache / "lobby_ui.tlbundle"));
    // Adds a key of this session, so the save on destruction has to merge it with the entry that
    // was read.
    manager->UpdateCachedAddressables("ui/new");
    tl::Destroy(manager->gameObject());
    start.engine.Tick();
    const nlohmann::json saved = nlohmann::json::parse(ReadAll(root / "data" / "customCacheAdderessable.json"));
    ASSERT_EQ(saved["data"].size(), 2u);
    EXPECT_EQ(saved["data"][0]["cacheKey"], "prefabs/panel");
    EXPECT_EQ(saved["data"][1]["cacheKey"], "ui/new");
  }
  // The first half deleted this bundle and saved a shorter list, so both are put back before the
  // second half.
  fs::copy_file(content.root / "lobby_ui.tlbundle", cache / "lobby_ui.tlbundle");
  WriteAll(root / "data" / "customCacheAdderessable.json", list.dump());

  tl::RecordingLogSink log;
  Start start(root / "data");
  start.assets->InitializeAsync(Builtin(content));
  // With the hub awake before the manager, the list is read during the manager's activation, and
  // the check below needs no tick.
  tl::CreateGameObject("GameManager")->AddComponent<GameManager>();
  AddressableManager* manager = MakeManager(kNow);
  ASSERT_EQ(manager->CachedAddressables.size(), 1u);
  EXPECT_EQ(manager->CachedAddressables[0].cacheKey, "prefabs/panel");
  start.engine.TickFrames(3);
  EXPECT_FALSE(fs::exists(cache / "lobby_ui.tlbundle"));
  EXPECT_TRUE(fs::exists(cache / "lobby_prefabs.tlbundle"));
  EXPECT_TRUE(log.Contains("ui/icon_coin was expired!!"));
  // A missing entry in the cached asset list is logged but does not stop the deletion, as the
  // bundle file is gone all the same.
  EXPECT_TRUE(log.Contains("OnCacheDeleteRequest: ui/icon_coin is not in the cached asset list"));
  EXPECT_TRUE(log.Contains("ui/gone was expired!!"));
  EXPECT_TRUE(log.Contains("The cache of ui/gone was not removed"));
  EXPECT_TRUE(log.Contains("The cache of ../../escape was not removed"));
  // The key with the parent steps must not have taken the data folder with it.
  EXPECT_TRUE(fs::exists(root / "data"));
}

TEST(AddressableManager, TheSpriteCacheSharesLoadsRetriesFailuresAndDropsReleasedWaiters) {
  const fs::path root = TempFolder("manager_sprites");
  ContentFolder content(root / "content");
  const tl::Catalog catalog = WriteLobbyContent(content);
  const std::string uiBundle = content.BundleBytes("lobby_ui");
  FakeStart start(root / "data", catalog.ToJson());
  AddressableManager& m = *start.manager;

  // Released while pending: its waiting callbacks never run.
  int releasedCalls = 0;
  m.GetSpriteActionForKey("ui/icon_coin", [&](const AddressableManager::SpriteHandle&) { ++releasedCalls; });
  // Releasing a key that was never requested has to be harmless.
  m.ReleaseKey("ui/never_asked");
  start.engine.TickFrames(2);
  ASSERT_NE(start.Pending("lobby_ui"), 0u);
  m.ReleaseKey("ui/icon_coin");
  EXPECT_TRUE(m.anySpriteHandlerDic.empty());
  // The download is answered after its key was released. The late success must neither call the
  // dropped callback nor leave the bundle loaded.
  start.fake.Reply(start.Pending("lobby_ui"), tl::FakeHttpClient::Make(200, uiBundle));
  start.engine.TickFrames(3);
  EXPECT_EQ(releasedCalls, 0);
  EXPECT_EQ(start.assets->loadedBundleCount(), 0u);

  // Clears what the first part downloaded, so that the next request has to go over the network and
  // can be counted and failed.
  fs::remove_all(root / "data" / "bundles");
  fs::create_directories(root / "data" / "bundles");
  const int requestsBefore = start.BundleRequests();

  // Two requests share one load; a failure reaches both and is not kept.
  std::vector<std::string> calls;
  auto record = [&](const std::string& who) {
    return [&calls, who](const AddressableManager::SpriteHandle& h) {
      calls.push_back(who + (h.Status() == AsyncOperationStatus::Succeeded ? " ok" : " failed"));
    };
  };
  m.GetSpriteActionForKey("ui/button_green", record("a"));
  m.GetSpriteActionForKey("ui/button_green", record("b"));
  // The returned value identifies this one callback, so it can be withdrawn while a and b keep
  // waiting on the same load.
  const auto removed = m.GetSpriteActionForKey("ui/button_green", record("removed"));
  m.RemoveSpriteActionForKey("ui/button_green", removed);
  start.engine.TickFrames(2);
  // Three requests for the sprite led to a single download.
  EXPECT_EQ(start.BundleRequests(), requestsBefore + 1);
  start.fake.Reply(start.Pending("lobby_ui"), tl::FakeHttpClient::Make(500, "busy"));
  start.engine.TickFrames(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"a failed", "b failed"}));
  // A failed load leaves no entry behind; a kept one would hand the old failure to later callers
  // instead of trying again.
  EXPECT_EQ(m.anySpriteHandlerDic.count("ui/button_green"), 0u);

  // A later request tries again, and once loaded it is handed out at once.
  m.GetSpriteActionForKey("ui/button_green", record("c"));
  start.engine.TickFrames(2);
  ASSERT_NE(start.Pending("lobby_ui"), 0u);
  start.fake.Reply(start.Pending("lobby_ui"), tl::FakeHttpClient::Make(200, uiBundle));
  start.engine.TickFrames(2);
  // No tick follows: the sprite is cached, so the callback runs inside the call itself.
  m.GetSpriteActionForKey("ui/button_green", record("d"));
  EXPECT_EQ(calls, (std::vector<std::string>{"a failed", "b failed", "c ok", "d ok"}));
  ASSERT_EQ(m.anySpriteHandlerDic.count("ui/button_green"), 1u);
  EXPECT_EQ(m.anySpriteHandlerDic.at("ui/button_green").handle.Result()->textureSize, glm::ivec2(64, 24));
  m.ReleaseKey("ui/button_green");
  // The cache's handle was what kept the bundle loaded, so releasing the key unloads it.
  EXPECT_EQ(start.assets->loadedBundleCount(), 0u);
}

TEST(AddressableManager, ReportsDownloadProgressOnlyOnceItGrewByMoreThanTenPercent) {
  const fs::path root = TempFolder("manager_progress");
  ContentFolder content(root / "content");
  content.Add("big", tl::BundleEntry{"data/big", tl::AssetType::Text, std::string(20000, 'w'), {}});
  const tl::Catalog catalog = content.Write();
  const std::uint64_t size = catalog.bundles.at("big").size;
  FakeStart start(root / "data", catalog.ToJson());

  struct Step {
    double fraction;  // of the bundle received before the frame
    bool reported;
  };
  // Growth is measured against the last reported amount, not the whole size. After 0.05 the next
  // report needs more than 0.055, so 0.054 is skipped and 0.056 passes; after 0.5 it needs more
  // than 0.55, so 0.52 is skipped and 0.6 passes. Nothing received gives no report, and neither
  // does a repeated value.
  const Step steps[] = {{0.0, false}, {0.05, true},  {0.054, false}, {0.056, true},
                        {0.5, true},  {0.52, false}, {0.6, true},    {0.6, false}};
  std::vector<std::int64_t> reports;
  int succeeded = 0;
  start.manager->DownloadDependencies(
      {"data/big"}, [&] { ++succeeded; },
      [&](std::int64_t total, std::int64_t downloaded, float percent) {
        EXPECT_EQ(total, static_cast<std::int64_t>(size));
        // Despite its name, percent is a fraction from 0 to 1.
        EXPECT_FLOAT_EQ(percent, static_cast<float>(static_cast<double>(downloaded) / static_cast<double>(size)));
        reports.push_back(downloaded);
      },
      [&](const std::string& why) { ADD_FAILURE() << why; });
  start.engine.TickFrames(3);
  const tl::HttpRequest* request = start.PendingRequest("big");
  ASSERT_NE(request, nullptr);
  std::vector<std::int64_t> expected;
  for (const Step& step : steps) {
    const auto downloaded = static_cast<std::uint64_t>(step.fraction * static_cast<double>(size));
    // Plays the part of the network by calling the request's progress callback directly; the tick
    // afterwards lets the manager notice the new amount.
    request->onProgress({size, downloaded});
    start.engine.Tick();
    if (step.reported) expected.push_back(static_cast<std::int64_t>(downloaded));
  }
  EXPECT_EQ(reports, expected);
  start.fake.Reply(start.Pending("big"), tl::FakeHttpClient::Make(200, content.BundleBytes("big")));
  start.engine.TickFrames(3);
  EXPECT_EQ(succeeded, 1);
  EXPECT_EQ(start.assets->loadedBundleCount(), 0u);  // the download was released

  // Nothing left to download: success at once, without a request.
  const int requests = start.BundleRequests();
  // Passes no progress or failure callback, which the manager has to accept.
  start.manager->DownloadDependencies({"data/big"}, [&] { ++succeeded; }, nullptr, nullptr);
  start.engine.TickFrames(3);
  EXPECT_EQ(succeeded, 2);
  EXPECT_EQ(start.BundleRequests(), requests);

  std::int64_t fileSize = 0;
  start.manager->GetFileSize("data/big", [&](std::int64_t s) { fileSize = s; });
  // A size of -1 stands for a key that cannot be resolved, distinct from 0 for nothing left to
  // download.
  start.manager->GetFileSize("../big", [&](std::int64_t s) { EXPECT_EQ(s, -1); });
  start.engine.TickFrames(3);
  EXPECT_EQ(fileSize, 0);
}

TEST(AddressableManager, AFailedDependencyDownloadReportsOnceAndIsReleased) {
  const fs::path root = TempFolder("manager_download_fail");
  ContentFolder content(root / "content");
  const tl::Catalog catalog = WriteLobbyContent(content);

  struct Case {
    const char* name;
    // Decides which message arrives: an early failure carries the bundle's own error, while one
    // that comes as the whole operation ends gives the general retry text.
    bool prefabsFirst;     // the failing bundle ends while the other is still coming
    std::string expected;  // what onFail receives
  };
  const Case cases[] = {
      {"fails at the end", false, "Operation failed, Please retry again!"},
      {"fails midway", true, "Bundle lobby_prefabs.tlbundle could not be downloaded: HTTP status 404"},
  };
  for (const Case& c : cases) {
    // Each case has its own data folder, so a bundle stored by the first does not spare the second
    // a download.
    FakeStart start(root / c.name, catalog.ToJson());
    std::vector<std::string> failures;
    int succeeded = 0;
    start.manager->DownloadDependencies({"prefabs/panel"}, [&] { ++succeeded; }, nullptr,
                                        [&](const std::string& why) { failures.push_back(why); });
    start.engine.TickFrames(3);
    ASSERT_NE(start.Pending("lobby_prefabs"), 0u) << c.name;
    if (c.prefabsFirst) {
      start.fake.Reply(start.Pending("lobby_prefabs"), tl::FakeHttpClient::Make(404, ""));
      start.engine.TickFrames(2);
      // The other bundle arrives after the failure was reported; it must not bring a second report
      // or a success.
      start.fake.Reply(start.Pending("lobby_ui"), tl::FakeHttpClient::Make(200, content.BundleBytes("lobby_ui")));
    } else {
      // Both replies are given without a tick between them, so the manager sees the operation
      // already finished when it next looks.
      start.fake.Reply(start.Pending("lobby_ui"), tl::FakeHttpClient::Make(200, content.BundleBytes("lobby_ui")));
      start.fake.Reply(start.Pending("lobby_prefabs"), tl::FakeHttpClient::Make(404, ""));
    }
    start.engine.TickFrames(4);
    EXPECT_EQ(failures, std::vector<std::string>{c.expected}) << c.name;
    EXPECT_EQ(succeeded, 0) << c.name;
    EXPECT_EQ(start.assets->loadedBundleCount(), 0u) << c.name;  // released on this path too
  }
}

TEST(AddressableManager, SizeToStringUsesWholeUnitsOf1024) {
  struct Case {
    std::int64_t size;
    const char* text;
  };
  // The unit is the largest power of 1024 that fits the magnitude, and the rest is cut off, not
  // rounded: 1536 is 1.5 KB and prints 1 KB, and 1048575 stays 1023 KB. The sign does not affect
  // the unit, so -2048 is -2 KB. At the ends of the range, 2^63 - 1 is just under 8 EB and prints
  // 7, while -2^63 is exactly -8 EB, a value whose magnitude does not fit in the signed type.
  const Case cases[] = {
      {0, "0 B"},
      {1, "1 B"},
      {1023, "1023 B"},
      {1024, "1 KB"},
      {1536, "1 KB"},
      {1048575, "1023 KB"},
      {1048576, "1 MB"},
      {-1, "-1 B"},
      {-2048, "-2 KB"},
      {std::int64_t{1} << 30, "1 GB"},
      {(std::int64_t{1} << 40) - 1, "1023 GB"},
      {std::int64_t{1} << 40, "1 TB"},
      {std::int64_t{1} << 50, "1 PB"},
      {(std::int64_t{1} << 60) - 1, "1023 PB"},
      {std::int64_t{1} << 60, "1 EB"},
      {std::numeric_limits<std::int64_t>::max(), "7 EB"},
      {std::numeric_limits<std::int64_t>::min(), "-8 EB"},
  };
  for (const Case& c : cases) EXPECT_EQ(AddressableManager::SizeToString(c.size), c.text) << c.size;
}

}  // namespace
