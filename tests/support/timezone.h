#pragma once

#include <chrono>
#include <string>

namespace testsupport {

// The moment of a UTC date and time.
std::chrono::system_clock::time_point Utc(int year, unsigned month, unsigned day, int hour,
                                          int minute, int second);

// Sets TZ for its lifetime (in the C run-time's form on Windows: "JST-9", "EST5", "UTC0").
class TimeZone {
 public:
  explicit TimeZone(const char* tz);
  ~TimeZone();
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  // Sets or (nullptr) removes TZ, and has the C library read it again.
  static void Set(const char* tz);
  bool had_;
  std::string old_;
};

}  // namespace testsupport
