#include "synth/synthesizer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "synth/extendedmath.h"

using extmath::Extended;

namespace {
constexpr int32_t kMaxCycleCount = kSamplingRate / kMinFreq;
// The sample factor is a float so that a peak of 0.5 truncates to 16383, not 16384.
constexpr float kSampleScale = 32767.0f;
}  // namespace

Synthesizer::Synthesizer() {
  WaveBuf1.assign(static_cast<std::size_t>(MaxWaveBufSize), 0);
  WaveBuf2.assign(static_cast<std::size_t>(MaxWaveBufSize), 0);
  Amp.Fill(0);
  Amp[1] = 50;
  // Reserved once so that no build allocates except for SynthTab's own length.
  SynthTab.reserve(static_cast<std::size_t>(kMaxCycleCount));
  periodRun_.reserve(static_cast<std::size_t>(MaxWaveBufSize + kMaxCycleCount));
}

void Synthesizer::BuildSynthTab() {
  assert(BaseFreq >= 1 && BaseFreq <= SamplingRate);
  [[maybe_unused]] const extmath::FullPrecision precision;  // no-op off x86
  CycleCount = SamplingRate / BaseFreq;
  const double w = extmath::AngleStep(CycleCount);
  const Extended ew = w;
  SynthTab.resize(static_cast<std::size_t>(CycleCount));

  // Levels as extended values, once per build.
  HarmonicArray<Extended> level;
  for (int j = kLowHarmonic; j <= kHighHarmonic; ++j) level[j] = Amp[j];

  double maximum = 0.0;
  for (int32_t i = 0; i < CycleCount; ++i) {
    const Extended ei = i;
    // Half the base frequency, and the term of the slider headed "1.5倍": (2 × w × i) ÷ 2 is
    // exactly i × w, so that slider adds to the term at the base frequency, bit for bit.
    double v = static_cast<double>(extmath::Sine((ei * ew) / 2) * level[-1] +
                                   extmath::Sine((2 * ew * ei) / 2) * level[0]);
    for (int j = 1; j <= kHighHarmonic; ++j) {
      v = static_cast<double>(extmath::Sine((j * ew) * ei) * level[j] + v);
    }
    if (maximum < std::fabs(v)) maximum = std::fabs(v);
    SynthTab[static_cast<std::size_t>(i)] = v;
  }

  if (maximum > 0) {
    const Extended volume = Volume;
    for (double& entry : SynthTab) entry = static_cast<double>((volume * entry) / maximum);
  }

  PrepareSamples();
}

void Synthesizer::PrepareSamples() {
  const auto period = static_cast<std::size_t>(CycleCount);
  const std::size_t total = static_cast<std::size_t>(MaxWaveBufSize) + period;
  periodRun_.resize(total);
  for (std::size_t k = 0; k < period; ++k) {
    periodRun_[k] =
        static_cast<int16_t>(extmath::Truncate(static_cast<Extended>(SynthTab[k]) * kSampleScale));
  }
  // Repeat the period by doubling copies.
  for (std::size_t filled = period; filled < total;) {
    const std::size_t n = std::min(filled, total - filled);
    std::memcpy(periodRun_.data() + filled, periodRun_.data(), n * sizeof(int16_t));
    filled += n;
  }
}

void Synthesizer::FillWaveBuf(PAudio& target) {
  assert(target.size() >= static_cast<std::size_t>(MaxWaveBufSize));
  int32_t k = DelayFactor;
  if (k >= CycleCount) k = 0;
  std::memcpy(target.data(), periodRun_.data() + k,
              static_cast<std::size_t>(MaxWaveBufSize) * sizeof(int16_t));
  DelayFactor = (k + MaxWaveBufSize) % CycleCount;
}
