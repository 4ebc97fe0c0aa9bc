// Speed of the table build and the block renderer, each beside its floor measured in the same run
// (bare extended sines for the build, a plain copy of one block for the renderer), and of the
// trace, which has no floor. The ratios to the floors are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "synth/extendedmath.h"
#include "synth/synthesizer.h"
#include "synth/tracepoints.h"

namespace {

Synthesizer AllLevels(int freq) {
  Synthesizer s;
  for (int j = -1; j <= 8; ++j) s.Amp[j] = 10 * (j + 2);
  s.BaseFreq = freq;
  s.BuildSynthTab();
  return s;
}

void BM_BuildSynthTab(benchmark::State& state) {
  Synthesizer s = AllLevels(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    s.BuildSynthTab();
    benchmark::DoNotOptimize(s.SynthTab.data());
  }
}
BENCHMARK(BM_BuildSynthTab)->Arg(256)->Arg(1280);

// 1720 sines, as many as a build at 256 Hz evaluates, on the same arguments.
void BM_SineFloor(benchmark::State& state) {
  std::vector<long double> args;
  const long double w = static_cast<double>(extmath::kTwoPi / 172);
  for (int i = 0; i < 172; ++i) {
    for (int j = 0; j < 10; ++j) args.push_back(j * w * i / 2);
  }
  for (auto _ : state) {
    long double sum = 0;
    for (long double a : args) sum += extmath::Sine(a);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_SineFloor);

void BM_FillWaveBuf(benchmark::State& state) {
  Synthesizer s = AllLevels(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    s.FillWaveBuf(s.WaveBuf1);
    benchmark::DoNotOptimize(s.WaveBuf1.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillWaveBuf)->Arg(256)->Arg(1280);

void BM_CopyFloor(benchmark::State& state) {
  std::vector<int16_t> from(17200 + 172, 1), to(17200);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data() + 7, 34400);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyFloor);

void BM_TracePoints(benchmark::State& state) {
  const Synthesizer s = AllLevels(256);
  TracePoints trace(256, 160);
  for (auto _ : state) {
    trace.Compute(s);
    benchmark::DoNotOptimize(trace.Points.data());
  }
}
BENCHMARK(BM_TracePoints);

// Keeps each result's time so that the ratios can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

void PrintRatio(const RatioReporter& r, const char* label, const std::string& name,
                const std::string& floor, double target) {
  auto a = r.times.find(name), b = r.times.find(floor);
  if (a == r.times.end() || b == r.times.end()) return;
  const double ratio = a->second / b->second;
  std::printf("%-34s %5.2f x %-16s (target <= %.2f) %s\n", label, ratio, floor.c_str(), target,
              ratio <= target ? "ok" : "OVER");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios to the floors of this run:\n");
  PrintRatio(reporter, "build, 256 Hz, ten levels", "BM_BuildSynthTab/256", "BM_SineFloor", 1.25);
  PrintRatio(reporter, "build, 1280 Hz, ten levels", "BM_BuildSynthTab/1280", "BM_SineFloor", 1.25);
  PrintRatio(reporter, "one block, 256 Hz", "BM_FillWaveBuf/256", "BM_CopyFloor", 1.5);
  PrintRatio(reporter, "one block, 1280 Hz", "BM_FillWaveBuf/1280", "BM_CopyFloor", 1.5);
  benchmark::Shutdown();
  return 0;
}
