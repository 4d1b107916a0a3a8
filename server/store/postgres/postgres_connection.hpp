#pragma once

#include "server/store/sql_connection.hpp"

#include <memory>
#include <string>
#include <vector>

struct pg_conn;

namespace tls {

/// One libpq connection; statements are prepared on first use under the names s0, s1, ...
class PostgresConnection final : public SqlConnection {
 public:
  static std::unique_ptr<PostgresConnection> Open(const std::string& url, std::string& error);
  ~PostgresConnection() override;

  SqlResult Exec(std::string_view sql) override;
  SqlResult Query(int id, const std::vector<SqlValue>& params) override;

 private:
  explicit PostgresConnection(pg_conn* conn) : conn(conn) {}

  pg_conn* conn;
  std::vector<bool> prepared;
};

/// Turns the numbered parameters of the shared statement texts (?1) into Postgres ones ($1).
std::string ToPostgresParameters(std::string_view sql);

}  // namespace tls
