#pragma once
// A small baked content folder, an HTTP server that serves it under /content/ the way the game
// server does, and a headless engine wired to the asset system.
#include <gtest/gtest.h>
#include <httplib.h>
#include <stb/stb_image_write.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/asset_system.hpp"
#include "engine/assets/bundle.hpp"
#include "engine/assets/catalog.hpp"
#include "engine/assets/sha256.hpp"
#include "engine/assets/sprite_info.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/scene.hpp"
#include "engine/net/curl_http_client.hpp"
#include "engine/net/http_system.hpp"
#include "engine/render/null_renderer.hpp"
#include "engine/render/render_system.hpp"
#include "engine/storage/data_folder.hpp"

namespace tl::assettest {

namespace fs = std::filesystem;

inline std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

/// A PNG of `w` × `h` opaque pixels.
inline std::string Png(int w, int h) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(w * h * 4), 0xff);
  std::string out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
      &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

/// A mono 16-bit WAV of `frames` silent frames at 8 kHz.
inline std::string Wav(std::uint32_t frames) {
  auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  const std::uint32_t dataBytes = frames * 2;
  return "RIFF" + u32(36 + dataBytes) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) +
         u16(2) + u16(16) + "data" + u32(dataBytes) + std::string(dataBytes, '\0');
}

/// Bakes bundles and their catalogue into a folder, as the baker lays them out.
class ContentFolder {
 public:
  explicit ContentFolder(fs::path folder) : root(std::move(folder)) { fs::create_directories(root); }

  ContentFolder& Add(const std::string& bundle, BundleEntry entry) {
    bundles[bundle].push_back(std::move(entry));
    return *this;
  }
  ContentFolder& DependOn(const std::string& bundle, const std::string& dependency) {
    dependencies[bundle].push_back(dependency);
    return *this;
  }

  /// Writes every bundle and catalog.json; returns the catalogue.
  Catalog Write() {
    Catalog catalog;
    for (auto& [name, entries] : bundles) {
      BundleWriteResult written = Bundle::Serialize(entries);
      EXPECT_TRUE(written.ok()) << written.message;
      WriteAll(root / Catalog::BundleFileName(name), written.bytes);
      catalog.bundles[name] = CatalogBundle{written.bytes.size(), Sha256Hex(written.bytes), dependencies[name]};
      for (const auto& e : entries) catalog.assets[e.key] = CatalogAsset{name, e.type, e.data.size(), Sha256Hex(e.data)};
    }
    WriteAll(root / "catalog.json", catalog.ToJson());
    return catalog;
  }

  std::string BundleBytes(const std::string& name) const { return ReadAll(root / Catalog::BundleFileName(name)); }

  fs::path root;
  std::map<std::string, std::vector<BundleEntry>> bundles;
  std::map<std::string, std::vector<std::string>> dependencies;
};

inline BundleEntry SpriteEntry(const std::string& key, int w, int h, int border = 0) {
  SpriteInfo info;
  info.width = w;
  info.height = h;
  info.pixelsPerUnit = 50;
  info.borderLeft = info.borderBottom = info.borderRight = info.borderTop = border;
  return BundleEntry{key, AssetType::Sprite, Png(w, h), info.ToJson()};
}

inline BundleEntry PrefabEntry(const std::string& key, const nlohmann::json& doc) {
  return BundleEntry{key, AssetType::Prefab, doc.dump(), {}};
}

