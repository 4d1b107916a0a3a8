#pragma once

/// The platform a build targets; the number goes to the server as the form field "platform".
enum class PlatformTypeEnum : int {
  PLATFORM_EDITOR = 0,
  PLATFORM_ANDROID = 1,
  PLATFORM_IOS = 2,
  PLATFORM_STANDALONE_WIN = 3,
  PLATFORM_STANDALONE_OSX = 4,
  PLATFORM_WEBGL = 5,
};
