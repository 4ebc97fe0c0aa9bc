#include "support/timezone.h"

#include <stdlib.h>
#include <time.h>

namespace testsupport {

std::chrono::system_clock::time_point Utc(int year, unsigned month, unsigned day, int hour,
                                          int minute, int second) {
  using namespace std::chrono;
  return sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}} +
         hours{hour} + minutes{minute} + seconds{second};
}

TimeZone::TimeZone(const char* tz) {
  const char* old = std::getenv("TZ");
  had_ = old != nullptr;
  if (had_) old_ = old;
  Set(tz);
}

TimeZone::~TimeZone() {
  Set(had_ ? old_.c_str() : nullptr);
}

void TimeZone::Set(const char* tz) {
#ifdef _WIN32
  // The C run-time's own TZ, which its localtime reads after _tzset; an empty value removes it.
  ::_putenv_s("TZ", tz != nullptr ? tz : "");
  ::_tzset();
#else
  if (tz != nullptr) {
    ::setenv("TZ", tz, 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
#endif
}

}  // namespace testsupport
