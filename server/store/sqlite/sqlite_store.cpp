#include "server/store/sqlite/sqlite_store.hpp"

#include "server/store/migration.hpp"
#include "server/store/sql_store.hpp"
#include "server/store/sqlite/sqlite_connection.hpp"

namespace tls {

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, std::string& error) {
  auto first = SqliteConnection::Open(path, error);
  if (!first) return nullptr;
  if (!ApplyMigrations(*first, SqliteMigrations(), "BEGIN IMMEDIATE", error)) return nullptr;
  first.reset();
  return std::make_unique<SqlStore>(
      SqlDialect::Sqlite,
      [path](std::string& openError) -> std::unique_ptr<SqlConnection> {
        return SqliteConnection::Open(path, openError);
      },
      "sqlite:" + path);
}

}  // namespace tls
