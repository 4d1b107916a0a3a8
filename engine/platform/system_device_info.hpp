#pragma once

#include <string>

#include "engine/platform/device_info.hpp"

namespace tl {

/// The device as Linux reports it. Memory, model, system and processor are read once when constructed;
/// reachability and the UTC offset are read when asked. Screen size, dpi and graphics device come
/// from the app's window, which sets them once it has one.
class SystemDeviceInfo : public DeviceInfo {
 public:
  /// Reads the device id kept as "device_id" in `dataFolderPath` (an existing folder), creating it
  /// from 16 random bytes on first use. If it cannot be stored, the id lasts for this run only.
  explicit SystemDeviceInfo(const std::string& dataFolderPath);

  /// Screen size in pixels and dots per inch, from the window.
  void SetScreen(int widthPx, int heightPx, float dotsPerInch);
  void SetGraphicsDeviceName(std::string name);

  int ScreenWidth() const override { return screenWidth; }
  int ScreenHeight() const override { return screenHeight; }
  float Dpi() const override { return dpi; }
  int SystemMemorySize() const override { return systemMemorySize; }
  std::string DeviceUniqueIdentifier() const override { return deviceId; }
  std::string AppVersion() const override;
  std::string DeviceModel() const override { return deviceModel; }
  std::string OperatingSystem() const override { return operatingSystem; }
  std::string ProcessorType() const override { return processorType; }
  int ProcessorCount() const override { return processorCount; }
  std::string GraphicsDeviceName() const override { return graphicsDeviceName; }
  NetworkReachability InternetReachability() const override;
  int UtcOffsetMinutes() const override;

 private:
  std::string deviceId;
  int screenWidth = 0;
  int screenHeight = 0;
  float dpi = 0.0f;
  int systemMemorySize = 0;
  std::string deviceModel;
  std::string operatingSystem;
  std::string processorType;
  int processorCount = 1;
  std::string graphicsDeviceName = "Unknown";
};

}  // namespace tl
