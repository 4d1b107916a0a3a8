#pragma once

#include "server/store/store.hpp"

#include <chrono>
#include <memory>
#include <string>

namespace tls {

/// How the store keeps its WAL bounded, off the requests' commits (the load benchmark's bare
/// inserts follow the same policy).
struct SqliteWalPolicy {
  /// A background thread copies committed pages into the database file this often (passive).
  static constexpr auto kCheckpointInterval = std::chrono::milliseconds(250);
  /// Readers that never pause can keep a passive checkpoint from ever restarting the WAL; past this
  /// length the WAL is checkpointed and cut back between two write transactions.
  static constexpr int kRestartFrames = 16384;  // pages (64 MB at 4 KB a page)
  /// When checkpoints fall behind (a slow disk), the writer itself restarts the WAL past this
  /// length before it takes more writes: the bound holds however slow the background thread is.
  static constexpr int kMostFrames = 32768;  // pages (128 MB)
  /// How long a restart may wait for readers, writers held off.
  static constexpr int kRestartBusyMs = 50;
};

/// Opens (creating when missing) the SQLite database at `path`, applies the schema migrations and
/// returns the store, or nothing with `error` set.
std::unique_ptr<Store> OpenSqliteStore(const std::string& path, std::string& error);

}  // namespace tls
