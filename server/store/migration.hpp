#pragma once

#include "server/store/sql_connection.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tls {

/// One numbered schema step. Steps are applied in order, each once, inside a transaction.
struct Migration {
  int version;
  std::string_view name;
  std::string_view sql;
};

const std::vector<Migration>& SqliteMigrations();
const std::vector<Migration>& PostgresMigrations();

/// Applies the steps newer than the database's recorded version. `begin` starts the transaction
/// of each step. Returns false and sets `error` when a step fails (that step is rolled back).
bool ApplyMigrations(SqlConnection& connection, const std::vector<Migration>& migrations, std::string_view begin,
                     std::string& error);

}  // namespace tls
