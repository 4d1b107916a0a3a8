#pragma once
#include <string>
#include <vector>

namespace tl {

/// The user-only UNIX socket through which a second start of the game hands its link to the one
/// already running on the same data folder.
class LinkSocket {
 public:
  static constexpr std::size_t kMaxMessageBytes = 4096;  // a link longer than this is not read
  static constexpr int kForwardTimeoutMs = 2000;         // ms a second start waits for the first
  static constexpr double kClientDeadlineSeconds = 2.0;  // s a connection may take to send its link

  LinkSocket() = default;
  ~LinkSocket();
  LinkSocket(const LinkSocket&) = delete;
  LinkSocket& operator=(const LinkSocket&) = delete;

  /// The socket's path for the data folder `dataDir`: in $XDG_RUNTIME_DIR when it is set, else in
  /// /tmp/tidelark-UID, named after a hash of the folder, so each data folder has its own game.
  static std::string PathFor(const std::string& dataDir);

  /// Sends `link` to the game listening at `path`; false when none listens (or it did not take it).
  static bool Forward(const std::string& path, const std::string& link);

  /// Whether a game of this user listens at `path` (it is connected to and left at once).
  static bool HasListener(const std::string& path);

  /// Listens at `path`, creating its folder for this user only; a socket left by a game that ended
  /// is replaced. False with `error` when another game listens there or the folder is not safe.
  bool Listen(const std::string& path, std::string& error);
  bool listening() const { return fd_ >= 0; }
  /// Accepts and reads what has arrived, without blocking; returns the complete links. Connections
  /// from other users are closed unread. Main thread.
  std::vector<std::string> Poll(double nowSeconds);
  void Close();

 private:
  struct Client {
    int fd;
    double deadline;  // s
    std::string bytes;
  };
  int fd_ = -1;
  std::string path_;
  std::vector<Client> clients_;
};

}  // namespace tl
