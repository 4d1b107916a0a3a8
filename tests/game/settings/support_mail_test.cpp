// The support mail: the device block as the support team reads it, and the address the mail
// composer gets.
#include "game/settings/support_mail.hpp"

#include <gtest/gtest.h>

#include "engine/platform/fake_device_info.hpp"

namespace {

TEST(SupportMail, TheBodyEndsWithTheDeviceBlock) {
  tl::FakeDeviceInfo device;
  device.screenWidth = 2400;
  device.screenHeight = 1080;
  // Has one decimal, so the block must print it as 420.5 without padding zeros.
  device.dpi = 420.5f;
  // This one field feeds two lines of the block, RAM and Available Memory.
  device.systemMemorySize = 7812;
  device.deviceModel = "Pixel 7";
  device.operatingSystem = "Android OS 14";
  device.processorType = "ARM64 FP ASIMD";
  device.processorCount = 8;
  device.graphicsDeviceName = "Mali-G710";
  device.internetReachability = tl::NetworkReachability::ReachableViaCarrierDataNetwork;
  // 330 minutes are 5 * 60 + 30, shown as 05:30:00.
  device.utcOffsetMinutes = 330;

  // Compares the whole text, so a changed label, order or line break fails. The greeting is
  // followed by a blank line, and the last line has no line break after it.
  EXPECT_EQ(SupportMail::ComposeBody("Hi team,", device, 11, "aid-42"),
            "Hi team,\n\n"
            "***************************\n"
            "Tidelark version : 11\n"
            "User ID : aid-42\n"
            "Device Model : Pixel 7\n"
            "Device Width : 2400\n"
            "Device Height : 1080\n"
            "Device Density : 420.5\n"
            "Network Type : ReachableViaCarrierDataNetwork\n"
            "Time zone : UTC offset: 05:30:00\n"
            "OS : Android OS 14\n"
            "RAM : 7812\n"
            "Available Memory : 7812\n"
            "CPU Model : ARM64 FP ASIMD\n"
            "CPU core : 8\n"
            "GPU : Mali-G710\n"
            "***************************\n"
            "-- Above details will help us to serve you better --");
}

// Hours and minutes come from the size of the offset and the sign goes in front once: -570 is 9 *
// 60 + 30, so -09:30:00. A positive offset gets no plus sign, and the seconds are zero throughout.
TEST(SupportMail, UtcOffsetsReadAsSignedSpans) {
  const std::pair<int, const char*> cases[] = {
      {0, "00:00:00"}, {330, "05:30:00"}, {345, "05:45:00"}, {-300, "-05:00:00"}, {-570, "-09:30:00"}, {840, "14:00:00"}};
  for (const auto& [minutes, text] : cases) EXPECT_EQ(SupportMail::UtcOffsetText(minutes), text) << minutes;
}

// Escaping works on bytes, not characters: "ü" is the two UTF-8 bytes C3 BC and becomes %C3%BC.
// Spaces must not turn into plus signs, since a mail composer may show those as typed.
TEST(SupportMail, EverySpaceReachesTheComposerAsPercentTwenty) {
  const std::pair<const char*, const char*> cases[] = {
      {"Tidelark support", "Tidelark%20support"},
      {"a+b = c", "a%2Bb%20%3D%20c"},  // a typed plus stays a plus
      {"two\nlines", "two%0Alines"},
      {"& ?", "%26%20%3F"},            // cannot end the subject early
      {"Grüße", "Gr%C3%BC%C3%9Fe"},
  };
  for (const auto& [raw, escaped] : cases) EXPECT_EQ(SupportMail::Escape(raw), escaped) << raw;
  // Only the subject and body are escaped. The "?", "&" and "=" that divide the address stay as
  // they are, and so does the "@".
  EXPECT_EQ(SupportMail::MailtoAddress("help@tidelark.example", "Hi there", "x y"),
            "mailto:help@tidelark.example?subject=Hi%20there&body=x%20y");
}

}  // namespace
