#pragma once

#include <map>
#include <string>
#include <variant>

#include "engine/storage/file_io.hpp"

namespace tl {

class DataFolder;

/// A store of named int, float and string values, kept as one JSON file. Changes are written by Save,
/// which the app calls when it is paused and when it quits, and by the destructor when changes are
/// still pending. Main thread.
class Preferences {
 public:
  /// The file name of the store inside the data folder.
  static constexpr const char* kFileName = "prefs.json";

  /// A store that lives in memory only; Save keeps nothing.
  Preferences();
  /// The store of `folder`'s "prefs.json". A missing file gives an empty store; a damaged one gives an
  /// empty store and a log line.
  explicit Preferences(const DataFolder& folder);
  /// The store of the file at `filePath`, as above.
  explicit Preferences(std::string filePath);
  /// Saves pending changes, and uninstalls the store from PlayerPrefs if it is installed there.
  ~Preferences();

  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  /// The stored value, or `defaultValue` when the key is missing or holds another type.
  int GetInt(const std::string& key, int defaultValue = 0) const;
  float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const;

  /// Stores the value, replacing any value of any type under `key`.
  void SetInt(const std::string& key, int value);
  /// NaN and infinities are not kept across a save.
  void SetFloat(const std::string& key, float value);
  /// Bytes that are not valid UTF-8 are replaced when saved.
  void SetString(const std::string& key, const std::string& value);

  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();

  /// Writes the store atomically when it has changed since the last save. On failure it logs the
  /// reason and keeps the changes pending, so a later Save tries again.
  FileStatus Save();

 private:
  using Value = std::variant<int, float, std::string>;

  void Load();

  std::string path;  // empty for a store in memory
  std::map<std::string, Value> values;
  bool dirty = false;
};

}  // namespace tl
