#pragma once
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

/// Which ends of a range [start, end] belong to it.
enum class RangeMode : int {
  Open = 0,        // neither
  Closed = 1,      // both
  OpenClosed = 2,  // only the end
  ClosedOpen = 3,  // only the start
};

/// How a threshold table is cut into ranges.
enum class RangeIncrement : int {
  LINEAR = 0,       // 0–1, 1–2, 2–3, ...: each element ends one range and starts the next
  ALTERNATIVE = 1,  // 0–1, 2–3, 4–5, ...: disjoint pairs
};

/// Range tests over any ordered type (the game uses int and float).
struct RangeValueExtensions {
  /// True when `value` lies in [start, end) — the ClosedOpen form.
  template <class T>
  static bool IsWithIn(const T& value, const T& start, const T& end) {
    return IsWithIn(value, start, end, RangeMode::ClosedOpen);
  }

  /// True when `value` lies in the range with the ends `mode` includes. Throws std::invalid_argument
  /// for a mode outside the enum.
  template <class T>
  static bool IsWithIn(const T& value, const T& start, const T& end, RangeMode mode) {
    switch (mode) {
      case RangeMode::Open: return value > start && value < end;
      case RangeMode::Closed: return value >= start && value <= end;
      case RangeMode::OpenClosed: return value > start && value <= end;
      case RangeMode::ClosedOpen: return value >= start && value < end;
    }
    throw std::invalid_argument("Unknown parameter value " + std::to_string(static_cast<int>(mode)) +
                                ". (Parameter 'range')");
  }

  /// The index of the first element of the first range of `values` that holds `value`, or 0 when none
  /// does (or the table is too short to hold a range). For ALTERNATIVE the index is the pair's first
  /// element (0, 2, 4, ...) and a table of odd length throws std::out_of_range; LINEAR takes any length.
  template <class T>
  static int IsWithInIndex(const T& value, RangeMode mode, RangeIncrement increment, std::span<const T> values) {
    const std::size_t length = values.size();
    if (increment == RangeIncrement::ALTERNATIVE && length % 2 != 0) {
      throw std::out_of_range("An ALTERNATIVE table needs an even number of entries. (Parameter 'values')");
    }
    const std::size_t limit = increment == RangeIncrement::LINEAR ? (length == 0 ? 0 : length - 1) : length;
    const std::size_t step = increment == RangeIncrement::LINEAR ? 1 : 2;
    for (std::size_t i = 0; i < limit; i += step) {
      if (IsWithIn(value, values[i], values[i + 1], mode)) return static_cast<int>(i);
    }
    return 0;
  }
  template <class T>
  static int IsWithInIndex(const T& value, RangeMode mode, RangeIncrement increment, const std::vector<T>& values) {
    return IsWithInIndex(value, mode, increment, std::span<const T>(values));
  }
};
