/*
 * Sets up synthesizers from a tone and joins the blocks they render one after another into a
 * single stream.
 */
#include "support/tone.h"

namespace testsupport {

void Apply(Synthesizer& s, const Tone& tone) {
  // Clears what an earlier tone left at indexes this one does not list.
  s.Amp.Fill(0);
  for (auto [index, level] : tone.levels) s.Amp[index] = level;
  s.BaseFreq = tone.baseFreq;
  s.BuildSynthTab();
}

Synthesizer Built(const Tone& tone) {
  Synthesizer s;
  Apply(s, tone);
  return s;
}

PAudio RenderBlocks(const Tone& tone, int32_t start, int count) {
  Synthesizer s = Built(tone);
  s.DelayFactor = start;
  PAudio all;
  for (int n = 0; n < count; ++n) {
    s.FillWaveBuf(s.WaveBuf2);
    all.insert(all.end(), s.WaveBuf2.begin(), s.WaveBuf2.end());
  }
  return all;
}

// Continues from the synthesizer's present state, on a copy; 0 blocks give an empty result.
PAudio RenderAhead(const Synthesizer& synth, int blocks) {
  Synthesizer copy = synth;
  PAudio all;
  for (int i = 0; i < blocks; ++i) {
    copy.FillWaveBuf(copy.WaveBuf2);
    all.insert(all.end(), copy.WaveBuf2.begin(), copy.WaveBuf2.end());
  }
  return all;
}

}  // namespace testsupport
