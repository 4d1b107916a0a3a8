/*
 * Holds the client interface's destructor and its error names; a value outside the enum also reads
 * as "transport error".
 */
#include "engine/net/http_client.hpp"

namespace tl {

HttpClient::~HttpClient() = default;

const char* ToString(HttpError error) {
  switch (error) {
    case HttpError::None: return "ok";
    case HttpError::TimedOut: return "timed out";
    case HttpError::CouldNotConnect: return "could not connect";
    case HttpError::Transport: return "transport error";
  }
  return "transport error";
}

}  // namespace tl
