#pragma once

#include "server/mail/mailer.hpp"

#include <string>

namespace tls {

struct SmtpSettings {
  std::string url;   // smtp://host:587 or smtps://host:465
  std::string user;
  std::string password;
  std::string from;  // the sender address
};

/// Sends mail through an SMTP server with libcurl, requiring TLS for the session.
class SmtpMailer final : public Mailer {
 public:
  explicit SmtpMailer(SmtpSettings settings) : settings(std::move(settings)) {}
  bool Send(const MailMessage& message) override;

 private:
  SmtpSettings settings;
};

}  // namespace tls
