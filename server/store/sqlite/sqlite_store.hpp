#pragma once

#include "server/store/store.hpp"

#include <memory>
#include <string>

namespace tls {

/// Opens (creating when missing) the SQLite database at `path`, applies the schema migrations and
/// returns the store, or nothing with `error` set.
std::unique_ptr<Store> OpenSqliteStore(const std::string& path, std::string& error);

}  // namespace tls
