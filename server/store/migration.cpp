#include "server/store/migration.hpp"

namespace tls {

bool ApplyMigrations(SqlConnection& connection, const std::vector<Migration>& migrations, std::string_view begin,
                     std::string& error) {
  SqlResult r = connection.Exec(
      "CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY, name TEXT NOT NULL)");
  if (r.status != SqlStatus::Ok) {
    error = r.error;
    return false;
  }
  for (const Migration& m : migrations) {
    if (connection.Exec(begin).status != SqlStatus::Ok) {
      error = "cannot begin migration";
      return false;
    }
    // Read the version inside the transaction so that two servers starting together apply a step once.
    r = connection.Exec("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    if (r.status != SqlStatus::Ok || r.rows.empty()) {
      connection.Exec("ROLLBACK");
      error = r.error;
      return false;
    }
    const int64_t recorded = r.rows[0].Int(0);
    if (recorded > migrations.back().version) {
      // Written by a newer server: this one would misread what it does not know.
      connection.Exec("ROLLBACK");
      error = "the schema is at version " + std::to_string(recorded) + ", newer than this server knows (" +
              std::to_string(migrations.back().version) + "); run a newer tidelark-server";
      return false;
    }
    if (recorded >= m.version) {
      connection.Exec("ROLLBACK");
      continue;
    }
    r = connection.Exec(m.sql);
    if (r.status == SqlStatus::Ok) {
      r = connection.Exec("INSERT INTO schema_migrations (version, name) VALUES (" + std::to_string(m.version) +
                          ", '" + std::string(m.name) + "')");
    }
    if (r.status != SqlStatus::Ok || connection.Exec("COMMIT").status != SqlStatus::Ok) {
      connection.Exec("ROLLBACK");
      error = "migration " + std::to_string(m.version) + " (" + std::string(m.name) + "): " + r.error;
      return false;
    }
  }
  return true;
}

}  // namespace tls
