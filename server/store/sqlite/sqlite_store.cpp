#include "server/store/sqlite/sqlite_store.hpp"

#include "server/store/migration.hpp"
#include "server/store/sql_store.hpp"
#include "server/store/sqlite/sqlite_connection.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace tls {
namespace {

using Wal = SqliteWalPolicy;

/// SQLite's store: the queued writer, plus a thread that checkpoints the WAL, so that no request's
/// commit pays for copying pages into the database file and syncing it.
class SqliteStore final : public SqlStore {
 public:
  SqliteStore(const std::string& path, std::unique_ptr<SqliteConnection> checkpointer)
      : SqlStore(SqlDialect::Sqlite, WriterPolicy::Queued, Factory(path), "sqlite:" + path),
        checkpointer(std::move(checkpointer)),
        thread([this] { CheckpointLoop(); }) {}

  ~SqliteStore() override {
    {
      std::lock_guard lock(stopMutex);
      stopping = true;
    }
    stopSignal.notify_all();
    thread.join();
    StopWriter();
  }

 private:
  static ConnectionFactory Factory(const std::string& path) {
    return [path](bool forWrites, std::string& error) -> std::unique_ptr<SqlConnection> {
      auto connection = SqliteConnection::Open(path, error);
      // A route that claims to read but writes would take SQLite's write lock outside the queue.
      if (connection && !forWrites && connection->Exec("PRAGMA query_only=ON").status != SqlStatus::Ok) {
        error = "cannot make a read connection";
        return nullptr;
      }
      return connection;
    };
  }

  void AfterCommit(SqlConnection& writer) override {
    auto& connection = static_cast<SqliteConnection&>(writer);
    int frames = connection.WalFramesAfterCommit();
    if (frames > Wal::kMostFrames) connection.Checkpoint(CheckpointMode::Restart, Wal::kRestartBusyMs, frames);
  }

  void CheckpointLoop() {
    std::unique_lock lock(stopMutex);
    while (!stopSignal.wait_for(lock, Wal::kCheckpointInterval, [this] { return stopping; })) {
      int frames = 0;
      checkpointer->Checkpoint(CheckpointMode::Passive, 0, frames);
      if (frames > Wal::kRestartFrames) {
        BetweenWrites([&] { checkpointer->Checkpoint(CheckpointMode::Restart, Wal::kRestartBusyMs, frames); });
      }
    }
  }

  std::unique_ptr<SqliteConnection> checkpointer;
  std::mutex stopMutex;
  std::condition_variable stopSignal;
  bool stopping = false;
  std::thread thread;
};

/// The first problem PRAGMA quick_check reports, or nothing when the file is sound.
std::optional<std::string> Damage(SqliteConnection& connection) {
  const SqlResult r = connection.Exec("PRAGMA quick_check");
  if (r.status != SqlStatus::Ok) return r.error;
  if (r.rows.empty()) return std::string("no answer to the integrity check");
  const std::string first = r.rows[0].Text(0);
  if (first != "ok") return first;
  return std::nullopt;
}

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, std::string& error) {
  std::string reason;
  auto first = SqliteConnection::Open(path, reason);
  if (!first) {
    error = path + ": " + reason;
    return nullptr;
  }
  // A damaged file would start and then fail every request; refuse it here, naming it.
  if (const auto damage = Damage(*first)) {
    error = path + " is damaged (" + *damage + "); restore it from a backup or move it away";
    return nullptr;
  }
  if (!ApplyMigrations(*first, SqliteMigrations(), "BEGIN IMMEDIATE", reason)) {
    error = path + ": " + reason;
    return nullptr;
  }
  return std::make_unique<SqliteStore>(path, std::move(first));
}

}  // namespace tls
