// The game's downloadable content end to end: the real tidelark-server serves the baked content
// folder of this build, and the game fetches it by key through the asset gateway, first from the
// server and then, on a second start, from its cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ui/text.hpp"
#include "engine/ui/ui_image.hpp"
#include "game/assets/addressable_manager.hpp"
#include "tests/engine/assets/asset_test_support.hpp"
#include "tests/game/net/server_process.hpp"

namespace {

using namespace tl::assettest;
using tl::AsyncOperationStatus;

const fs::path kContent = fs::path(TL_BINARY_DIR) / "content";
constexpr const char* kMusic = "audio/music_lobby_01";

/// tidelark-server on 127.0.0.1 serving the baked content, with a throw-away data folder.
class ContentServerProcess : public nettest::ServerProcess {
 public:
  ContentServerProcess() : ServerProcess(nlohmann::json::object(), {"--content", kContent.string()}) {}
  std::string CatalogUrl() const { return baseUrl() + "content/catalog.json"; }
};

/// What the bake wrote: the size of each bundle.
std::int64_t BundleSize(const std::string& bundle) {
  const auto catalog = nlohmann::json::parse(ReadAll(kContent / "catalog.json"));
  return catalog["bundles"][bundle]["size"].get<std::int64_t>();
}

/// One start of the game against the server: engine, gateway, catalogue from the server only.
struct GameStart {
  GameStart(const fs::path& data, const ContentServerProcess& server) : start(data) {
    gateway = tl::CreateGameObject("Gateway")->AddComponent<AddressableManager>();
    tl::AssetSystemConfig config;
    config.catalogUrl = server.CatalogUrl();  // no built-in copy: a start that cannot fetch it fails
    init = start.assets->InitializeAsync(config);
  }

  std::int64_t FileSize(std::vector<std::string> keys) {
    std::int64_t size = -2;
    gateway->GetFileSize(std::move(keys), [&size](std::int64_t s) { size = s; });
    EXPECT_TRUE(start.Until([&] { return size != -2; }));
    return size;
  }
  AddressableManager::SpriteHandle Sprite(const std::string& key) {
    AddressableManager::SpriteHandle got;
    gateway->GetSpriteActionForKey(key, [&got](const AddressableManager::SpriteHandle& h) { got = h; });
    EXPECT_TRUE(start.Until([&] { return got.IsValid(); }));
    return got;
  }
  AddressableManager::InstanceHandle Instance(const std::string& key) {
    auto handle = gateway->InstantiateAsyncHandler(key, nullptr, false, true);
    EXPECT_TRUE(start.Done(handle));
    EXPECT_EQ(handle.Status(), AsyncOperationStatus::Succeeded) << handle.OperationException();
    return handle;
  }
  /// The counter's icon shows its art once the gateway delivered the sprite.
  bool IconArrived(tl::GameObject* counter) {
    tl::Transform* icon = counter->transform()->Find("Icon");
    return icon && start.Until([icon] { return static_cast<bool>(icon->GetComponent<tl::UiImage>()->sprite); });
  }

