#pragma once

#include <string>

namespace tls {

struct MailMessage {
  std::string to;
  std::string subject;
  std::string body;
};

/// Sends the server's mail (one-time passwords). Implementations are thread-safe.
class Mailer {
 public:
  virtual ~Mailer() = default;
  /// Returns false when the message could not be handed over.
  virtual bool Send(const MailMessage& message) = 0;
};

}  // namespace tls
