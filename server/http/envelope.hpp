#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace tls {

/// A reply body. Every reply starts with the envelope keys `status`, `msg` and `response_code`;
/// the endpoint's own keys follow.
using Reply = nlohmann::ordered_json;

/// The request was done: status "S", response_code 1.
Reply Done(const std::string& msg);
/// A business refusal (not enough coins, already claimed, ...): status "S", response_code `code`
/// (never 1), so that the game shows the message instead of its retry popup.
Reply Refused(const std::string& msg, int code = 0);
/// A request the server cannot take (malformed, or the store failed): status "E".
Reply Failed(const std::string& msg);
/// The token was refused: status "UA".
Reply Unauthorised(const std::string& msg);

/// JSON text serialised already (a record written straight as text, a fixed part of the rules),
/// to place in a reply: `ToBody` writes it as it stands. It is opaque to everything else, so only
/// parts no handler reads back go this way. `text` must be one valid JSON value.
Reply RawJson(std::string_view text);

/// Serialises a reply; text that is not valid UTF-8 is replaced rather than thrown on.
std::string ToBody(const Reply& reply);
/// True when `text` is printable ASCII with no quote or backslash: JSON holds it as it stands.
bool IsPlainJsonText(std::string_view text);
/// Appends the serialised `reply` to `out`, as `ToBody` writes it.
void AppendBody(const Reply& reply, std::string& out);

}  // namespace tls
