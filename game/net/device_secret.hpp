#pragma once
#include <string>

/// A fresh secret for this device's guest account: 256 bits from OpenSSL's generator as 64 hex
/// digits; empty when the generator fails (the caller then sends none and the server makes one).
std::string NewDeviceSecret();
