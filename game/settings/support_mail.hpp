#pragma once
#include <string>

namespace tl {
class DeviceInfo;
}

/// The support e-mail of the settings screen: a body that ends with a block of device details, and
/// the mailto address that hands recipient, subject and body to the mail composer.
class SupportMail {
 public:
  static constexpr const char* kLineBreak = "\n";
  static constexpr const char* kRule = "***************************";
  static constexpr const char* kClosing = "-- Above details will help us to serve you better --";

  /// `bodyStart`, two line breaks, the device block (each line ended by a line break), the closing.
  static std::string ComposeBody(const std::string& bodyStart, const tl::DeviceInfo& device, int appVersionCode,
                                 const std::string& userId);
  /// "mailto:<to>?subject=<subject>&body=<body>" with subject and body escaped for the address.
  static std::string MailtoAddress(const std::string& to, const std::string& subject, const std::string& body);
  /// Form-style escaping with every space as "%20": mail programs show a "+" as it stands.
  static std::string Escape(const std::string& text);
  /// A signed hours:minutes:seconds span: 330 -> "05:30:00", -300 -> "-05:00:00".
  static std::string UtcOffsetText(int offsetMinutes);
};
