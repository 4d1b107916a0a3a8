#pragma once
// Numbers read from server replies and local records, range-checked: a value outside its field's
// range is refused rather than wrapped (a balance of 2^63 - 1 must not read as -1).
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

/// `value` as a T when it is a number within T's range (a float loses its fraction); nothing
/// otherwise.
template <class T>
std::optional<T> CheckedNumber(const nlohmann::json& value) {
  static_assert(std::is_integral_v<T> && std::is_signed_v<T>);
  constexpr auto kMin = std::numeric_limits<T>::min();
  constexpr auto kMax = std::numeric_limits<T>::max();
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(kMax)) return std::nullopt;
    return static_cast<T>(v);
  }
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v < kMin || v > kMax) return std::nullopt;
    return static_cast<T>(v);
  }
  if (value.is_number_float()) {
    const double v = value.get<double>();
    if (!std::isfinite(v) || v <= static_cast<double>(kMin) - 1 || v >= static_cast<double>(kMax) + 1) {
      return std::nullopt;
    }
    return static_cast<T>(v);
  }
  return std::nullopt;
}

/// The int of `object[key]`, or `missing` when the key is absent, not a whole number or out of range.
inline int ReplyInt(const nlohmann::json& object, const char* key, int missing) {
  if (!object.is_object()) return missing;
  const auto it = object.find(key);
  if (it == object.end()) return missing;
  return CheckedNumber<int>(*it).value_or(missing);
}

/// Whether every number inside `value` (at any depth) fits an int, the type
/// of every numeric field of the game's records; a record that fails is malformed as a whole.
inline bool NumbersFitInt(const nlohmann::json& value) {
  if (value.is_number()) return CheckedNumber<int>(value).has_value();
  if (value.is_structured()) {
    for (const auto& item : value) {
      if (!NumbersFitInt(item)) return false;
    }
  }
  return true;
}
