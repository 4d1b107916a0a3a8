/*
 * Keeps one process-wide device pointer that callers reach through Current, which falls back to a
 * shared FakeDeviceInfo built on first use.
 */
#include "engine/platform/device_info.hpp"

#include "engine/platform/fake_device_info.hpp"

namespace tl {

DeviceInfo* DeviceInfo::installed = nullptr;

DeviceInfo::~DeviceInfo() {
  if (installed == this) installed = nullptr;
}

DeviceInfo& DeviceInfo::Current() {
  if (installed != nullptr) return *installed;
  static FakeDeviceInfo fallback;
  return fallback;
}

void DeviceInfo::Install(DeviceInfo* device) { installed = device; }

}  // namespace tl
