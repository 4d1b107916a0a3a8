/*
 * Passes links from a later start of the game to the running one over a Unix socket. Both sides
 * derive the same path from the data folder; the running game listens and polls without blocking,
 * while the sender connects, writes one line and waits for a one-byte answer. Each side checks
 * that its peer runs under the same user. A link counts as forwarded only after the answer, so the
 * sender can tell delivery from a mere connection.
 */
#include "engine/services/link_socket.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/platform/log.hpp"

namespace tl {

namespace {

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too, which leaves room for the terminating null: with
  // Linux's 108 bytes, at most 107 characters fit.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

/// The folder must belong to this user and let nobody else in, or another user could stand in for
/// the running game.
bool EnsurePrivateFolder(const std::string& folder, std::string& error) {
  // An existing folder is no error here; the checks below decide whether it will do.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot create " + folder + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  // lstat does not follow links, so a symbolic link fails the directory test. Mode 0700 passes,
  // while 0755 leaves 055 after the mask and is refused.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
      (info.st_mode & 077) != 0) {
    error = folder + " is not a folder of this user's alone";
    return false;
  }
  return true;
}

bool PeerIsThisUser(int fd) {
  ucred peer {};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

}  // namespace

LinkSocket::~LinkSocket() { Close(); }

std::string LinkSocket::PathFor(const std::string& dataDir) {
  std::error_code ec;
  // Canonical form gives different spellings of one folder the same socket. If it cannot be found,
  // the path is hashed as given.
  const std::string key = std::filesystem::weakly_canonical(dataDir, ec).string();
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a: stable across builds and runs
  for (const unsigned char c : ec ? dataDir : key) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char name[40];
  std::snprintf(name, sizeof name, "tidelark-%016llx.sock", static_cast<unsigned long long>(hash));
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Only an absolute runtime folder is used; otherwise user 1000 gets /tmp/tidelark-1000, which
  // Listen creates when needed.
  const std::string folder = runtime && runtime[0] == '/' ? std::string(runtime)
                                                          : "/tmp/tidelark-" + std::to_string(::getuid());
  return folder + "/" + name;
}

bool LinkSocket::Forward(const std::string& path, const std::string& link) {
  sockaddr_un address {};
  // The newline added below must still fit: a link of kMaxMessageBytes - 1 bytes makes a message
  // of exactly the limit, which Poll accepts.
  if (!FillAddress(path, address) || link.size() >= kMaxMessageBytes) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool sent = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && PeerIsThisUser(fd)) {
    const std::string message = link + "\n";
    std::size_t done = 0;
    while (done < message.size()) {
      // send may take only part of the message, so the loop carries on from done. MSG_NOSIGNAL
      // turns a vanished peer into an error instead of a SIGPIPE that would end the process.
      const ssize_t n = ::send(fd, message.data() + done, message.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done == message.size()) {
      // The running game answers one byte once it has the link.
      ::shutdown(fd, SHUT_WR);
      pollfd p{fd, POLLIN, 0};
      char ack = 0;
      sent = ::poll(&p, 1, kForwardTimeoutMs) == 1 && ::recv(fd, &ack, 1, 0) == 1 && ack == '+';
    }
  }
  ::close(fd);
  return sent;
}

// Connects and hangs up without sending. The listener's Poll sees the end of the stream with no
// newline and reports no link.
bool LinkSocket::HasListener(const std::string& path) {
  sockaddr_un address {};
  if (!FillAddress(path, address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool listening = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && PeerIsThisUser(fd);
  ::close(fd);
  return listening;
}

bool LinkSocket::Listen(const std::string& path, std::string& error) {
  Close();
  sockaddr_un address {};
  if (!FillAddress(path, address)) {
    error = "the socket path is too long: " + path;
    return false;
  }
  if (!EnsurePrivateFolder(std::filesystem::path(path).parent_path().string(), error)) return false;
  // Non-blocking, so that accept4 in Poll returns at once when nobody is waiting.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  const auto bindTo = [&] { return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0; };
  if (!bindTo()) {
    bool bound = false;
    if (errno == EADDRINUSE) {
      // A game that listens there answers a connection; a socket file left by one that ended does not.
      const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const bool alive = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      if (probe >= 0) ::close(probe);
      if (alive) {
        ::close(fd);
        error = "another game listens at " + path;
        return false;
      }
      ::unlink(path.c_str());
      bound = bindTo();
    }
    if (!bound) {
      error = "cannot bind " + path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
  }
  // The folder already keeps others out; the socket itself is the user's alone as well.
  ::chmod(path.c_str(), 0600);
  if (::listen(fd, 8) != 0) {
    error = "cannot listen at " + path + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  // Set only after every step has succeeded, so after a failure Close has no descriptor and does
  // not unlink a socket file this object never took over.
  fd_ = fd;
  path_ = path;
  return true;
}

std::vector<std::string> LinkSocket::Poll(double now) {
  std::vector<std::string> links;
  if (fd_ < 0) return links;
  for (;;) {
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) break;
    if (!PeerIsThisUser(client)) {
      Log::Warn("A link from another user was refused");
      ::close(client);
      continue;
    }
    // The client is kept across calls, since its line may arrive in pieces over several frames;
    // the deadline is in the same clock as now.
    clients_.push_back({client, now + kClientDeadlineSeconds, {}});
  }
  for (auto it = clients_.begin(); it != clients_.end();) {
    char buf[1024];
    bool finished = false;
    for (;;) {
      const ssize_t n = ::recv(it->fd, buf, sizeof buf, 0);
      if (n > 0) {
        it->bytes.append(buf, static_cast<std::size_t>(n));
        // Clearing the bytes makes the newline search below fail, so an oversized message is
        // dropped and gets no answer.
        if (it->bytes.size() > kMaxMessageBytes) {
          finished = true;
          it->bytes.clear();
          break;
        }
        continue;
      }
      // Zero means the sender has finished. Other errors, such as nothing to read yet, leave the
      // client for the next Poll until its deadline.
      if (n == 0) finished = true;
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    const std::size_t newline = it->bytes.find('\n');
    if (newline != std::string::npos) {
      // One link per connection: whatever follows the first newline is discarded with the client.
      links.push_back(it->bytes.substr(0, newline));
      const char ack = '+';
      (void)::send(it->fd, &ack, 1, MSG_NOSIGNAL);
      finished = true;
    }
    if (finished || now > it->deadline) {
      ::close(it->fd);
      it = clients_.erase(it);
    } else {
      ++it;
    }
  }
  return links;
}

// May be called repeatedly, as Listen and the destructor both do. The socket file is removed only
// while this object is listening.
void LinkSocket::Close() {
  for (Client& c : clients_) ::close(c.fd);
  clients_.clear();
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(path_.c_str());
    fd_ = -1;
  }
}

}  // namespace tl
