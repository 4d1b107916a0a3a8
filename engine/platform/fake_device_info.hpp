/*
 * Answers every device query from a plain member that a caller can change at any time. Each getter
 * reads its field when called, so a change shows up in the next query without reinstalling the
 * object. DeviceInfo::Current also falls back to one of these, so the defaults below are what code
 * sees before a device is installed.
 */
#pragma once

#include <string>

#include "engine/platform/device_info.hpp"

namespace tl {

/// A device whose every answer is a public field, for tests and headless runs.
class FakeDeviceInfo : public DeviceInfo {
 public:
  int screenWidth = 1920;                 // px
  int screenHeight = 1080;                // px
  // Set this to 0 to imitate a device whose density is unknown.
  float dpi = 401.0f;                     // dots per inch
  int systemMemorySize = 4096;            // MB
  // 32 lower-case hex digits, the same form SystemDeviceInfo accepts and creates.
  std::string deviceUniqueIdentifier = "0123456789abcdef0123456789abcdef";
  std::string appVersion = "1.0.11";
  std::string deviceModel = "Test Device";
  std::string operatingSystem = "Test OS 1.0";
  std::string processorType = "Test CPU";
  int processorCount = 4;
  std::string graphicsDeviceName = "Test GPU";
  NetworkReachability internetReachability = NetworkReachability::ReachableViaLocalAreaNetwork;
  // Minutes, not hours: UTC+5:30 is 330, and zones west of UTC are negative.
  int utcOffsetMinutes = 0;

  int ScreenWidth() const override { return screenWidth; }
  int ScreenHeight() const override { return screenHeight; }
  float Dpi() const override { return dpi; }
  int SystemMemorySize() const override { return systemMemorySize; }
  std::string DeviceUniqueIdentifier() const override { return deviceUniqueIdentifier; }
  std::string AppVersion() const override { return appVersion; }
  std::string DeviceModel() const override { return deviceModel; }
  std::string OperatingSystem() const override { return operatingSystem; }
  std::string ProcessorType() const override { return processorType; }
  int ProcessorCount() const override { return processorCount; }
  std::string GraphicsDeviceName() const override { return graphicsDeviceName; }
  NetworkReachability InternetReachability() const override { return internetReachability; }
  int UtcOffsetMinutes() const override { return utcOffsetMinutes; }
};

}  // namespace tl
