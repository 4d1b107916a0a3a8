#pragma once

#include "server/store/store.hpp"

#include <memory>
#include <string>

namespace tls {

/// Connects to the PostgreSQL database at `url` (a libpq connection string), applies the schema
/// migrations and returns the store, or nothing with `error` set. Several servers may share it.
std::unique_ptr<Store> OpenPostgresStore(const std::string& url, std::string& error);

}  // namespace tls
