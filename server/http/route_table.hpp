#pragma once

#include "server/http/call.hpp"

#include <any>
#include <string>
#include <unordered_map>

namespace tls {

/// Who may call an endpoint.
enum class Access {
  Open,           // before a session: no token needed
  Session,        // a live session token of this device
  TakeoverGrant,  // the single-use grant that one-time-password login hands out for a device switch
  OpenOrSession,  // before a session, or within one: a token, when sent, must be a live session of this device
};

/// Work a route does before its transaction, on the request's own thread: whatever needs no stored
/// state (reading and checking the form, parsing JSON, drawing random ids, the fixed part of the
/// reply), so that the one writer spends its time on statements. The handler takes the result from
/// `Call::Prepared`; it still decides in its own order, so every refusal stays where it was.
using Preparer = std::any (*)(const Form& form, const ServerContext& server);

struct Route {
  Access access = Access::Session;
  bool write = true;  // runs in a write transaction
  Handler handler = nullptr;
  bool readsData = true;  // false: an open route that touches no data runs without a transaction
  Preparer prepare = nullptr;
};

/// Endpoint name -> route. Filled once at start, read-only while serving.
class RouteTable {
 public:
  void Add(const std::string& endpoint, Route route) { routes[endpoint] = route; }
  const Route* Find(const std::string& endpoint) const {
    const auto it = routes.find(endpoint);
    return it == routes.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_map<std::string, Route> routes;
};

/// Each resource family adds its endpoints.
void AddAccountRoutes(RouteTable& table);
void AddRunRoutes(RouteTable& table);
void AddCharacterRoutes(RouteTable& table);
void AddStoreRoutes(RouteTable& table);
void AddMissionRoutes(RouteTable& table);
void AddRankingRoutes(RouteTable& table);
void AddReferralRoutes(RouteTable& table);
void AddConfigRoutes(RouteTable& table);
void AddLinkRoutes(RouteTable& table);

}  // namespace tls
