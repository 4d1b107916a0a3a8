#pragma once

#include "server/store/sql_connection.hpp"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tls {

/// Process-wide SQLite settings, applied once before the first connection opens: memory statistics
/// off, since SQLite keeps them behind one mutex that every allocation of every thread takes.
void PrepareSqliteLibrary();

/// The settings every connection of the store runs with, in order (journal, durability, foreign
/// keys, no checkpoint at commit, the WAL's size limit); the load benchmark's bare inserts use them too.
std::span<const char* const> SqliteConnectionPragmas();

/// How far a checkpoint goes: copy what no reader needs (passive), or everything and then wait for
/// readers so the next writer starts the WAL from its beginning (restart).
enum class CheckpointMode { Passive, Restart };

/// One SQLite connection in WAL mode with foreign keys on and a busy timeout; statements are
/// prepared on first use and kept for the connection's life. Commits never checkpoint: that is
/// left to whoever calls `Checkpoint`, so no request pays for it.
class SqliteConnection final : public SqlConnection {
 public:
  static std::unique_ptr<SqliteConnection> Open(const std::string& path, std::string& error);
  ~SqliteConnection() override;

  SqlResult Exec(std::string_view sql) override;
  SqlResult Query(int id, const std::vector<SqlValue>& params) override;

  /// Copies committed WAL frames into the database file. Returns false when the database was busy
  /// (a restart waits for readers at most `busyMs`); `walFrames` is the WAL's length afterwards.
  bool Checkpoint(CheckpointMode mode, int busyMs, int& walFrames);
  /// The WAL's length in pages after this connection's last commit.
  int WalFramesAfterCommit() const { return walFrames; }

 private:
  explicit SqliteConnection(sqlite3* db) : db(db) {}
  SqlResult Failure(int code) const;
  SqlResult Step(sqlite3_stmt* stmt);

  sqlite3* db;
  std::vector<sqlite3_stmt*> statements;
  /// Fixed single-statement texts (transaction control) prepared once.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> fixed;
  int walFrames = 0;
};

}  // namespace tls
