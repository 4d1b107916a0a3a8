/*
 * Delivers one mail per call over SMTP with libcurl. Send puts headers, a blank line and the body
 * into a Payload, and libcurl pulls that text through ReadPayload while curl_easy_perform runs.
 * Each call uses its own handle and payload and only reads the settings.
 */
#include "server/mail/smtp_mailer.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

namespace tls {
namespace {

// Bounds the whole transfer, connecting included, since Send blocks its caller until it ends.
constexpr long kSmtpTimeoutMs = 15000;

struct Payload {
  std::string text;
  std::size_t offset = 0;
};

// Copies as much as fits and moves the offset on. With a 64-byte buffer, 100 bytes go out as 64,
// then 36, then 0, which libcurl takes as the end of the message.
std::size_t ReadPayload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* payload = static_cast<Payload*>(user);
  const std::size_t n = std::min(size * count, payload->text.size() - payload->offset);
  std::memcpy(buffer, payload->text.data() + payload->offset, n);
  payload->offset += n;
  return n;
}

// Header values come from our own settings and a checked address, but a line break must never
// reach the header block.
bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

std::string Bracketed(const std::string& address) {
  std::string out;
  out.reserve(address.size() + 2);
  out.append(1, '<').append(address).append(1, '>');
  return out;
}

}  // namespace

bool SmtpMailer::Send(const MailMessage& message) {
  // The body is not tested: it follows the blank line that ends the headers, so its line breaks
  // are plain text.
  if (HasLineBreak(message.to) || HasLineBreak(message.subject) || HasLineBreak(settings.from)) return false;
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  Payload payload;
  const std::string to = Bracketed(message.to);
  const std::string from = Bracketed(settings.from);
  payload.text.append("To: ").append(to).append("\r\nFrom: ").append(from).append("\r\nSubject: ");
  payload.text.append(message.subject).append("\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n");
  payload.text.append(message.body).append("\r\n");
  curl_slist* recipients = curl_slist_append(nullptr, to.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, settings.url.c_str());
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  if (!settings.user.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, settings.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.password.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadPayload);
  curl_easy_setopt(curl, CURLOPT_READDATA, &payload);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  // Keeps libcurl from using signals for timeouts, which does not work in a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kSmtpTimeoutMs);
  const CURLcode rc = curl_easy_perform(curl);
  // libcurl does not copy the list, so it has to live until the transfer is over.
  curl_slist_free_all(recipients);
  curl_easy_cleanup(curl);
  return rc == CURLE_OK;
}

}  // namespace tls
