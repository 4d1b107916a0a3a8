#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

/// What every server callback receives.
struct ResponseData {
  /// The HTTP status code; −1 for a reply made up locally.
  int statusCode = -1;
  /// The parsed reply, or {"msg": text} for a local error.
  nlohmann::json jObject = nlohmann::json::object();
  /// The server answered with an error the caller must handle.
  bool isError = false;
  /// The request failed in transport: no connection, time-out, HTTP error status, unreadable body.
  bool isTimeOut = false;
  /// The reply's headers by lower-case name; only valid during the callback.
  std::map<std::string, std::string> responseHeaders;

  /// The header pairs, one "name: value" per line.
  std::string ToPrint() const;
};
