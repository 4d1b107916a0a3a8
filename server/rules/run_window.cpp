#include "server/rules/run_window.hpp"

#include <algorithm>
#include <charconv>

namespace tls {
namespace {

/// Reads a decimal integer at `at` up to `end`; false when there is none.
bool ReadNumber(const char*& at, const char* end, int64_t& out) {
  const auto [next, ec] = std::from_chars(at, end, out);
  if (ec != std::errc() || next == at) return false;
  at = next;
  return true;
}

}  // namespace

RunWindow::RunWindow(std::vector<std::pair<int64_t, int64_t>> opensBySecond) {
  std::sort(opensBySecond.begin(), opensBySecond.end());
  for (const auto& [second, runs] : opensBySecond) {
    if (runs <= 0) continue;
    if (!seconds.empty() && seconds.back().first == second) {
      seconds.back().second += runs;
    } else {
      seconds.emplace_back(second, runs);
    }
  }
}

std::optional<RunWindow> RunWindow::Parse(std::string_view text) {
  RunWindow window;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (at < end) {
    int64_t second = 0, runs = 0;
    if (!ReadNumber(at, end, second) || at == end || *at++ != ':' || !ReadNumber(at, end, runs) || runs <= 0) {
      return std::nullopt;
    }
    if (!window.seconds.empty()) {
      if (second <= 0) return std::nullopt;  // later seconds are written as steps from the one before
      second += window.seconds.back().first;
    }
    window.seconds.emplace_back(second, runs);
    if (at < end && *at++ != ',') return std::nullopt;
    if (at == end && text.back() == ',') return std::nullopt;
  }
  return window;
}

void RunWindow::ForgetBefore(int64_t since) {
  const auto kept = std::find_if(seconds.begin(), seconds.end(), [&](const auto& s) { return s.first >= since; });
  seconds.erase(seconds.begin(), kept);
}

int64_t RunWindow::OpenedSince(int64_t since) const {
  int64_t runs = 0;
  for (const auto& [second, count] : seconds) {
    if (second >= since) runs += count;
  }
  return runs;
}

void RunWindow::Open(int64_t second) {
  const auto at = std::lower_bound(seconds.begin(), seconds.end(), second,
                                   [](const auto& s, int64_t value) { return s.first < value; });
  if (at != seconds.end() && at->first == second) {
    ++at->second;
  } else {
    seconds.insert(at, {second, 1});
  }
}

std::string RunWindow::Text() const {
  // The first second in full, each later one as its step from the one before: a busy minute
  // stays a few hundred bytes of the account's row.
  std::string out;
  int64_t previous = 0;
  for (const auto& [second, runs] : seconds) {
    if (!out.empty()) out += ',';
    out += std::to_string(out.empty() ? second : second - previous);
    out += ':';
    out += std::to_string(runs);
    previous = second;
  }
  return out;
}

}  // namespace tls
