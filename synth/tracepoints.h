#pragma once

#include <vector>

#include "synth/synthesizer.h"
#include "synth/synthtypes.h"

// The waveform trace: one point per pixel column of the trace area, reading the table from entry
// 0 and over again; row 0 is the top, a table value v lands on row h × (1 - v) with h half the
// area's height, rounded half to even.
class TracePoints {
 public:
  // Points gets one entry per column of an area width pixels wide.
  TracePoints(int width, int height);

  // The area in device pixels. Points keeps its length; columns beyond it get no point.
  void SetArea(int width, int height);
  // The area was laid anew at a new size: Points gets one entry per column of it.
  void Refit(int width, int height);
  // Recomputes Points from the synthesizer's table for the current area.
  void Compute(const Synthesizer& synth);

  std::vector<TPoint> Points;

 private:
  int width_;
  int height_;
};
