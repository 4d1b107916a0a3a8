/*
 * Runs image requests of the network manager against a scripted HTTP client and a real folder on
 * disk, and checks what reaches the callback, the network and the cache. The fixture installs the
 * services the manager looks up and starts a request as a routine on a bare component. A test then
 * answers the pending request by hand and ticks frames so that the routine can resume and call
 * back. The digest of an address names its cache file, which is how the tests find on disk what
 * was stored.
 */
#include <gtest/gtest.h>

#include "engine/platform/recording_log_sink.hpp"

#include <filesystem>

#include "engine/core/component.hpp"
#include "engine/net/fake_http_client.hpp"
#include "engine/render/image_codec.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/sprite.hpp"
#include "engine/storage/data_folder.hpp"
#include "engine/storage/file_io.hpp"
#include "game/net/network_manager.hpp"
#include "tests/game/net/network_test_support.hpp"

namespace {

namespace fs = std::filesystem;

/// Runs routines for the test.
struct Runner : tl::Component {};

/// A PNG of `w` × `h` pixels, as bytes.
std::string PngBytes(int w, int h, const fs::path& scratch) {
  tl::Image image;
  image.width = w;
  image.height = h;
  image.rgba.assign(static_cast<size_t>(w) * h * 4, 200);
  const fs::path file = scratch / "image.png";
  EXPECT_FALSE(tl::WritePng(image, file.string()).has_value());
  return tl::ReadFile(file.string()).bytes;
}

class TextureRequestTest : public ::testing::Test {
 protected:
  // The process id and the test's name keep the folders of parallel runs apart. Members are built
  // in the order of their declaration, so the root is ready before the folder opens on it, and the
  // client before the frame that takes it.
  TextureRequestTest()
      : root(fs::temp_directory_path() / ("tl-texture-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        folder(OpenFolder(root)),
        frame(client, NetworkSO{}),
        render(renderer) {
    frame.engine.SetService<tl::RenderSystem>(&render);
    // The data folder is a service the app installs before the managers wake; re-wake ours.
    frame.engine.SetService<tl::DataFolder>(&*folder);
    frame.net->Awake();
    runner = tl::CreateGameObject("Runner")->AddComponent<Runner>();
    png = PngBytes(3, 2, root);
  }
  ~TextureRequestTest() override {
    // The render system is declared after the frame and so destroyed before it; clearing the
    // service keeps the engine from holding a pointer to a dead object.
    frame.engine.SetService<tl::RenderSystem>(nullptr);
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  static std::optional<tl::DataFolder> OpenFolder(const fs::path& path) {
    auto opened = tl::DataFolder::Open(path.string());
    EXPECT_TRUE(opened.ok()) << opened.status.message;
    return opened.folder;
  }

  // `called` is kept apart from `ok` so that a test can tell a request still waiting from one that
  // ended in failure.
  struct Outcome {
    bool called = false;
    bool ok = false;
    std::shared_ptr<tl::Sprite> sprite;
  };

  // The callback writes through a reference, so `out` must live until the request has ended or
  // been stopped.
  tl::RoutineHandle Start(const std::string& url, Outcome& out, bool cache = true, float delay = 0) {
    return runner->StartRoutine(frame.net->GetTextureRequest(
        url,
        [&out](bool ok, std::shared_ptr<tl::Sprite> sprite) {
          out.called = true;
          out.ok = ok;
          out.sprite = std::move(sprite);
        },
        cache, delay));
  }

  std::string CacheFile(const std::string& url) const { return frame.net->GetCacheFilePath() + NetworkManager::CreateMD5(url); }

  fs::path root;
  std::optional<tl::DataFolder> folder;
  tl::FakeHttpClient client;
  nettest::NetworkFrame frame;
  tl::NullRenderer renderer;
  tl::RenderSystem render;
  Runner* runner = nullptr;
  std::string png;
};

TEST(CreateMD5, IsTheUpperCaseDigestOfTheExactText) {
  EXPECT_EQ(NetworkManager::CreateMD5(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(NetworkManager::CreateMD5("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_NE(NetworkManager::CreateMD5("http://a/Pic.png"), NetworkManager::CreateMD5("http://a/pic.png"));
}

TEST_F(TextureRequestTest, ADownloadIsCachedUnderItsDigestAndThenServedWithoutTheNetwork) {
  const std::string url = "http://127.0.0.1:9/content/images/profile/m01.png";
  EXPECT_EQ(frame.net->GetCacheFilePath(), folder->persistentDataPath() + "/downloadCache/");
  Outcome first;
  Start(url, first);
  ASSERT_EQ(client.pending().size(), 1u);
  EXPECT_EQ(client.pending()[0].request.method, tl::HttpMethod::Get);
  EXPECT_EQ(client.pending()[0].request.url, url);
  client.ReplyOldest(tl::FakeHttpClient::Make(200, png));
  frame.engine.TickFrames(2);
  ASSERT_TRUE(first.called && first.ok && first.sprite);
  EXPECT_EQ(first.sprite->textureSize, glm::ivec2(3, 2));
  EXPECT_EQ(first.sprite->pivot, glm::vec2(0.5f, 0.5f));
  EXPECT_EQ(tl::ReadFile(CacheFile(url)).bytes, png);
  EXPECT_TRUE(frame.net->CheckIsFileExists(url));
  // The query is part of the digested text, so the same picture with another version is a separate
  // cache entry.
  EXPECT_FALSE(frame.net->CheckIsFileExists(url + "?v=2"));
  for (const auto& entry : fs::directory_iterator(frame.net->GetCacheFilePath())) {
    EXPECT_EQ(entry.path().filename().string(), NetworkManager::CreateMD5(url)) << "no temporary file is left";
  }

  // Cached: at once, even with a delay, and nothing is sent.
  Outcome second;
  Start(url, second, true, 5.f);
  EXPECT_TRUE(second.called && second.ok && second.sprite);
  EXPECT_EQ(client.sent().size(), 1u);
}

TEST_F(TextureRequestTest, ACachedFileThatDoesNotDecodeIsDownloadedAgainAndReplaced) {
  const std::string url = "https://cdn.tidelark.test/p.png";
  fs::create_directories(frame.net->GetCacheFilePath());
  // Half a PNG still has its signature but cannot be decoded, so the file's existence alone must
  // not count as a hit.
  ASSERT_TRUE(tl::WriteFileAtomic(CacheFile(url), png.substr(0, png.size() / 2)).ok());
  Outcome out;
  Start(url, out);
  EXPECT_FALSE(out.called);
  ASSERT_EQ(client.pending().size(), 1u);
  client.ReplyOldest(tl::FakeHttpClient::Make(200, png));
  frame.engine.TickFrames(2);
  EXPECT_TRUE(out.ok && out.sprite);
  EXPECT_EQ(tl::ReadFile(CacheFile(url)).bytes, png);
}

TEST_F(TextureRequestTest, FailedDownloadsCallBackFalseAndCacheNothing) {
  struct Case {
    const char* name;
    std::string url;
    std::optional<tl::HttpResponse> reply;  // none: nothing may be sent
  };
  const Case cases[] = {
      {"not found", "https://cdn.tidelark.test/a.png", tl::FakeHttpClient::Make(404, png)},
      {"not an image", "https://cdn.tidelark.test/b.png", tl::FakeHttpClient::Make(200, "<html></html>")},
      {"time-out", "https://cdn.tidelark.test/c.png", tl::FakeHttpClient::Fail(tl::HttpError::TimedOut)},
      {"plain http to another host", "http://cdn.tidelark.test/d.png", std::nullopt},
      {"not http", "file:///etc/hostname", std::nullopt},
  };
  for (const Case& c : cases) {
    // The client serves the whole table, so the count is compared with its value before this case
    // and not with zero.
    const size_t sentBefore = client.sent().size();
    Outcome out;
    Start(c.url, out);
    if (c.reply) {
      ASSERT_TRUE(client.ReplyOldest(*c.reply)) << c.name;
    } else {
      EXPECT_EQ(client.sent().size(), sentBefore) << c.name;
    }
    frame.engine.TickFrames(2);
    EXPECT_TRUE(out.called && !out.ok && !out.sprite) << c.name;
    EXPECT_FALSE(fs::exists(CacheFile(c.url))) << c.name;
  }
}

TEST_F(TextureRequestTest, AFailedDownloadNamesTheAddressWithoutItsQuery) {
  tl::RecordingLogSink logs;
  Outcome out;
  Start("http://127.0.0.1:9/content/images/profile/m01.png?sig=s3cr", out);
  client.ReplyOldest(tl::FakeHttpClient::Make(404, "not found"));
  frame.engine.TickFrames(2);
  EXPECT_TRUE(out.called && !out.ok);
  EXPECT_TRUE(logs.Contains("Image download failed: HTTP 404 from http://127.0.0.1:9/content/images/profile/m01.png"));
  // A query can hold a signature, so the search covers the other lines too and not just the
  // failure's.
  for (const auto& line : logs.lines) EXPECT_EQ(line.message.find("s3cr"), std::string::npos) << line.message;
}

TEST_F(TextureRequestTest, TheDelayIsWaitedInRealTimeBeforeSending) {
  // At scale 0 game time stands still, so a delay counted in it would not end. The scale is
  // global, hence the reset at the end.
  tl::Time::SetTimeScale(0.f);
  Outcome out;
  Start("https://cdn.tidelark.test/e.png", out, false, 1.f);
  frame.engine.TickFrames(30);  // half a second
  EXPECT_TRUE(client.sent().empty());
  // 30 + 40 frames of 1/60 s make about 1.17 s, past the one-second delay.
  frame.engine.TickFrames(40);
  EXPECT_EQ(client.sent().size(), 1u);
  tl::Time::SetTimeScale(1.f);
}

TEST_F(TextureRequestTest, StoppingTheRoutineCancelsTheDownload) {
  Outcome out;
  tl::RoutineHandle handle = Start("https://cdn.tidelark.test/f.png", out);
  ASSERT_EQ(client.InFlight(), 1u);
  runner->StopRoutine(handle);
  // Stopping the routine takes its request out of flight, and the callback stays silent instead of
  // reporting a failure.
  EXPECT_EQ(client.InFlight(), 0u);
  EXPECT_FALSE(out.called);
}

TEST_F(TextureRequestTest, WithoutCachingNothingIsWritten) {
  const std::string url = "https://cdn.tidelark.test/g.png";
  Outcome out;
  Start(url, out, false);
  client.ReplyOldest(tl::FakeHttpClient::Make(200, png));
  frame.engine.TickFrames(2);
  EXPECT_TRUE(out.ok);
  EXPECT_FALSE(fs::exists(CacheFile(url)));
}

}  // namespace
