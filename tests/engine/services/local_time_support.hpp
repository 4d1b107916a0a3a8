#pragma once
// Local time for the reminder tests: a zone with daylight saving, and times written as its clock shows them.
#include <cstdlib>
#include <ctime>
#include <string>

namespace tl::testing {

/// Sets TZ for the test's lifetime, then puts the earlier value back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone = "Europe/Berlin") {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    saved_ = tz ? tz : "";
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (hadTz_) {
      ::setenv("TZ", saved_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::string saved_;
  bool hadTz_ = false;
};

/// The moment the local clock shows year-month-day hour:minute.
inline std::time_t LocalTime(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace tl::testing
