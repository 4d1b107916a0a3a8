#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace tls {

/// The deadlines of the connections in flight: how long a connection may take to send its request
/// headers, its body, or its next request on keep-alive. The HTTP library only times out idle
/// connections, so a client that sends one byte every few seconds would otherwise hold its
/// connection for ever. The HTTP worker threads open, move and close entries; the serving thread
/// calls Reap a few times a second, which shuts down the sockets whose deadline has passed.
class ConnectionDeadlines {
 public:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    int fd;
    Clock::time_point deadline;
  };

  /// Starts watching the socket `fd` of a new connection; the entry lives until Close.
  Entry* Open(int fd, Clock::time_point deadline);
  /// Moves the entry's deadline; `Clock::time_point::max()` lets it run without one (a reply is
  /// being sent, and the library's idle timeout covers a stalled reader).
  void Set(Entry* entry, Clock::time_point deadline);
  /// Forgets the entry. Must be called before the socket is closed, so Reap never touches a
  /// descriptor that has been reused.
  void Close(Entry* entry);
  /// Shuts down (both directions) every socket past its deadline; returns how many.
  std::size_t Reap(Clock::time_point now);
  std::size_t Count() const;

 private:
  mutable std::mutex mutex;
  std::unordered_map<Entry*, std::unique_ptr<Entry>> entries;
};

}  // namespace tls
