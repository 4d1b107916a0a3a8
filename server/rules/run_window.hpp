#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tls {

/// The runs an account opened lately, counted second by second: a run-rate check reads it from the
/// account's row instead of counting run rows, however many runs the account has. It holds at most
/// one entry per second of the window it is kept for, whatever the rate limit, and is stored as
/// text, oldest first: "second:runs" for the first second, "step:runs" for each later one, where
/// the step counts the seconds since the one before ("1718000000:2,30:1" is two runs at 1718000000
/// and one at 1718000030).
class RunWindow {
 public:
  RunWindow() = default;
  /// Runs opened per second, in any order (a second may come more than once).
  explicit RunWindow(std::vector<std::pair<int64_t, int64_t>> opensBySecond);
  /// Nothing when the text is not a window this class wrote.
  static std::optional<RunWindow> Parse(std::string_view text);

  /// Drops the seconds before `since`.
  void ForgetBefore(int64_t since);
  /// Runs opened at or after `since`.
  int64_t OpenedSince(int64_t since) const;
  /// Counts one more run opened at `second`.
  void Open(int64_t second);
  std::string Text() const;

 private:
  std::vector<std::pair<int64_t, int64_t>> seconds;  // (second, runs), ascending by second
};

}  // namespace tls