/// The fixture content: a UI bundle (sprites, a nested prefab, a sound, data) and a prefab bundle
/// that depends on it.
inline Catalog WriteLobbyContent(ContentFolder& content) {
  content.Add("lobby_ui", SpriteEntry("ui/button_green", 64, 24, 8))
      .Add("lobby_ui", SpriteEntry("ui/icon_coin", 16, 16))
      .Add("lobby_ui", BundleEntry{"ui/backdrop", AssetType::Texture, Png(32, 18), {}})
      .Add("lobby_ui", PrefabEntry("ui/badge", {{"name", "Badge"}}))
      .Add("lobby_ui", BundleEntry{"audio/click", AssetType::Audio, Wav(800), {}})
      .Add("lobby_ui", BundleEntry{"data/rules", AssetType::Json, R"({"limit":3})", {}})
      .Add("lobby_ui", BundleEntry{"ui/skin", AssetType::Material, R"({"baseColor":[1,0.5,0.25,1]})", {}})
      .Add("lobby_ui", BundleEntry{"text/credits", AssetType::Text, "made by the team", {}})
      .Add("lobby_ui", BundleEntry{"models/board", AssetType::Gltf, std::string("glTF\x02\0\0\0", 8), {}});
  content.Add("lobby_prefabs",
              PrefabEntry("prefabs/panel", {{"name", "Panel"},
                                            {"position", {1, 2, 0}},
                                            {"children", {{{"name", "Title"}}, {{"prefab", "ui/badge"}, {"name", "Badge"}}}}}));
  content.DependOn("lobby_prefabs", "lobby_ui");
  return content.Write();
}

/// Serves a folder under GET /content/<path> on 127.0.0.1 (a port of the system's choosing) and
/// counts the requests of each path.
class ContentServer {
 public:
  explicit ContentServer(fs::path folder) : root_(std::move(folder)) {
    server_.set_tcp_nodelay(true);
    server_.new_task_queue = [] { return new httplib::ThreadPool(8); };
    server_.Get(R"(/content/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string rel = req.matches[1];
      {
        std::lock_guard lock(mutex_);
        ++hits_[rel];
      }
      const fs::path file = root_ / rel;
      if (rel.find("..") != std::string::npos || !fs::is_regular_file(file)) {
        res.status = 404;
        return;
      }
      res.set_content(ReadAll(file), "application/octet-stream");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~ContentServer() {
    server_.stop();
    thread_.join();
  }

  std::string CatalogUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/content/catalog.json"; }
  int Hits(const std::string& rel) {
    std::lock_guard lock(mutex_);
    return hits_[rel];
  }
  /// Requests for anything but the catalogue.
  int BundleHits() {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (auto& [path, count] : hits_) n += path == "catalog.json" ? 0 : count;
    return n;
  }

 private:
  fs::path root_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::map<std::string, int> hits_;
};

/// A fresh folder under the build tree for one test.
inline fs::path TempFolder(const std::string& name) {
  fs::path dir = fs::path(TL_BINARY_DIR) / "test-output" / "assets" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

/// One start of the game: a headless engine with a null renderer, a real HTTP client, the data
/// folder and the asset system.
class Start {
 public:
  explicit Start(const fs::path& dataFolder) {
    engine.EnsureModule<RenderSystem>(renderer);
    auto opened = DataFolder::Open(dataFolder.string());
    EXPECT_TRUE(opened.ok()) << opened.status.message;
    folder = std::move(opened.folder);
    engine.SetService<DataFolder>(&*folder);
    engine.scenes().RegisterScene("lobby", 0, [](Scene&) {});
    engine.scenes().LoadScene("lobby");
    engine.Tick();
    assets = &engine.EnsureModule<AssetSystem>(engine);
  }

  /// Runs frames (waiting briefly on the sockets between them) until `done` holds.
  bool Until(const std::function<bool()>& done, int maxFrames = 3000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      client.WaitForActivity(5);
      engine.Tick();
    }
    return done();
  }
  bool Done(const AsyncOperationHandle<>& op) {
    return Until([&] { return op.IsDone(); });
  }

  // The data folder and the renderer outlive the engine, whose shutdown may still save files.
  std::optional<DataFolder> folder;
  NullRenderer renderer;
  Engine engine;
  CurlHttpClient client;
  HttpSystem http{engine, client};
  AssetSystem* assets = nullptr;
};

}  // namespace tl::assettest
