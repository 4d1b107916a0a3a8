#pragma once

#include <optional>
#include <string>

#include "server/http/call.hpp"

namespace tls {

/// The preview page of short link `id` (`GET /l/<id>`), or nothing when there is no such link.
std::optional<std::string> ShortLinkPage(Tx& tx, const Rules& rules, const std::string& id);

/// True for an id as short links have them: 16 letters and digits.
bool IsShortLinkId(const std::string& id);

}  // namespace tls
