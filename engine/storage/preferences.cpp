/*
 * Holds typed settings in a map and mirrors them to a JSON file. Load fills the map once, at
 * construction; after that the getters and setters touch only memory. Changes raise `dirty`, and
 * Save writes the whole map when that flag is set, clearing it only on success or for a store
 * without a file. The type a value was stored with matters, because a getter does not convert
 * between types.
 */
#include "engine/storage/preferences.hpp"

#include <climits>
#include <nlohmann/json.hpp>

#include "engine/platform/log.hpp"
#include "engine/storage/data_folder.hpp"
#include "engine/storage/player_prefs.hpp"

namespace tl {

namespace {

using Json = nlohmann::json;

}  // namespace

Preferences::Preferences() = default;

Preferences::Preferences(const DataFolder& folder)
    : Preferences(folder.persistentDataPath() + "/" + kFileName) {}

Preferences::Preferences(std::string filePath) : path(std::move(filePath)) { Load(); }

Preferences::~Preferences() {
  // Only the installed store clears the pointer, so destroying another one leaves the installed
  // store in place.
  if (PlayerPrefs::installed == this) PlayerPrefs::installed = nullptr;
  if (dirty) Save();
}

void Preferences::Load() {
  const FileReadResult read = ReadFile(path);
  if (read.status.error == FileError::NotFound) return;
  if (!read.ok()) {
    Log::Warn("Cannot read the preferences; starting empty: ", read.status.message);
    return;
  }
  // With exceptions turned off, a syntax error gives a discarded value instead of a throw. `dirty`
  // stays false on this path, so the damaged file is left alone until something changes.
  const Json document = Json::parse(read.bytes, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    Log::Warn("The preferences file ", path, " is damaged; starting with empty preferences");
    return;
  }
  int skipped = 0;
  for (const auto& [key, value] : document.items()) {
    // The library counts unsigned numbers as integers too, hence the separate tests, and the range
    // is checked before narrowing. 3000000000 is skipped, -5 takes the second branch, and 2.0
    // becomes a float. Booleans, nulls, arrays and objects are skipped.
    if (value.is_number_unsigned() && value.get<unsigned long long>() <= static_cast<unsigned long long>(INT_MAX))
      values[key] = static_cast<int>(value.get<unsigned long long>());
    else if (value.is_number_integer() && !value.is_number_unsigned() && value.get<long long>() >= INT_MIN &&
             value.get<long long>() <= INT_MAX)
      values[key] = static_cast<int>(value.get<long long>());
    else if (value.is_number_float())
      values[key] = static_cast<float>(value.get<double>());
    else if (value.is_string())
      values[key] = value.get<std::string>();
    else
      ++skipped;
  }
  if (skipped > 0) Log::Warn("Skipped ", skipped, " unreadable entries of the preferences file ", path);
}

int Preferences::GetInt(const std::string& key, int defaultValue) const {
  const auto found = values.find(key);
  if (found == values.end()) return defaultValue;
  // get_if gives null for another type, so an int stored under the key is not seen by GetFloat,
  // nor a float by GetInt.
  const int* value = std::get_if<int>(&found->second);
  return value != nullptr ? *value : defaultValue;
}

float Preferences::GetFloat(const std::string& key, float defaultValue) const {
  const auto found = values.find(key);
  if (found == values.end()) return defaultValue;
  const float* value = std::get_if<float>(&found->second);
  return value != nullptr ? *value : defaultValue;
}

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) const {
  const auto found = values.find(key);
  if (found == values.end()) return defaultValue;
  const std::string* value = std::get_if<std::string>(&found->second);
  return value != nullptr ? *value : defaultValue;
}

void Preferences::SetInt(const std::string& key, int value) {
  values[key] = value;
  dirty = true;
}

void Preferences::SetFloat(const std::string& key, float value) {
  values[key] = value;
  dirty = true;
}

void Preferences::SetString(const std::string& key, const std::string& value) {
  values[key] = value;
  dirty = true;
}

bool Preferences::HasKey(const std::string& key) const { return values.count(key) != 0; }

// Removing a key that is not there changes nothing and so causes no write.
void Preferences::DeleteKey(const std::string& key) { dirty |= values.erase(key) != 0; }

void Preferences::DeleteAll() {
  dirty |= !values.empty();
  values.clear();
}

FileStatus Preferences::Save() {
  if (!dirty) return {};
  if (path.empty()) {
    dirty = false;
    return {};
  }
  Json document = Json::object();
  // The init-capture `k` is there because C++17 lambdas cannot capture a structured binding
  // directly. visit stores each value with its own type, so Load can tell ints from floats.
  for (const auto& [key, value] : values)
    std::visit([&document, &k = key](const auto& v) { document[k] = v; }, value);
  // The replace handler keeps dump from throwing on invalid UTF-8. NaN and infinities are written
  // as null, which Load skips.
  const std::string bytes = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  FileStatus status = WriteFileAtomic(path, bytes, FileMode::OwnerOnly);
  if (!status.ok()) {
    Log::Warn("Cannot save the preferences: ", status.message);
    return status;
  }
  dirty = false;
  return status;
}

}  // namespace tl
