/*
 * Maps the one-period table onto pixel rows, a column at a time, using the size last set.
 */
#include "synth/tracepoints.h"

#include <algorithm>
#include <cstddef>

#include "synth/extendedmath.h"

TracePoints::TracePoints(int width, int height) : width_(width), height_(height) {
  Points.assign(static_cast<std::size_t>(std::max(width, 0)), TPoint{});
}

void TracePoints::SetArea(int width, int height) {
  width_ = width;
  height_ = height;
}

void TracePoints::Refit(int width, int height) {
  SetArea(width, height);
  Points.assign(static_cast<std::size_t>(std::max(width, 0)), TPoint{});
}

void TracePoints::Compute(const Synthesizer& synth) {
  // Whole-number halving: heights 160 and 161 both give 80, so a table value of 0.5 lands on row
  // 40.
  const extmath::Extended h = height_ / 2;
  // After SetArea the width may exceed the length of Points, which then limits the loop.
  const int columns = std::min(width_, static_cast<int>(Points.size()));
  const std::vector<double>& table = synth.SynthTab;
  if (table.empty()) return;                                // nothing built yet
  [[maybe_unused]] const extmath::FullPrecision precision;  // no-op off x86
  std::size_t k = 0;
  for (int x = 0; x < columns; ++x) {
    TPoint& point = Points[static_cast<std::size_t>(x)];
    point.X = x;
    point.Y = extmath::RoundHalfEven(h * (1 - static_cast<extmath::Extended>(table[k])));
    // With 172 entries, column 172 reads entry 0 again.
    if (++k == table.size()) k = 0;
  }
}
