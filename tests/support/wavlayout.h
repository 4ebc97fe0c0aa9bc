#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "synth/synthtypes.h"

// The fixed layout of a saved sound file (RIFF/WAVE, 16-bit PCM, one block, LIST/INFO).
namespace testsupport {

// Checks every field of a saved file but the samples, which the callers check against the block.
void ExpectWavLayout(const std::vector<uint8_t>& f, const std::string& date);

// The block of samples a saved file holds.
PAudio WavData(const std::vector<uint8_t>& file);

}  // namespace testsupport
