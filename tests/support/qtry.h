#pragma once

#include <QtTest>

// Qt Test's QTRY_VERIFY, QTRY_VERIFY_WITH_TIMEOUT and QTRY_COMPARE, for builds with -Wconversion.
// From Qt 6.8 on, the macros narrow their timeout's std::chrono count (a long) to int inside their
// own expansion, which -Wconversion reports at every use; the warning is turned off around Qt's
// expansion alone, not for the file.
#define SYNTH_QT_NARROWING_ALLOWED(...)                                             \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wconversion\"") \
      __VA_ARGS__ _Pragma("GCC diagnostic pop")

#define TRY_VERIFY(expr) SYNTH_QT_NARROWING_ALLOWED(QTRY_VERIFY(expr);)
#define TRY_VERIFY_WITH_TIMEOUT(expr, timeout) \
  SYNTH_QT_NARROWING_ALLOWED(QTRY_VERIFY_WITH_TIMEOUT(expr, timeout);)
#define TRY_COMPARE(actual, expected) SYNTH_QT_NARROWING_ALLOWED(QTRY_COMPARE(actual, expected);)
