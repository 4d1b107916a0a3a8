#pragma once

#include <string>
#include <string_view>

#include "engine/net/http_client.hpp"

namespace tl {

/// Percent-encodes `text` for a form body: letters, digits and "-._~" stay, a space becomes "+",
/// every other byte becomes %XX (upper-case hex).
std::string FormEscape(std::string_view text);

/// The application/x-www-form-urlencoded body of `fields`: name=value pairs joined by "&".
std::string FormEncode(const HttpFields& fields);

}  // namespace tl
