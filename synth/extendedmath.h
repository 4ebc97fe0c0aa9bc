#pragma once

#include <cmath>
#include <cstdint>

// Arithmetic of the table build: 80-bit extended intermediates and the processor's own extended
// sine where there is one, so that the rounding points of the build are the only ones.
namespace extmath {

using Extended = long double;

// 2π rounded to the extended format.
inline constexpr Extended kTwoPi = 6.283185307179586476925286766559005768394L;

// The table's angle step w: 2π divided by the table length in extended precision, rounded once to
// double. (A double division 2π ÷ length rounds twice and gives another last bit at 24 of the
// 139 lengths.)
inline double AngleStep(int32_t length) {
  return static_cast<double>(kTwoPi / static_cast<Extended>(length));
}

inline Extended Sine(Extended x) {
#if defined(__x86_64__) || defined(__i386__)
  Extended result;
  asm("fsin" : "=t"(result) : "0"(x));
  return result;
#else
  return std::sin(x);
#endif
}

// Holds the x87 unit at its full 64-bit significand while it lives, and restores the precision it
// found. Linux starts every thread so; Windows starts the threads it makes (CreateThread) at 53
// bits, where the build's intermediates would round like doubles and the table would differ.
class FullPrecision {
 public:
#if defined(__x86_64__) || defined(__i386__)
  FullPrecision() {
    asm volatile("fnstcw %0" : "=m"(saved_));
    const uint16_t full = static_cast<uint16_t>(saved_ | 0x0300);  // precision control: 64 bits
    if (full != saved_) asm volatile("fldcw %0" : : "m"(full));
  }
  ~FullPrecision() {
    asm volatile("fldcw %0" : : "m"(saved_));
  }

 private:
  uint16_t saved_ = 0;
#else
  FullPrecision() = default;
#endif
  FullPrecision(const FullPrecision&) = delete;
  FullPrecision& operator=(const FullPrecision&) = delete;
};

// Truncation toward zero; a C++ conversion truncates whatever the rounding mode is.
inline int32_t Truncate(Extended x) {
  return static_cast<int32_t>(x);
}

// Round to nearest, ties to even, without relying on the current rounding mode.
inline int32_t RoundHalfEven(Extended x) {
  const Extended lower = std::floor(x);
  const Extended fraction = x - lower;
  auto result = static_cast<int32_t>(lower);
  if (fraction > 0.5L || (fraction == 0.5L && (result & 1) != 0)) ++result;
  return result;
}

}  // namespace extmath
