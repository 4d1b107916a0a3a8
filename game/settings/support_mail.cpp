/*
 * Builds the support mail as plain text and then packs it into a mailto address. ComposeBody
 * collects device values as labelled lines, using small helpers to turn numbers and enum values
 * into text. MailtoAddress then escapes the subject and the finished body, so escaping happens
 * once, at the very end. Nothing here keeps state between calls.
 */
#include "game/settings/support_mail.hpp"

#include <cstdio>
#include <cstdlib>

#include "engine/net/form_encoding.hpp"
#include "engine/platform/device_info.hpp"

namespace {

// A value outside the listed cases also ends up as "NotReachable", so the mail line is never
// blank.
const char* ReachabilityName(tl::NetworkReachability reachability) {
  switch (reachability) {
    case tl::NetworkReachability::ReachableViaCarrierDataNetwork: return "ReachableViaCarrierDataNetwork";
    case tl::NetworkReachability::ReachableViaLocalAreaNetwork: return "ReachableViaLocalAreaNetwork";
    case tl::NetworkReachability::NotReachable: break;
  }
  return "NotReachable";
}

// "%g" drops trailing zeros, so 420 prints as "420" and 262.5 as "262.5"; std::to_string would
// give six decimals.
std::string DpiText(float dpi) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(dpi));
  return text;
}

}  // namespace

std::string SupportMail::ComposeBody(const std::string& bodyStart, const tl::DeviceInfo& device, int appVersionCode,
                                     const std::string& userId) {
  const std::string memory = std::to_string(device.SystemMemorySize());
  // The order of this table is the order in the mail. The two rule entries have an empty value and
  // so print as bare separator lines.
  const std::pair<const char*, std::string> lines[] = {
      {kRule, ""},
      {"Tidelark version : ", std::to_string(appVersionCode)},
      {"User ID : ", userId},
      {"Device Model : ", device.DeviceModel()},
      {"Device Width : ", std::to_string(device.ScreenWidth())},
      {"Device Height : ", std::to_string(device.ScreenHeight())},
      {"Device Density : ", DpiText(device.Dpi())},
      {"Network Type : ", ReachabilityName(device.InternetReachability())},
      {"Time zone : UTC offset: ", UtcOffsetText(device.UtcOffsetMinutes())},
      {"OS : ", device.OperatingSystem()},
      {"RAM : ", memory},
      {"Available Memory : ", memory},
      {"CPU Model : ", device.ProcessorType()},
      {"CPU core : ", std::to_string(device.ProcessorCount())},
      {"GPU : ", device.GraphicsDeviceName()},
      {kRule, ""},
  };
  std::string body = bodyStart + kLineBreak + kLineBreak;
  for (const auto& [label, value] : lines) body += label + value + kLineBreak;
  return body + kClosing;
}

// Example: "a b+c" is form-escaped to "a+b%2Bc" and leaves here as "a%20b%2Bc".
std::string SupportMail::Escape(const std::string& text) {
  // A "+" of the text itself is already %2B here, so every "+" left stands for a space.
  std::string escaped = tl::FormEscape(text);
  std::string out;
  out.reserve(escaped.size());
  for (const char c : escaped) {
    if (c == '+') {
      out += "%20";
    } else {
      out += c;
    }
  }
  return out;
}

// Escaping keeps an "&" or a line break inside the subject or body from ending that field early.
std::string SupportMail::MailtoAddress(const std::string& to, const std::string& subject, const std::string& body) {
  return "mailto:" + to + "?subject=" + Escape(subject) + "&body=" + Escape(body);
}

// The sign is printed separately from the absolute value, because -30 / 60 is 0 and would lose it:
// -30 gives "-00:30:00".
std::string SupportMail::UtcOffsetText(int offsetMinutes) {
  const int minutes = std::abs(offsetMinutes);
  char text[16];
  std::snprintf(text, sizeof text, "%s%02d:%02d:00", offsetMinutes < 0 ? "-" : "", minutes / 60, minutes % 60);
  return text;
}
