#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "synth/synthesizer.h"

// Tones for tests: a base frequency and levels, set on a synthesizer and rendered.
namespace testsupport {

// A base frequency and the levels that are not 0, by harmonic index.
struct Tone {
  int baseFreq;
  std::vector<std::pair<int, int>> levels;
};

// Sets the tone (every other level 0) and builds the table.
void Apply(Synthesizer& s, const Tone& tone);

// A synthesizer of its own with the tone built.
Synthesizer Built(const Tone& tone);

// What count blocks rendered one after another from phase start hold, by a synthesizer of its own.
PAudio RenderBlocks(const Tone& tone, int32_t start, int count);

// What the synthesizer renders next from its present phase, blocks back to back, without moving
// its phase.
PAudio RenderAhead(const Synthesizer& synth, int blocks);

}  // namespace testsupport
