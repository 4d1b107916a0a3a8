#pragma once

#include "server/store/sql_connection.hpp"

#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tls {

/// One SQLite connection in WAL mode with foreign keys on and a busy timeout; statements are
/// prepared on first use and kept for the connection's life.
class SqliteConnection final : public SqlConnection {
 public:
  static std::unique_ptr<SqliteConnection> Open(const std::string& path, std::string& error);
  ~SqliteConnection() override;

  SqlResult Exec(std::string_view sql) override;
  SqlResult Query(int id, const std::vector<SqlValue>& params) override;

 private:
  explicit SqliteConnection(sqlite3* db) : db(db) {}
  SqlResult Failure(int code) const;

  sqlite3* db;
  std::vector<sqlite3_stmt*> statements;
};

}  // namespace tls
