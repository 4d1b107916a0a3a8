#pragma once

#include <string>

namespace tl {

/// How the device reaches the internet, as the support mail reports it.
enum class NetworkReachability { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 };

/// What the game may ask about the device it runs on. The app installs the real one; tests install a
/// FakeDeviceInfo. Main thread.
class DeviceInfo {
 public:
  virtual ~DeviceInfo();

  /// Screen size in pixels; 0 until known.
  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;
  /// Dots per inch; 0 when unknown.
  virtual float Dpi() const = 0;
  /// Installed memory in MB.
  virtual int SystemMemorySize() const = 0;
  /// A stable identifier of this installation, kept across runs.
  virtual std::string DeviceUniqueIdentifier() const = 0;
  /// The app's version string, such as "1.0.11".
  virtual std::string AppVersion() const = 0;
  virtual std::string DeviceModel() const = 0;
  virtual std::string OperatingSystem() const = 0;
  virtual std::string ProcessorType() const = 0;
  virtual int ProcessorCount() const = 0;
  virtual std::string GraphicsDeviceName() const = 0;
  virtual NetworkReachability InternetReachability() const = 0;
  /// The local time zone's offset from UTC in minutes (east positive), now.
  virtual int UtcOffsetMinutes() const = 0;

  /// The installed device, or a FakeDeviceInfo with its defaults when none is installed.
  static DeviceInfo& Current();
  /// Installs `device` (not owned; nullptr restores the default). A device uninstalls itself when destroyed.
  static void Install(DeviceInfo* device);

 private:
  static DeviceInfo* installed;
};

}  // namespace tl
