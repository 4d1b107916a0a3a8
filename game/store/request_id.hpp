#pragma once
#include <string>

#include "game/net/device_secret.hpp"

/// A fresh id for one purchase, upgrade or claim. Its retries send the same id, so a request whose
/// reply was lost is answered again by the server instead of paying twice.
inline std::string NewRequestId() { return NewDeviceSecret(); }
