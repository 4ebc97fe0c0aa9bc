// Prints the place in the default tone's table of its first non-zero sample: a recording of the
// tone played from the table's start leaves silence there, so e2e_check finds it at that phase.
#include <cstddef>
#include <cstdio>

#include "synth/synthesizer.h"

int main() {
  Synthesizer synth;
  synth.BuildSynthTab();
  synth.FillWaveBuf(synth.WaveBuf1);
  std::size_t first = 0;
  while (first < synth.WaveBuf1.size() && synth.WaveBuf1[first] == 0) ++first;
  std::printf("%zu\n", first);
  return first < synth.WaveBuf1.size() ? 0 : 1;
}
