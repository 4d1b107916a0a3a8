#pragma once

#include "engine/core/engine.hpp"
#include "engine/net/http_client.hpp"

namespace tl {

/// Puts an HttpClient into the frame: polls it at the start of every frame of `engine`, so replies
/// reach their callbacks on the main thread, and offers it as the engine's HttpClient service.
/// Both end when this is destroyed; the client is not owned and must outlive it.
class HttpSystem final : public System {
 public:
  HttpSystem(Engine& engine, HttpClient& client);
  ~HttpSystem() override;
  HttpSystem(const HttpSystem&) = delete;
  HttpSystem& operator=(const HttpSystem&) = delete;

  void BeginFrame() override { client_.Poll(); }
  HttpClient& client() { return client_; }

 private:
  Engine& engine_;
  HttpClient& client_;
};

}  // namespace tl
