#include "server/store/postgres/postgres_connection.hpp"

#include "server/store/sql_statements.hpp"

#include <libpq-fe.h>

#include <cctype>
#include <charconv>
#include <cstring>

namespace tls {
namespace {

constexpr const char* kUniqueViolation = "23505";

SqlResult FromResult(PGresult* res, pg_conn* conn) {
  SqlResult r;
  const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    r.status = state && std::strcmp(state, kUniqueViolation) == 0 ? SqlStatus::Conflict : SqlStatus::Failed;
    r.error = res ? PQresultErrorMessage(res) : PQerrorMessage(conn);
    PQclear(res);
    return r;
  }
  const int rows = PQntuples(res);
  const int columns = PQnfields(res);
  r.rows.reserve(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    std::vector<SqlValue> row;
    row.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      if (PQgetisnull(res, i, c)) {
        row.emplace_back(std::monostate{});
      } else {
        row.emplace_back(std::string(PQgetvalue(res, i, c), static_cast<std::size_t>(PQgetlength(res, i, c))));
      }
    }
    r.rows.emplace_back(std::move(row));
  }
  const char* tuples = PQcmdTuples(res);
  if (tuples && *tuples) {
    std::from_chars(tuples, tuples + std::strlen(tuples), r.affected);
  }
  PQclear(res);
  return r;
}

}  // namespace

std::string ToPostgresParameters(std::string_view sql) {
  std::string out;
  out.reserve(sql.size());
  bool quoted = false;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (c == '\'') quoted = !quoted;
    if (!quoted && c == '?' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
      out.push_back('$');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::unique_ptr<PostgresConnection> PostgresConnection::Open(const std::string& url, std::string& error) {
  pg_conn* conn = PQconnectdb(url.c_str());
  if (!conn || PQstatus(conn) != CONNECTION_OK) {
    error = conn ? PQerrorMessage(conn) : "out of memory";
    PQfinish(conn);
    return nullptr;
  }
  std::unique_ptr<PostgresConnection> connection(new PostgresConnection(conn));
  connection->prepared.assign(static_cast<std::size_t>(Stmt::Count), false);
  const SqlResult quiet = connection->Exec("SET client_min_messages = warning");
  if (quiet.status != SqlStatus::Ok) {
    error = quiet.error;
    return nullptr;
  }
  return connection;
}

PostgresConnection::~PostgresConnection() { PQfinish(conn); }

SqlResult PostgresConnection::Exec(std::string_view sql) {
  const std::string text(sql);
  return FromResult(PQexec(conn, text.c_str()), conn);
}

SqlResult PostgresConnection::Query(int id, const std::vector<SqlValue>& params) {
  const std::string name = "s" + std::to_string(id);
  if (!prepared[static_cast<std::size_t>(id)]) {
    const std::string text = ToPostgresParameters(StatementText(static_cast<Stmt>(id), SqlDialect::Postgres));
    SqlResult r = FromResult(PQprepare(conn, name.c_str(), text.c_str(), 0, nullptr), conn);
    if (r.status != SqlStatus::Ok) return r;
    prepared[static_cast<std::size_t>(id)] = true;
  }
  std::vector<std::string> texts(params.size());
  std::vector<const char*> values(params.size(), nullptr);
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (const auto* n = std::get_if<int64_t>(&params[i])) {
      texts[i] = std::to_string(*n);
      values[i] = texts[i].c_str();
    } else if (const auto* s = std::get_if<std::string>(&params[i])) {
      values[i] = s->c_str();
    }
  }
  return FromResult(
      PQexecPrepared(conn, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0), conn);
}

}  // namespace tls
