#pragma once
#include <map>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/event.hpp"

namespace tl {

/// One push message: its data entries, name -> text.
struct PushMessage {
  std::map<std::string, std::string> data;
};

/// Push messages on this machine: a stable token kept in the data folder, and an inbox folder in
/// which each file is one message, {"data": {"dataString": "..."}}. The inbox is read on the main
/// thread once a second while someone listens; a read message's file is deleted, and a file that is
/// not such a message is moved aside to inbox/rejected/.
class LocalPushClient : public System {
 public:
  static constexpr double kPollSeconds = 1.0;             // s of real time between inbox reads
  static constexpr std::size_t kMaxMessageBytes = 16384;  // a larger file is rejected unread
  static constexpr std::size_t kTokenBytes = 32;          // random bytes of a new token (hex: twice as long)

  /// Keeps its files in `dataDir`/push (created for this user only).
  LocalPushClient(Engine& engine, const std::string& dataDir);

  /// With auto-init on, the token is reported (OnTokenReceived) at the next frame, and again on
  /// every start.
  void SetAutoInitEnabled(bool enabled);
  /// The token, created on first use.
  const std::string& Token();
  /// Where message files are dropped.
  const std::string& inboxFolder() const { return inbox_; }

  void BeginFrame() override;
  /// Reads the inbox now (tests; the frame does it on its own).
  void PollInbox();

  Event<const std::string&> OnTokenReceived;
  Event<const PushMessage&> OnMessageReceived;

 private:
  void Reject(const std::string& path, const std::string& why);

  Engine& engine_;
  std::string folder_;
  std::string inbox_;
  std::string token_;
  bool reportToken_ = false;
  double nextPoll_ = 0;
};

}  // namespace tl
