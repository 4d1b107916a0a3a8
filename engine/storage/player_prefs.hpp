#pragma once

#include <string>

#include "engine/storage/file_io.hpp"

namespace tl {

class Preferences;

/// The game's way to its preferences: each call goes to the installed Preferences store, or to an
/// in-memory store when none is installed (so tests and tools need no file). Main thread.
class PlayerPrefs {
 public:
  /// Installs `store` (not owned; nullptr returns to the in-memory store). A store uninstalls itself
  /// when destroyed.
  static void Install(Preferences* store);
  static Preferences& Current();

  static int GetInt(const std::string& key, int defaultValue = 0);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  static FileStatus Save();

 private:
  friend class Preferences;
  static Preferences* installed;
};

}  // namespace tl
