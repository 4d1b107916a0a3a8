#include "server/store/sqlite/sqlite_connection.hpp"

#include "server/store/sql_statements.hpp"

#include <sqlite3.h>

namespace tls {
namespace {

constexpr int kBusyTimeoutMs = 5000;  // how long a writer waits for another before giving up

std::optional<std::string> ColumnText(sqlite3_stmt* stmt, int i) {
  if (sqlite3_column_type(stmt, i) == SQLITE_NULL) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
  return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
}

}  // namespace

std::unique_ptr<SqliteConnection> SqliteConnection::Open(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
  }
  std::unique_ptr<SqliteConnection> connection(new SqliteConnection(db));
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON"}) {
    const SqlResult r = connection->Exec(pragma);
    if (r.status != SqlStatus::Ok) {
      error = r.error;
      return nullptr;
    }
  }
  connection->statements.assign(static_cast<std::size_t>(Stmt::Count), nullptr);
  return connection;
}

SqliteConnection::~SqliteConnection() {
  for (sqlite3_stmt* stmt : statements) sqlite3_finalize(stmt);
  sqlite3_close(db);
}

SqlResult SqliteConnection::Failure(int code) const {
  SqlResult r;
  r.status = (code & 0xff) == SQLITE_CONSTRAINT ? SqlStatus::Conflict : SqlStatus::Failed;
  r.error = sqlite3_errmsg(db);
  return r;
}

SqlResult SqliteConnection::Exec(std::string_view sql) {
  SqlResult result;
  const char* next = sql.data();
  const char* end = sql.data() + sql.size();
  while (next < end) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, next, static_cast<int>(end - next), &stmt, &tail);
    if (rc != SQLITE_OK) return Failure(rc);
    next = tail;
    if (!stmt) continue;  // whitespace or a comment
    result.rows.clear();
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      std::vector<std::optional<std::string>> columns;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) columns.push_back(ColumnText(stmt, i));
      result.rows.emplace_back(std::move(columns));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return Failure(rc);
  }
  return result;
}

SqlResult SqliteConnection::Query(int id, const std::vector<SqlValue>& params) {
  sqlite3_stmt*& stmt = statements[static_cast<std::size_t>(id)];
  if (!stmt) {
    const std::string_view text = StatementText(static_cast<Stmt>(id), SqlDialect::Sqlite);
    const int rc = sqlite3_prepare_v3(db, text.data(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt, nullptr);
    if (rc != SQLITE_OK) return Failure(rc);
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int slot = static_cast<int>(i) + 1;
    if (const auto* n = std::get_if<int64_t>(&params[i])) {
      sqlite3_bind_int64(stmt, slot, *n);
    } else if (const auto* s = std::get_if<std::string>(&params[i])) {
      sqlite3_bind_text(stmt, slot, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(stmt, slot);
    }
  }
  SqlResult result;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::vector<std::optional<std::string>> columns;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) columns.push_back(ColumnText(stmt, i));
    result.rows.emplace_back(std::move(columns));
  }
  if (rc != SQLITE_DONE) {
    SqlResult failure = Failure(rc);
    sqlite3_reset(stmt);
    return failure;
  }
  result.affected = sqlite3_changes(db);
  sqlite3_reset(stmt);
  return result;
}

}  // namespace tls
