#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "synthtypes.h"

// The synthesizer's whole state: levels, base frequency, the one-period table, the phase shared
// by playback and export, the two sample buffers and the trace points. The window owns one.
class Synthesizer {
 public:
  // Sets the defaults and allocates every buffer at its final size; the trace gets one point per
  // pixel column of an area traceWidth wide. The first table is built by the owner (it draws too).
  Synthesizer(int traceWidth, int traceHeight);

  // Recomputes SynthTab for the current levels and base frequency, then the trace points, then
  // calls AfterBuild (the owner stops a running playback there).
  void BuildSynthTab();

  // Renders the next MaxWaveBufSize samples of the tone into target, starting at DelayFactor,
  // and moves DelayFactor on.
  void FillWaveBuf(PAudio& target);

  // The trace area in device pixels. Points keeps the length it got at construction; columns
  // beyond it get no point.
  void SetTraceArea(int width, int height);
  // Recomputes Points from SynthTab for the current trace area (the build's last own step).
  void ComputeTracePoints();

  double Volume = 0.5;
  int32_t SamplingRate = 44100;
  int32_t MaxWaveBufSize = 17200;
  int32_t MinFreq = 256;
  int32_t BaseFreq = 256;
  HarmonicArray<int32_t> Amp;
  int32_t CycleCount = 0;
  std::vector<double> SynthTab;  // written only by BuildSynthTab
  int32_t DelayFactor = 0;
  PAudio WaveBuf1;
  PAudio WaveBuf2;
  std::vector<TPoint> Points;
  tWAVEFORMATEX FWaveFmt{};

  std::function<void()> AfterBuild;

 private:
  void PrepareSamples();

  int traceWidth_;
  int traceHeight_;
  // One period of 16-bit samples repeated to MaxWaveBufSize + CycleCount entries, so that a block
  // starting at any phase is one contiguous copy.
  PAudio periodRun_;
};
