#pragma once

#include "server/mail/mailer.hpp"

#include <filesystem>

namespace tls {

/// Writes each message as one file in a folder, for local play and tests: the file's name starts
/// with the time it was written, so a directory listing shows the newest last.
class OutboxMailer final : public Mailer {
 public:
  explicit OutboxMailer(std::filesystem::path folder) : folder(std::move(folder)) {}
  bool Send(const MailMessage& message) override;

 private:
  std::filesystem::path folder;
};

}  // namespace tls
