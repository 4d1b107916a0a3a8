#include "server/store/sqlite/sqlite_connection.hpp"

#include "server/store/sql_statements.hpp"

#include <sqlite3.h>

#include <mutex>

namespace tls {
namespace {

// A connection from outside the server (an operator's sqlite3 shell) may hold the write lock for a
// while; inside the server writers queue in-process and never reach this wait.
constexpr int kBusyTimeoutMs = 5000;
// The WAL file is cut back to this size whenever it restarts, so one burst does not keep it large.
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit=16777216";  // bytes

SqlValue Column(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_NULL:
      return {};
    case SQLITE_INTEGER:
      return int64_t{sqlite3_column_int64(stmt, i)};
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
    }
  }
}

}  // namespace

void PrepareSqliteLibrary() {
  static std::once_flag once;
  // Fails harmlessly (SQLITE_MISUSE) when something in the process used SQLite first.
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

std::span<const char* const> SqliteConnectionPragmas() {
  // synchronous=NORMAL in WAL: a crash of the machine may lose the last commits, never corrupt.
  static constexpr const char* kPragmas[] = {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                                             "PRAGMA foreign_keys=ON", "PRAGMA wal_autocheckpoint=0",
                                             kJournalSizeLimit};
  return kPragmas;
}

std::unique_ptr<SqliteConnection> SqliteConnection::Open(const std::string& path, std::string& error) {
  PrepareSqliteLibrary();
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
  }
  std::unique_ptr<SqliteConnection> connection(new SqliteConnection(db));
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  for (const char* pragma : SqliteConnectionPragmas()) {
    const SqlResult r = connection->Exec(pragma);
    if (r.status != SqlStatus::Ok) {
      error = r.error;
      return nullptr;
    }
  }
  connection->statements.assign(static_cast<std::size_t>(Stmt::Count), nullptr);
  sqlite3_wal_hook(
      db,
      [](void* self, sqlite3*, const char*, int frames) {
        static_cast<SqliteConnection*>(self)->walFrames = frames;
        return SQLITE_OK;
      },
      connection.get());
  return connection;
}

SqliteConnection::~SqliteConnection() {
  for (sqlite3_stmt* stmt : statements) sqlite3_finalize(stmt);
  for (auto& [text, stmt] : fixed) sqlite3_finalize(stmt);
  sqlite3_close(db);
}

SqlResult SqliteConnection::Failure(int code) const {
  SqlResult r;
  r.status = (code & 0xff) == SQLITE_CONSTRAINT ? SqlStatus::Conflict : SqlStatus::Failed;
  r.error = sqlite3_errmsg(db);
  return r;
}

SqlResult SqliteConnection::Step(sqlite3_stmt* stmt) {
  SqlResult result;
  int rc = SQLITE_OK;
  const int columns = sqlite3_column_count(stmt);
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::vector<SqlValue> row;
    row.reserve(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) row.push_back(Column(stmt, i));
    result.rows.emplace_back(std::move(row));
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

SqlResult SqliteConnection::Exec(std::string_view sql) {
  // Looked up without copying the text: SAVEPOINT and RELEASE come twice for every queued request.
  if (const auto it = fixed.find(sql); it != fixed.end()) return Step(it->second);
  SqlResult result;
  const char* next = sql.data();
  const char* end = sql.data() + sql.size();
  bool first = true;
  while (next < end) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, next, static_cast<int>(end - next), &stmt, &tail);
    if (rc != SQLITE_OK) return Failure(rc);
    next = tail;
    if (!stmt) continue;  // whitespace or a comment
    result = Step(stmt);
    if (first && next == end) {
      // A text of one statement (BEGIN, COMMIT, SAVEPOINT, a pragma) comes again: keep it prepared.
      fixed.emplace(std::string(sql), stmt);
    } else {
      sqlite3_finalize(stmt);
    }
    first = false;
    if (result.status != SqlStatus::Ok) return result;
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
  sqlite3_clear_bindings(stmt);
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int slot = static_cast<int>(i) + 1;
    if (const auto* n = std::get_if<int64_t>(&params[i])) {
      sqlite3_bind_int64(stmt, slot, *n);
    } else if (const auto* s = std::get_if<std::string>(&params[i])) {
      sqlite3_bind_text(stmt, slot, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
    } else {
      sqlite3_bind_null(stmt, slot);
    }
  }
  return Step(stmt);
}

bool SqliteConnection::Checkpoint(CheckpointMode mode, int busyMs, int& walFrames) {
  sqlite3_busy_timeout(db, busyMs);
  int log = 0, copied = 0;
  const int rc = sqlite3_wal_checkpoint_v2(
      db, nullptr, mode == CheckpointMode::Restart ? SQLITE_CHECKPOINT_RESTART : SQLITE_CHECKPOINT_PASSIVE, &log,
      &copied);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  walFrames = log;
  return rc == SQLITE_OK;
}

}  // namespace tls
