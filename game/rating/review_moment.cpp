/*
 * Converts between Unix seconds and the stored date text, and counts days from a stored moment to
 * today's local midnight.
 */
#include "game/rating/review_moment.hpp"

#include <charconv>

std::string ReviewMoment::Encode(std::time_t when) {
  const std::uint64_t ticks = static_cast<std::uint64_t>(kUnixEpochTicks + static_cast<std::int64_t>(when) * kTicksPerSecond);
  // The set top bit makes the number negative: a `when` of 0 is written as "-8602016068854775808".
  return std::to_string(static_cast<std::int64_t>(ticks | kLocalKind));
}

std::optional<std::time_t> ReviewMoment::Decode(const std::string& text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end || text.empty()) return std::nullopt;
  const auto ticks = static_cast<std::int64_t>(static_cast<std::uint64_t>(value) & kTicksMask);
  if (ticks < kUnixEpochTicks) return std::nullopt;  // before 1970: not a moment this game wrote
  return static_cast<std::time_t>((ticks - kUnixEpochTicks) / kTicksPerSecond);
}

double ReviewMoment::DaysToStartOfToday(std::time_t stored, std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  // With -1, mktime works out itself whether summer time holds at midnight, which can differ from
  // `now`.
  local.tm_isdst = -1;
  const std::time_t midnight = std::mktime(&local);
  return std::difftime(midnight, stored) / 86400.0;
}
