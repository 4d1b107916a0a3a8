#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

/// The moment kept under "LastRateAndReviewClicked": a signed 64-bit date value written as decimal
/// text, the UTC time in 100-nanosecond ticks since 0001-01-01 with the top bit set to mark it as local.
class ReviewMoment {
 public:
  static constexpr std::int64_t kTicksPerSecond = 10000000;
  static constexpr std::int64_t kUnixEpochTicks = 621355968000000000;  // 1970-01-01 in ticks since 0001
  static constexpr std::uint64_t kLocalKind = 0x8000000000000000ull;
  static constexpr std::uint64_t kTicksMask = 0x3FFFFFFFFFFFFFFFull;

  /// The stored text of `when`.
  static std::string Encode(std::time_t when);
  /// The moment of a stored text; nullopt when it is not such a value.
  static std::optional<std::time_t> Decode(const std::string& text);
  /// Days, with their fraction, from `stored` to the local midnight that began the day of `now`
  /// (negative when `stored` is later).
  static double DaysToStartOfToday(std::time_t stored, std::time_t now);
};
