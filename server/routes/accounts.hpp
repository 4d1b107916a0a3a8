#pragma once

#include "server/http/call.hpp"

#include <optional>
#include <string>

namespace tls {

/// Creates an account with the starter characters (the first one selected). Returns it, or
/// nothing when the store refused (the transaction is then failed).
std::optional<Account> CreateAccount(Call& call, const std::string& email, bool guest);

/// Issues a 256-bit token of `kind` for the account on the call's device; only its hash is kept.
std::string IssueToken(Call& call, int64_t accountId, TokenKind kind);

/// How a device id is stored and looked up: its SHA-256, so the table does not hand out ids.
std::string DeviceKey(const std::string& deviceId);

/// The address lower-cased and trimmed when it has the shape the game accepts; nothing otherwise.
std::optional<std::string> NormalisedEmail(const std::string& raw);

}  // namespace tls
