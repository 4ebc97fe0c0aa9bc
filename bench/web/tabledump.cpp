// Prints the tables and one block's samples of every table length (34 to 172 entries, one base
// frequency each) for a few level sets, one line per entry: set, length, entry, the double's
// bits, the sample and the trace row (a 160-pixel area). Built natively and with Emscripten, the
// two outputs show where the WebAssembly core differs from the native one.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "synth/synthesizer.h"
#include "synth/tracepoints.h"

int main() {
  const std::vector<std::vector<std::pair<int, int>>> sets = {
      {{1, 50}},
      {{-1, 100}},
      {{-1, 50}, {1, 50}},
      {{1, 50}, {3, 80}},
      {{0, 50}, {2, 30}, {5, 70}, {8, 100}},
      {{-1, 100},
       {0, 100},
       {1, 100},
       {2, 100},
       {3, 100},
       {4, 100},
       {5, 100},
       {6, 100},
       {7, 100},
       {8, 100}},
  };
  for (std::size_t set = 0; set < sets.size(); ++set) {
    int32_t previous = 0;
    for (int32_t freq = kMinFreq; freq <= kMaxFreq; ++freq) {
      Synthesizer s;
      s.Amp.Fill(0);
      for (auto [index, level] : sets[set]) s.Amp[index] = level;
      s.BaseFreq = freq;
      s.BuildSynthTab();
      if (s.CycleCount == previous) continue;
      previous = s.CycleCount;
      s.FillWaveBuf(s.WaveBuf1);
      TracePoints trace(s.CycleCount, 160);
      trace.Compute(s);
      for (int32_t i = 0; i < s.CycleCount; ++i) {
        uint64_t bits;
        std::memcpy(&bits, &s.SynthTab[static_cast<std::size_t>(i)], sizeof bits);
        std::printf("%zu %d %d %016" PRIx64 " %d %d\n", set, s.CycleCount, i, bits,
                    s.WaveBuf1[static_cast<std::size_t>(i)],
                    trace.Points[static_cast<std::size_t>(i)].Y);
      }
    }
  }
}
