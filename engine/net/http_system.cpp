/*
 * Ties a client to the engine for this object's lifetime.
 */
#include "engine/net/http_system.hpp"

namespace tl {

HttpSystem::HttpSystem(Engine& engine, HttpClient& client) : engine_(engine), client_(client) {
  engine_.AddSystem(this);
  engine_.SetService<HttpClient>(&client_);
}

HttpSystem::~HttpSystem() {
  // Another client may have become the service since; that one stays.
  if (engine_.Service<HttpClient>() == &client_) engine_.SetService<HttpClient>(nullptr);
  engine_.RemoveSystem(this);
}

}  // namespace tl
