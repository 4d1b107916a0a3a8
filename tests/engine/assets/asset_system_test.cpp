/*
 * Runs AssetSystem against a small baked content folder, either served by a local HTTP server or
 * read directly from disk. A test writes the content, builds a Start, calls InitializeAsync,
 * queues requests and ticks the engine through Done until a handle completes. Outcomes are checked
 * on the handles, in the files of the data folder and in the request counts of the server. A
 * further Start on the same data folder acts as a restart of the game that finds the earlier
 * cache.
 */
#include "engine/assets/asset_system.hpp"

#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "tests/engine/assets/asset_test_support.hpp"

namespace tl {
namespace {

using namespace assettest;

// Names the same catalogue twice, by URL and as the built-in file, so catalogSource is what tells
// which one was used. No local content folder is set, so bundles have to come over HTTP or from
// the cache.
AssetSystemConfig ServerConfig(ContentServer& server, const ContentFolder& content) {
  AssetSystemConfig config;
  config.catalogUrl = server.CatalogUrl();
  config.builtinCatalogPath = (content.root / "catalog.json").string();
  return config;
}

TEST(AssetSystem, FetchesTheCatalogueDownloadsOnceAndLoadsFromTheCacheOnTheNextStart) {
  const fs::path root = TempFolder("cache_round_trip");
  ContentFolder content(root / "content");
  const Catalog catalog = WriteLobbyContent(content);
  ContentServer server(content.root);
  // Sizes are taken from the catalogue just written, so the expectations follow the baked bytes
  // instead of fixed numbers.
  const std::uint64_t uiSize = catalog.bundles.at("lobby_ui").size;
  const std::uint64_t bothSizes = uiSize + catalog.bundles.at("lobby_prefabs").size;

  {
    // The inner scope ends this start, and with it the engine, before a second one opens the same
    // data folder.
    Start start(root / "data");
    auto init = start.assets->InitializeAsync(ServerConfig(server, content));
    ASSERT_TRUE(start.Done(init));
    EXPECT_EQ(init.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(start.assets->catalogSource(), CatalogSource::Remote);

    auto size = start.assets->GetDownloadSizeAsync({"prefabs/panel", "ui/icon_coin"});
    ASSERT_TRUE(start.Done(size));
    // The panel needs lobby_prefabs and, as its dependency, lobby_ui, which also holds the coin. A
    // bundle reached by two keys is counted once.
    EXPECT_EQ(size.Result(), static_cast<std::int64_t>(bothSizes));

    auto sprite = start.assets->LoadAssetAsync<Sprite>("ui/button_green");
    // Loading advances with engine ticks, so a handle is still pending right after the call.
    EXPECT_FALSE(sprite.IsDone());
    ASSERT_TRUE(start.Done(sprite));
    ASSERT_EQ(sprite.Status(), AsyncOperationStatus::Succeeded) << sprite.OperationException();
    EXPECT_EQ(sprite.Result()->textureSize, glm::ivec2(64, 24));
    EXPECT_EQ(sprite.Result()->pixelsPerUnit, 50.f);
    EXPECT_EQ(sprite.Result()->border, glm::vec4(8.f));
    const DownloadStatus progress = sprite.GetDownloadStatus();
    // Progress is measured in whole bundles: loading one sprite reports the size of all of
    // lobby_ui.
    EXPECT_EQ(progress.TotalBytes, uiSize);
    EXPECT_EQ(progress.DownloadedBytes, uiSize);
    EXPECT_TRUE(progress.IsDone);
    EXPECT_FLOAT_EQ(progress.Percent(), 1.f);

    GameObject* parent = CreateGameObject("Canvas");
    // Moving the parent off the origin makes local and world positions differ, so the check below
    // proves that the prefab's own position is applied relative to the parent.
    parent->transform()->SetPosition({10, 0, 0});
    auto panel = start.assets->InstantiateAsync("prefabs/panel", parent->transform());
    ASSERT_TRUE(start.Done(panel));
    ASSERT_EQ(panel.Status(), AsyncOperationStatus::Succeeded) << panel.OperationException();
    GameObject* made = panel.Result();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->transform()->parent(), parent->transform());
    EXPECT_EQ(made->transform()->localPosition(), glm::vec3(1, 2, 0));
    ASSERT_EQ(made->transform()->childCount(), 2);
    // Child 0 is the panel's plain "Title" object. Child 1 refers to the prefab ui/badge, which
    // can be built here because lobby_ui is loaded as a dependency.
    EXPECT_EQ(made->transform()->GetChild(1)->gameObject()->name(), "Badge");  // nested, from the other bundle

    EXPECT_EQ(start.assets->bundleDownloads(), 2);
    EXPECT_EQ(server.Hits("lobby_ui.tlbundle"), 1);  // the sprite's download served the prefab's dependency
    EXPECT_TRUE(fs::exists(start.assets->CachedBundlePath("lobby_ui")));
  }

  // Remembered so that the second start can be shown to add no bundle requests at all.
  const int bundleHitsBefore = server.BundleHits();
  Start second(root / "data");
  auto init = second.assets->InitializeAsync(ServerConfig(server, content));
  // Requests may be queued straight after InitializeAsync without waiting for it; they finish once
  // the catalogue is there.
  auto size = second.assets->GetDownloadSizeAsync({"prefabs/panel", "ui/button_green"});
  auto sprite = second.assets->LoadAssetAsync<Sprite>("ui/button_green");
  auto panel = second.assets->InstantiateAsync("prefabs/panel");
  ASSERT_TRUE(second.Done(panel));
  ASSERT_TRUE(second.Done(sprite));
  // The catalogue is asked for at each start, hence 2, while the bundles come from the cache.
  EXPECT_EQ(server.Hits("catalog.json"), 2);
  EXPECT_EQ(size.Result(), 0);
  EXPECT_EQ(sprite.Status(), AsyncOperationStatus::Succeeded);
  EXPECT_EQ(panel.Status(), AsyncOperationStatus::Succeeded);
  // Nothing had to be downloaded for this load, so its total is 0 and not the size of the bundle.
  EXPECT_EQ(sprite.GetDownloadStatus().TotalBytes, 0u);
  EXPECT_EQ(second.assets->bundleDownloads(), 0);
  EXPECT_EQ(server.BundleHits(), bundleHitsBefore);
}

TEST(AssetSystem, ACorruptedCachedBundleIsDownloadedAgainAndATamperedDownloadIsRefused) {
  const fs::path root = TempFolder("corrupt_cache");
  ContentFolder content(root / "content");
  const Catalog catalog = WriteLobbyContent(content);
  const std::string good = content.BundleBytes("lobby_ui");
  ContentServer server(content.root);
  std::string cachedPath;
  {
    Start start(root / "data");
    start.assets->InitializeAsync(ServerConfig(server, content));
    auto load = start.assets->LoadAssetAsync<Sprite>("ui/icon_coin");
    ASSERT_TRUE(start.Done(load));
    // Copied out because the asset system that knows the path ends with this scope, and the file
    // is altered while no engine is running.
    cachedPath = start.assets->CachedBundlePath("lobby_ui");
  }
  std::string corrupted = good;
  // XOR with a non-zero value is sure to change the byte and keeps the length, so comparing sizes
  // would not reveal the damage; the content itself has to be checked.
  corrupted[corrupted.size() / 2] ^= 0x5a;
  WriteAll(cachedPath, corrupted);

  {
    Start start(root / "data");
    start.assets->InitializeAsync(ServerConfig(server, content));
    auto size = start.assets->GetDownloadSizeAsync({"ui/icon_coin"});
    auto load = start.assets->LoadAssetAsync<Sprite>("ui/icon_coin");
    ASSERT_TRUE(start.Done(load));
    // A damaged file does not count as cached: the full size of the bundle is reported as still to
    // be downloaded.
    EXPECT_EQ(size.Result(), static_cast<std::int64_t>(catalog.bundles.at("lobby_ui").size));
    EXPECT_EQ(load.Status(), AsyncOperationStatus::Succeeded) << load.OperationException();
    EXPECT_EQ(start.assets->bundleDownloads(), 1);
    // The new download has replaced the damaged file, byte for byte.
    EXPECT_EQ(ReadAll(cachedPath), good);
  }

  // The server now hands out bytes that do not match the catalogue it gave: nothing is kept.
  fs::remove(cachedPath);
  // Changes the bundle but not catalog.json, so the digest that the server announces no longer
  // fits the bytes it sends.
  WriteAll(content.root / "lobby_ui.tlbundle", corrupted);
  Start start(root / "data");
  AssetSystemConfig config = ServerConfig(server, content);
  start.assets->InitializeAsync(config);
  auto load = start.assets->LoadAssetAsync<Sprite>("ui/icon_coin");
  ASSERT_TRUE(start.Done(load));
  EXPECT_EQ(load.Status(), AsyncOperationStatus::Failed);
  EXPECT_NE(load.OperationException().find("does not match the catalogue"), std::string::npos) << load.OperationException();
  EXPECT_FALSE(fs::exists(cachedPath));
}

TEST(AssetSystem, RefusesBadKeysBeforeTheyReachAPathOrTheServer) {
  const fs::path root = TempFolder("bad_keys");
  ContentFolder content(root / "content");
  WriteLobbyContent(content);
  ContentServer server(content.root);
  Start start(root / "data");
  // Waits for the catalogue first, so the failures below come from the keys and not from the
  // start.
  ASSERT_TRUE(start.Done(start.assets->InitializeAsync(ServerConfig(server, content))));

  struct Case {
    std::string key;
    std::string error;
  };
  // The first five keys are refused for their form. The last one is well formed but not in the
  // catalogue, and its message names the key.
  const Case cases[] = {
      {"../lobby_ui", "Invalid asset key"},
      {"ui/../../secret", "Invalid asset key"},
      {"/etc/passwd", "Invalid asset key"},
      {"", "Invalid asset key"},
      {"ui/icon coin", "Invalid asset key"},
      {"ui/missing", "No asset with key 'ui/missing'"},
  };
  for (const auto& c : cases) {
    auto load = start.assets->LoadAssetAsync<Sprite>(c.key);
    auto clear = start.assets->ClearDependencyCacheAsync(c.key);
    auto size = start.assets->GetDownloadSizeAsync({c.key});
    // The list starts with a good key; one bad key is enough to fail the whole operation.
    auto download = start.assets->DownloadDependenciesAsync({"ui/icon_coin", c.key});
    auto made = start.assets->InstantiateAsync(c.key);
    // Waits for the request issued last. The loop below then requires the earlier ones to be done
    // as well.
    ASSERT_TRUE(start.Done(made)) << c.key;
    // The typed handles are converted to the untyped form so that one loop can check them all;
    // download is already untyped.
    for (const AsyncOperationHandle<>& op : {AsyncOperationHandle<>(load), AsyncOperationHandle<>(clear),
                                             AsyncOperationHandle<>(size), download, AsyncOperationHandle<>(made)}) {
      EXPECT_TRUE(op.IsDone()) << c.key;
      EXPECT_EQ(op.Status(), AsyncOperationStatus::Failed) << c.key;
      EXPECT_EQ(op.OperationException(), c.error) << c.key;
    }
    // The result can be read after a failure and is false, so a caller who looks at the value
    // alone is not told that something was cleared.
    EXPECT_FALSE(clear.Result());
  }
  // The wrong type for a known key.
  auto wrong = start.assets->LoadAssetAsync<AudioClip>("ui/icon_coin");
  ASSERT_TRUE(start.Done(wrong));
  EXPECT_EQ(wrong.OperationException(), "'ui/icon_coin' is a sprite, not a audio");
  // Not even the good key in the lists caused a request: keys and types are checked before a
  // bundle is fetched.
  EXPECT_EQ(server.BundleHits(), 0);
  EXPECT_FALSE(fs::exists(root / "secret"));
}

TEST(AssetSystem, OfflineStartsUseTheBuiltInCatalogueAndALocalFolderLoadsEveryType) {
  const fs::path root = TempFolder("offline");
  ContentFolder content(root / "content");
  WriteLobbyContent(content);
  Start start(root / "data");
  AssetSystemConfig config;
  config.catalogUrl = "http://127.0.0.1:9/content/catalog.json";  // nothing listens there
  config.builtinCatalogPath = (content.root / "catalog.json").string();
  // With a local folder the bundles are read in place, so the download size below is 0 although
  // the data folder is empty.
  config.localContentFolder = content.root.string();
  auto init = start.assets->InitializeAsync(config);
  auto size = start.assets->GetDownloadSizeAsync({"prefabs/panel"});
  auto texture = start.assets->LoadAssetAsync<TextureAsset>("ui/backdrop");
  auto clip = start.assets->LoadAssetAsync<AudioClip>("audio/click");
  auto rules = start.assets->LoadAssetAsync<JsonAsset>("data/rules");
  auto skin = start.assets->LoadAssetAsync<MaterialInfo>("ui/skin");
  auto credits = start.assets->LoadAssetAsync<TextAsset>("text/credits");
  auto board = start.assets->LoadAssetAsync<GltfAsset>("models/board");
  // A location carries key, type and bundle together and is accepted in place of a plain key.
  auto prefab = start.assets->LoadAssetAsync<PrefabAsset>(ResourceLocation{"prefabs/panel", AssetType::Prefab, "lobby_prefabs"});
  ASSERT_TRUE(start.Done(prefab));
  ASSERT_TRUE(start.Done(board));
  EXPECT_EQ(init.Status(), AsyncOperationStatus::Succeeded);
  EXPECT_EQ(start.assets->catalogSource(), CatalogSource::Builtin);
  EXPECT_EQ(size.Result(), 0);
  EXPECT_EQ(texture.Result()->size, glm::ivec2(32, 18));
  EXPECT_EQ(clip.Result()->frames(), 800u);
  EXPECT_EQ(rules.Result()->value.at("limit"), 3);
  EXPECT_FLOAT_EQ(skin.Result()->baseColor[2], 0.25f);
  EXPECT_EQ(credits.Result()->text, "made by the team");
  // The fixture's model is an eight-byte stub, so the test compares just its leading marker and
  // not a parsed model.
  EXPECT_EQ(board.Result()->bytes.substr(0, 4), "glTF");
  EXPECT_EQ(prefab.Result()->document.at("name"), "Panel");
  EXPECT_EQ(start.assets->bundleDownloads(), 0);
  EXPECT_FALSE(fs::exists(root / "data" / "bundles"));  // a local folder needs no cache

  // Neither a server nor a built-in copy: every request fails with the reason.
  Start lost(root / "data2");
  // The URL still leads nowhere and now the built-in file is missing too. The local content folder
  // stays set, which shows that bundles on disk do not replace a catalogue.
  config.builtinCatalogPath = (root / "missing.json").string();
  auto failedInit = lost.assets->InitializeAsync(config);
  // Queued behind an initialisation that fails; the load completes with that reason instead of
  // waiting forever.
  auto load = lost.assets->LoadAssetAsync<Sprite>("ui/icon_coin");
  ASSERT_TRUE(lost.Done(load));
  EXPECT_EQ(failedInit.Status(), AsyncOperationStatus::Failed);
  EXPECT_NE(load.OperationException().find("No content catalogue"), std::string::npos) << load.OperationException();
}

TEST(AssetSystem, LoadsAreSharedAndReferenceCountedAndHandlersRunOnce) {
  const fs::path root = TempFolder("refcount");
  ContentFolder content(root / "content");
  WriteLobbyContent(content);
  Start start(root / "data");
  AssetSystemConfig config;
  config.builtinCatalogPath = (content.root / "catalog.json").string();
  config.localContentFolder = content.root.string();
  start.assets->InitializeAsync(config);

  int firstCalls = 0, lateCalls = 0, releasedCalls = 0;
  // Two loads of the same key and type share one operation. The handles compare equal, and each
  // call adds a reference that needs its own release.
  auto a = start.assets->LoadAssetAsync<Sprite>("ui/icon_coin");
  auto b = start.assets->LoadAssetAsync<Sprite>("ui/icon_coin");
  auto dropped = start.assets->LoadAssetAsync<TextAsset>("text/credits");
  a.AddCompleted([&](const AsyncOperationHandle<SpritePtr>& h) {
    ++firstCalls;
    EXPECT_TRUE(h.Result());
  });
  dropped.AddCompleted([&](const AsyncOperationHandle<AssetPtr<TextAsset>>&) { ++releasedCalls; });
  EXPECT_TRUE(start.assets->Release(dropped));  // released before it ran: its handlers never run
  EXPECT_FALSE(dropped.IsValid());
  ASSERT_TRUE(start.Done(a));
  // Extra frames after completion give a handler the chance to run a second time, which the counts
  // below rule out.
  start.engine.TickFrames(2);
  EXPECT_EQ(a, b);
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(releasedCalls, 0);
  // On a finished operation AddCompleted calls the handler at once and returns 0, as there is
  // nothing left to register.
  EXPECT_EQ(a.AddCompleted([&](const AsyncOperationHandle<SpritePtr>&) { ++lateCalls; }), 0u);
  EXPECT_EQ(lateCalls, 1);  // added after completion: runs at once, and only then
  start.engine.TickFrames(2);
  EXPECT_EQ(firstCalls + lateCalls, 2);

  // The texture handle is copied while the sprite is alive, so the renderer can still be asked
  // about it after the release.
  const TextureHandle texture = a.Result()->texture;
  EXPECT_EQ(start.assets->loadedBundleCount(), 1u);
  EXPECT_TRUE(start.assets->Release(a.Result()));  // by the asset: one of the two references
  EXPECT_TRUE(b.IsValid());
  EXPECT_TRUE(start.renderer.TextureSize(texture).has_value());
  EXPECT_TRUE(start.assets->Release(b));
  // a and b name the same operation, so releasing the last reference through b makes a invalid as
  // well. A further release returns false and changes nothing.
  EXPECT_FALSE(a.IsValid());
  EXPECT_FALSE(start.assets->Release(b));
  // The last release frees the texture in the renderer and, as nothing else uses it, unloads the
  // bundle.
  EXPECT_FALSE(start.renderer.TextureSize(texture).has_value());
  EXPECT_EQ(start.assets->loadedBundleCount(), 0u);

  // A new load after the last release starts afresh.
  auto again = start.assets->LoadAssetAsync<Sprite>("ui/icon_coin");
  // Equality is by operation and not by key: the old handle does not come back to life when the
  // same sprite is loaded again.
  EXPECT_NE(again, a);
  ASSERT_TRUE(start.Done(again));
  EXPECT_EQ(again.Status(), AsyncOperationStatus::Succeeded);

  // Instances: tracked ones go with ReleaseInstance, and with their operation.
  GameObject* parent = CreateGameObject("Holder");
  // The position passed here takes the place of the prefab's own (1, 2, 0). The quaternion lists w
  // first, so these values are the identity rotation.
  auto made = start.assets->InstantiateAsync("prefabs/panel", {5, 0, 0}, glm::quat(1, 0, 0, 0), parent->transform());
  ASSERT_TRUE(start.Done(made));
  // A Ref turns false once its object is destroyed, which a raw pointer could not report after the
  // release below.
  Ref<GameObject> instance = made.Result();
  EXPECT_EQ(instance->transform()->position(), glm::vec3(5, 0, 0));
  EXPECT_EQ(start.assets->loadedBundleCount(), 2u);
  // The parent was made with CreateGameObject and is not tracked by the asset system, so it is
  // refused and left alone.
  EXPECT_FALSE(start.assets->ReleaseInstance(parent));
  EXPECT_TRUE(start.assets->ReleaseInstance(instance.Get()));
  EXPECT_FALSE(made.IsValid());
  // The object is checked after a tick, which gives its destruction a frame to complete.
  start.engine.Tick();
  EXPECT_FALSE(instance);
  EXPECT_EQ(start.assets->loadedBundleCount(), 1u);  // the sprite still holds lobby_ui

  // An instance whose parent goes away before it is built fails instead of appearing at the root.
  GameObject* doomed = CreateGameObject("Doomed");
  auto orphan = start.assets->InstantiateAsync("prefabs/panel", doomed->transform());
  // Destroyed before a single tick has run, so the pending request finds its parent gone when it
  // comes to build the instance.
  Destroy(doomed);
  ASSERT_TRUE(start.Done(orphan));
  EXPECT_EQ(orphan.OperationException(), "The parent of the instance was destroyed");
}

TEST(AssetSystem, DownloadsDependenciesWithProgressAndClearsTheirCache) {
  const fs::path root = TempFolder("dependencies");
  ContentFolder content(root / "content");
  const Catalog catalog = WriteLobbyContent(content);
  ContentServer server(content.root);
  Start start(root / "data");
  start.assets->InitializeAsync(ServerConfig(server, content));
  const std::uint64_t total = catalog.bundles.at("lobby_ui").size + catalog.bundles.at("lobby_prefabs").size;

  auto download = start.assets->DownloadDependenciesAsync({"prefabs/panel"});
  EXPECT_EQ(download.GetDownloadStatus().TotalBytes, 0u);  // nothing known before it starts
  ASSERT_TRUE(start.Done(download));
  EXPECT_EQ(download.Status(), AsyncOperationStatus::Succeeded) << download.OperationException();
  EXPECT_EQ(download.GetDownloadStatus().TotalBytes, total);
  EXPECT_EQ(download.GetDownloadStatus().DownloadedBytes, total);
  EXPECT_EQ(start.assets->loadedBundleCount(), 2u);  // held until released
  // Releasing unloads the bundles from memory but keeps their files, which is why the download
  // size asked for next is 0.
  EXPECT_TRUE(start.assets->Release(download));
  EXPECT_EQ(start.assets->loadedBundleCount(), 0u);

  auto size = start.assets->GetDownloadSizeAsync({"prefabs/panel"});
  ASSERT_TRUE(start.Done(size));
  EXPECT_EQ(size.Result(), 0);

  // Clearing the cache of a key drops its bundle and those it depends on.
  auto clear = start.assets->ClearDependencyCacheAsync("prefabs/panel");
  ASSERT_TRUE(start.Done(clear));
  EXPECT_TRUE(clear.Result());
  // The key lives in lobby_prefabs; lobby_ui goes with it because it is a dependency.
  EXPECT_FALSE(fs::exists(start.assets->CachedBundlePath("lobby_ui")));
  EXPECT_FALSE(fs::exists(start.assets->CachedBundlePath("lobby_prefabs")));
  size = start.assets->GetDownloadSizeAsync({"prefabs/panel"});
  ASSERT_TRUE(start.Done(size));
  // With both files gone the full total is due again, the same sum as before the first download.
  EXPECT_EQ(size.Result(), static_cast<std::int64_t>(total));

  // A missing bundle fails the download; the failure is known before the other bundle ends.
  fs::remove(content.root / "lobby_prefabs.tlbundle");
  // The cache was cleared above, so the bundle has to be requested again and the server answers
  // 404 for the removed file.
  auto broken = start.assets->DownloadDependenciesAsync({"prefabs/panel"});
  ASSERT_TRUE(start.Done(broken));
  EXPECT_EQ(broken.Status(), AsyncOperationStatus::Failed);
  EXPECT_NE(broken.OperationException().find("HTTP status 404"), std::string::npos) << broken.OperationException();
}

TEST(AssetSystem, GroupsAndResourceLocations) {
  const fs::path root = TempFolder("groups");
  ContentFolder content(root / "content");
  WriteLobbyContent(content);
  Start start(root / "data");
  AssetSystemConfig config;
  config.builtinCatalogPath = (content.root / "catalog.json").string();
  config.localContentFolder = content.root.string();
  start.assets->InitializeAsync(config);

  // Five keys give two locations: the sound has another type, the unknown key is left out without
  // an error, and the repeated coin is listed once. The order of the request is kept.
  auto locations = start.assets->LoadResourceLocationsAsync({"ui/icon_coin", "audio/click", "ui/missing", "ui/icon_coin",
                                                             "ui/button_green"},
                                                            AssetType::Sprite);
  ASSERT_TRUE(start.Done(locations));
  ASSERT_EQ(locations.Result().size(), 2u);
  EXPECT_EQ(locations.Result()[0].PrimaryKey, "ui/icon_coin");
  EXPECT_EQ(locations.Result()[1].bundle, "lobby_ui");

  auto good = start.assets->CreateGroupOperation(
      {start.assets->LoadAssetAsync<Sprite>("ui/icon_coin"), start.assets->LoadAssetAsync<TextAsset>("text/credits")});
  // One member succeeds and one has an unknown key. The group then fails as a whole and passes on
  // the message of the failed member.
  auto bad = start.assets->CreateGroupOperation(
      {start.assets->LoadAssetAsync<Sprite>("ui/icon_coin"), start.assets->LoadAssetAsync<Sprite>("ui/nope")});
  ASSERT_TRUE(start.Done(good));
  ASSERT_TRUE(start.Done(bad));
  EXPECT_EQ(good.Status(), AsyncOperationStatus::Succeeded);
  EXPECT_EQ(bad.Status(), AsyncOperationStatus::Failed);
  EXPECT_EQ(bad.OperationException(), "No asset with key 'ui/nope'");
}

}  // namespace
}  // namespace tl
