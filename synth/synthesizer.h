#pragma once

#include <cstdint>
#include <vector>

#include "synth/synthtypes.h"

// The synthesizer's state: levels, base frequency, the one-period table, the phase shared by
// playback and export, and the two sample buffers. A plain value: a copy renders on its own
// without touching the original (tests render ahead that way). The session owns the program's one.
class Synthesizer {
 public:
  // Sets the defaults and allocates every buffer at its final size. The table is built only by
  // BuildSynthTab.
  Synthesizer();

  // Recomputes SynthTab for the current levels and base frequency. What else a change touches
  // (the trace, a running playback) is the session's business: SynthSession::Rebuild.
  void BuildSynthTab();

  // Renders the next MaxWaveBufSize samples of the tone into target, starting at DelayFactor,
  // and moves DelayFactor on.
  void FillWaveBuf(PAudio& target);

  // Fixed for every tone.
  static constexpr double Volume = 0.5;
  static constexpr int32_t SamplingRate = kSamplingRate;
  static constexpr int32_t MaxWaveBufSize = kBlockSamples;
  static constexpr int32_t MinFreq = kMinFreq;
  static constexpr tWAVEFORMATEX FWaveFmt = kToneFormat;

  int32_t BaseFreq = kMinFreq;
  HarmonicArray<int32_t> Amp;
  int32_t CycleCount = 0;
  std::vector<double> SynthTab;  // written only by BuildSynthTab
  int32_t DelayFactor = 0;
  PAudio WaveBuf1;
  PAudio WaveBuf2;

 private:
  void PrepareSamples();

  // One period of 16-bit samples repeated to MaxWaveBufSize + CycleCount entries, so that a block
  // starting at any phase is one contiguous copy.
  PAudio periodRun_;
};
