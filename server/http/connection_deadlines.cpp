/*
 * Keeps one mutex-guarded entry per watched connection and shuts down the sockets whose deadline
 * has come.
 */
#include "server/http/connection_deadlines.hpp"

#include <sys/socket.h>

namespace tls {

ConnectionDeadlines::Entry* ConnectionDeadlines::Open(int fd, Clock::time_point deadline) {
  // Allocated on the heap so that the pointer handed out stays valid when the map rehashes.
  auto entry = std::make_unique<Entry>(Entry{fd, deadline});
  Entry* raw = entry.get();
  std::lock_guard lock(mutex);
  entries.emplace(raw, std::move(entry));
  return raw;
}

void ConnectionDeadlines::Set(Entry* entry, Clock::time_point deadline) {
  if (!entry) return;
  std::lock_guard lock(mutex);
  entry->deadline = deadline;
}

void ConnectionDeadlines::Close(Entry* entry) {
  std::lock_guard lock(mutex);
  entries.erase(entry);
}

std::size_t ConnectionDeadlines::Reap(Clock::time_point now) {
  std::size_t reaped = 0;
  // Held through the shutdown calls, so Close waits and no descriptor is closed and reused midway.
  std::lock_guard lock(mutex);
  for (auto& [raw, entry] : entries) {
    if (entry->deadline > now) continue;
    // The worker owning the connection sees the socket end and closes it the usual way.
    ::shutdown(entry->fd, SHUT_RDWR);
    // Keeps later passes from counting this entry again before its worker closes it.
    entry->deadline = Clock::time_point::max();
    ++reaped;
  }
  return reaped;
}

std::size_t ConnectionDeadlines::Count() const {
  std::lock_guard lock(mutex);
  return entries.size();
}

}  // namespace tls
