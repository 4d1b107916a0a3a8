/*
 * Stores each mail as a uniquely named file in the folder, written under a temporary name and then
 * renamed.
 */
#include "server/mail/outbox_mailer.hpp"

#include "server/security/crypto.hpp"

#include <chrono>
#include <fstream>

namespace tls {

bool OutboxMailer::Send(const MailMessage& message) {
  std::error_code ec;
  // The error is not tested here: without the folder the stream cannot open, and the flush below
  // reports it.
  std::filesystem::create_directories(folder, ec);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // The random part separates messages written within the same microsecond.
  const std::string name = std::to_string(micros) + "-" + RandomHex(4);
  const std::filesystem::path temporary = folder / (name + ".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << "To: " << message.to << "\r\nSubject: " << message.subject << "\r\n\r\n" << message.body << "\r\n";
    if (!out.flush()) return false;
  }
  // Renamed into place so that a reader never sees half a message.
  std::filesystem::rename(temporary, folder / (name + ".eml"), ec);
  return !ec;
}

}  // namespace tls
