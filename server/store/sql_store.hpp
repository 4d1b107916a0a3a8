#pragma once

#include "server/store/sql_connection.hpp"
#include "server/store/sql_statements.hpp"
#include "server/store/store.hpp"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tls {

/// How a backend takes concurrent writers.
enum class WriterPolicy {
  Concurrent,  // each writer in its own transaction on its own connection (row locks keep them apart)
  Queued,      // one writer at a time: requests queue for the store's writer thread and commit together
};

/// A `Store` over SQL connections of one backend: a pool of connections for transactions of their
/// own, the repositories written once over the shared statement table.
///
/// Under `WriterPolicy::Queued` a write request is queued for the store's one writer thread and
/// waits, blocked, for its outcome (never in the database's sleeping busy handler). The writer runs
/// each request in a savepoint of one transaction that takes every request queued meanwhile, up
/// to `kMaxBatchJobs`, and commits them together; a request returns only after the commit that
/// holds its writes. Reads run on pooled connections beside it.
class SqlStore : public Store {
 public:
  /// Opens a connection; `forWrites` is false for connections that serve read transactions only.
  using ConnectionFactory = std::function<std::unique_ptr<SqlConnection>(bool forWrites, std::string& error)>;
  static constexpr int kMaxBatchJobs = 64;  // requests committed together at most

  SqlStore(SqlDialect dialect, WriterPolicy writers, ConnectionFactory factory, std::string description);
  ~SqlStore() override;

  StoreError Run(TxMode mode, const std::function<void(Tx&)>& work) override;
  using Store::Run;
  std::string Describe() const override { return description; }
  bool QueuesWriters() const override { return writers == WriterPolicy::Queued; }

 protected:
  /// Runs `task` on the writer thread between two write transactions (queued writers wait).
  void BetweenWrites(const std::function<void()>& task);
  /// Answers the queued requests and ends the writer thread; a derived store whose own threads use
  /// `BetweenWrites` stops them first.
  void StopWriter();
  /// Called on the writer thread after each commit of the queued writer, with its connection and
  /// before the next transaction begins.
  virtual void AfterCommit(SqlConnection&) {}

 private:
  struct Job {
    static constexpr int kPending = 0, kDone = 1, kFailed = 2;
    const std::function<void(Tx&)>* work = nullptr;
    const std::function<void()>* between = nullptr;
    bool failed = false;
    std::exception_ptr exception;
    // Set by the writer before the job is woken: its outcome, and the jobs of its batch that its
    // own thread wakes in turn once it is woken.
    int outcome = kPending;
    Job* wakes[2] = {nullptr, nullptr};
    // The waiting request sleeps on a condition variable: an atomic's wait spins and yields first,
    // which, for dozens of requests waiting on one writer, costs more than the writes.
    std::mutex mutex;
    std::condition_variable finished;
    int state = kPending;  // guarded by mutex
  };

  StoreError RunAlone(bool write, const std::function<void(Tx&)>& work);
  StoreError RunQueued(const std::function<void(Tx&)>& work);
  /// Queues a job for the writer thread and blocks until it has finished; then wakes the jobs the
  /// writer left it to wake.
  void Submit(Job& job);
  /// Wakes the jobs of a finished batch: the writer makes one wake-up call, the first woken thread
  /// wakes two more and so on, so the writer is back at the queue after one call, not one per job.
  static void FinishBatch(const std::vector<Job*>& batch, bool committed);
  void WriterLoop();
  /// Runs one request in a savepoint; false when the transaction itself broke.
  bool RunJob(Job& job);
  static void Finish(Job* job, int state);
  std::unique_ptr<SqlConnection> Acquire();
  void Release(std::unique_ptr<SqlConnection> connection);

  SqlDialect dialect;
  WriterPolicy writers;
  ConnectionFactory factory;
  std::string description;
  std::mutex poolMutex;
  std::vector<std::unique_ptr<SqlConnection>> pool;

  std::mutex queueMutex;
  std::condition_variable queueSignal;
  std::deque<Job*> queue;  // guarded by queueMutex
  bool stopping = false;   // guarded by queueMutex
  std::unique_ptr<SqlConnection> writer;  // used by the writer thread only
  std::thread writerThread;
};

}  // namespace tls
