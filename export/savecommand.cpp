/*
 * Renders one block and passes it as a complete WAV image to the injected writer, whose result
 * Save returns.
 */
#include "export/savecommand.h"

#include <span>
#include <utility>
#include <vector>

#include "export/wavfile.h"

SaveCommand::SaveCommand(Synthesizer& synth, Clock now, FileWriter write)
    : synth_(synth), now_(std::move(now)), write_(std::move(write)) {}

std::error_code SaveCommand::Save(const std::string& path) {
  return write_(path, Render());
}

std::vector<uint8_t> SaveCommand::Render() {
  synth_.FillWaveBuf(synth_.WaveBuf1);
  // MaxWaveBufSize counts samples here, not bytes, and must not exceed WaveBuf1's length.
  return WavFile::Build(
      synth_.FWaveFmt,
      std::span(synth_.WaveBuf1.data(), static_cast<std::size_t>(synth_.MaxWaveBufSize)),
      WavFile::LocalDate(now_()));
}
