/*
 * Opens a store on PostgreSQL: one connection applies the migrations, then an SqlStore opens
 * further connections on demand through a factory that keeps its own copy of the URL.
 */
#include "server/store/postgres/postgres_store.hpp"

#include "server/store/migration.hpp"
#include "server/store/postgres/postgres_connection.hpp"
#include "server/store/sql_store.hpp"

namespace tls {
namespace {

// Servers starting together take this lock so that each migration step runs once.
constexpr const char* kMigrationBegin = "BEGIN; SELECT pg_advisory_xact_lock(727001)";

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& url, std::string& error) {
  auto first = PostgresConnection::Open(url, error);
  if (!first) return nullptr;
  if (!ApplyMigrations(*first, PostgresMigrations(), kMigrationBegin, error)) return nullptr;
  // The migration connection is closed here; it does not join the store's pool.
  first.reset();
  return std::make_unique<SqlStore>(
      SqlDialect::Postgres, WriterPolicy::Concurrent,
      [url](bool, std::string& openError) -> std::unique_ptr<SqlConnection> {
        return PostgresConnection::Open(url, openError);
      },
      "postgresql");
}

}  // namespace tls
