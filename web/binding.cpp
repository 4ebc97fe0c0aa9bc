// The web page's access to the synthesis core and the WAV writer: one synthesizer, its trace
// points and the bytes of the last saved file, behind plain C functions the page calls.
#include <emscripten/emscripten.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "export/wavfile.h"
#include "synth/synthesizer.h"
#include "synth/tracepoints.h"

namespace {

struct Core {
  Synthesizer synth;
  TracePoints trace{256, 160};
  PAudio block = PAudio(static_cast<std::size_t>(kBlockSamples), 0);
  std::vector<uint8_t> file;
};

Core& TheCore() {
  static Core core;
  return core;
}

}  // namespace

extern "C" {

// Level of harmonic index (-1 to 8), 0 to 100; the table is rebuilt by synth_build.
EMSCRIPTEN_KEEPALIVE void synth_set_level(int index, int level) {
  if (index < kLowHarmonic || index > kHighHarmonic) return;
  TheCore().synth.Amp[index] = level;
}

EMSCRIPTEN_KEEPALIVE void synth_set_base_freq(int hz) {
  TheCore().synth.BaseFreq = hz;
}

EMSCRIPTEN_KEEPALIVE int synth_level(int index) {
  if (index < kLowHarmonic || index > kHighHarmonic) return -1;
  return TheCore().synth.Amp[index];
}

EMSCRIPTEN_KEEPALIVE int synth_base_freq() {
  return TheCore().synth.BaseFreq;
}

// Rebuilds the table and the trace points from it.
EMSCRIPTEN_KEEPALIVE void synth_build() {
  Core& core = TheCore();
  core.synth.BuildSynthTab();
  core.trace.Compute(core.synth);
}

EMSCRIPTEN_KEEPALIVE int synth_cycle_count() {
  return TheCore().synth.CycleCount;
}

EMSCRIPTEN_KEEPALIVE int synth_delay_factor() {
  return TheCore().synth.DelayFactor;
}

// The trace area in device pixels: one point per column, recomputed from the current table.
EMSCRIPTEN_KEEPALIVE void synth_trace_area(int width, int height) {
  Core& core = TheCore();
  core.trace.Refit(width, height);
  core.trace.Compute(core.synth);
}

// The points as X, Y pairs of 32-bit integers; synth_trace_count of them.
EMSCRIPTEN_KEEPALIVE const int32_t* synth_trace_points() {
  return &TheCore().trace.Points.data()->X;
}

EMSCRIPTEN_KEEPALIVE int synth_trace_count() {
  return static_cast<int>(TheCore().trace.Points.size());
}

// Renders the next block from the phase and moves the phase on; the 17200 samples stay at the
// address returned until the next render or save.
EMSCRIPTEN_KEEPALIVE const int16_t* synth_render_block() {
  Core& core = TheCore();
  core.synth.FillWaveBuf(core.block);
  return core.block.data();
}

EMSCRIPTEN_KEEPALIVE int synth_block_samples() {
  return kBlockSamples;
}

// The sound file of the next block, dated by the local date of the given moment (seconds since
// the epoch); it renders from the phase and moves it on, as a block played would. The bytes stay
// at synth_file_bytes until the next save.
EMSCRIPTEN_KEEPALIVE int synth_save(double secondsSinceEpoch) {
  Core& core = TheCore();
  core.synth.FillWaveBuf(core.synth.WaveBuf1);
  const auto when = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::duration<double>(secondsSinceEpoch)));
  core.file = WavFile::Build(core.synth.FWaveFmt, core.synth.WaveBuf1, WavFile::LocalDate(when));
  return static_cast<int>(core.file.size());
}

EMSCRIPTEN_KEEPALIVE const uint8_t* synth_file_bytes() {
  return TheCore().file.data();
}

}  // extern "C"
