#pragma once

#include <chrono>
#include <string>

namespace testsupport {

// The moment of a UTC date and time.
std::chrono::system_clock::time_point Utc(int year, unsigned month, unsigned day, int hour,
                                          int minute, int second);

// Sets TZ for its lifetime.
class TimeZone {
 public:
  explicit TimeZone(const char* tz);
  ~TimeZone();
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  bool had_;
  std::string old_;
};

}  // namespace testsupport