  Start start;
  AddressableManager* gateway = nullptr;
  tl::AsyncOperationHandle<> init;
};

TEST(ContentFromTheServer, AFreshStartDownloadsByKeyAndTheNextStartLoadsTheSameKeysFromTheCache) {
  const fs::path root = TempFolder("content_from_server");
  ContentServerProcess server;
  ASSERT_TRUE(server.running()) << "tidelark-server did not start";
  const fs::path data = root / "game";
  const std::int64_t uiSize = BundleSize("lobby_ui");
  const std::int64_t prefabsSize = BundleSize("lobby_prefabs");
  const std::int64_t audioSize = BundleSize("lobby_audio");
  const std::vector<std::string> keys = {"ui/button_green", "ui/balance_counter"};

  {
    GameStart first(data, server);
    ASSERT_TRUE(first.start.Done(first.init));
    ASSERT_EQ(first.init.Status(), AsyncOperationStatus::Succeeded) << first.init.OperationException();
    EXPECT_EQ(first.start.assets->catalogSource(), tl::CatalogSource::Remote);
    EXPECT_EQ(first.FileSize(keys), uiSize + prefabsSize);  // the prefab's bundle needs the UI one

    // A sprite by key: its bundle comes from the server, and the load's download status says how much.
    const auto sprite = first.Sprite("ui/button_green");
    ASSERT_EQ(sprite.Status(), AsyncOperationStatus::Succeeded) << sprite.OperationException();
    ASSERT_TRUE(sprite.Result());
    EXPECT_EQ(sprite.Result()->rect.w, 256);
    EXPECT_EQ(sprite.Result()->rect.h, 96);
    const tl::DownloadStatus spriteStatus = sprite.GetDownloadStatus();
    EXPECT_EQ(spriteStatus.TotalBytes, static_cast<std::uint64_t>(uiSize));
    EXPECT_EQ(spriteStatus.DownloadedBytes, spriteStatus.TotalBytes);
    EXPECT_EQ(first.start.assets->bundleDownloads(), 1);

    // The lobby music's bundle, downloaded with progress reports as the loading screen shows them.
    // libcurl reads a bounded amount per poll, so a bundle of megabytes arrives over several frames.
    struct Report {
      std::int64_t total, downloaded;
      float percent;
    };
    std::vector<Report> reports;
    bool downloaded = false;
    std::string failure;
    first.gateway->DownloadDependencies(
        {kMusic}, [&] { downloaded = true; },
        [&](std::int64_t total, std::int64_t bytes, float percent) { reports.push_back({total, bytes, percent}); },
        [&](const std::string& why) { failure = why; });
    ASSERT_TRUE(first.start.Until([&] { return downloaded || !failure.empty(); }));
    ASSERT_TRUE(downloaded) << failure;
    ASSERT_GT(audioSize, 4 << 20);
    EXPECT_FALSE(reports.empty());
    Report last{0, 0, 0.f};
    for (const Report& r : reports) {
      EXPECT_EQ(r.total, audioSize);
      EXPECT_GT(r.downloaded, last.downloaded);
      EXPECT_LT(r.downloaded, audioSize);
      EXPECT_FLOAT_EQ(r.percent, static_cast<float>(static_cast<double>(r.downloaded) / static_cast<double>(audioSize)));
      last = r;
    }
    EXPECT_EQ(first.start.assets->bundleDownloads(), 2);

    // The prefab's own bundle comes down with the instantiation; its dependency is already here.
    auto counter = first.Instance("ui/balance_counter");
    EXPECT_EQ(first.start.assets->bundleDownloads(), 3);
    EXPECT_EQ(first.start.assets->downloadedBytes(), static_cast<std::uint64_t>(uiSize + audioSize + prefabsSize));
    tl::GameObject* made = counter.Result().Get();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), "BalanceCounter");
    EXPECT_EQ(made->transform()->Find("Value")->GetComponent<tl::Text>()->text, "0");
    EXPECT_TRUE(first.IconArrived(made));
    first.gateway->ReleaseInstance(made);
    first.start.engine.Tick();
    EXPECT_EQ(first.FileSize(keys), 0);
    for (const char* bundle : {"lobby_ui", "lobby_audio", "lobby_prefabs"}) {
      EXPECT_TRUE(fs::is_regular_file(first.start.assets->CachedBundlePath(bundle))) << bundle;
    }
  }

  GameStart second(data, server);
  ASSERT_TRUE(second.start.Done(second.init));
  EXPECT_EQ(second.start.assets->catalogSource(), tl::CatalogSource::Remote);
  EXPECT_EQ(second.FileSize({"ui/button_green", "ui/balance_counter", kMusic}), 0);
  const auto sprite = second.Sprite("ui/button_green");
  ASSERT_EQ(sprite.Status(), AsyncOperationStatus::Succeeded) << sprite.OperationException();
  EXPECT_EQ(sprite.GetDownloadStatus().TotalBytes, 0u);
  auto counter = second.Instance("ui/balance_counter");
  ASSERT_NE(counter.Result().Get(), nullptr);
  EXPECT_TRUE(second.IconArrived(counter.Result().Get()));
  auto music = second.gateway->LoadAssetHandler<tl::AudioClip>(kMusic);
  ASSERT_TRUE(second.start.Done(music));
  EXPECT_EQ(music.Status(), AsyncOperationStatus::Succeeded) << music.OperationException();
  EXPECT_EQ(second.start.assets->bundleDownloads(), 0);
  EXPECT_EQ(second.start.assets->downloadedBytes(), 0u);
  // The first start saved its uses on the last-use list as it ended.
  const auto list = nlohmann::json::parse(ReadAll(data / "customCacheAdderessable.json"));
  std::vector<std::string> listed;
  for (const auto& record : list["data"]) listed.push_back(record["cacheKey"]);
  for (const char* key : {"ui/button_green", "ui/balance_counter", "ui/icon_coin"}) {
    EXPECT_NE(std::find(listed.begin(), listed.end(), key), listed.end()) << key;
  }
}

}  // namespace
