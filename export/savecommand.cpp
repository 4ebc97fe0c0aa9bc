#include "savecommand.h"

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "atomicfilewriter.h"
#include "wavfile.h"

SaveCommand::SaveCommand(Synthesizer& synth, SaveHost& host, Clock now)
    : synth_(synth), host_(host), now_(std::move(now)) {}

void SaveCommand::SaveBtnClick() {
  // Stopped first, so that no device notification arrives while the dialog is open.
  if (host_.IsPlaying()) host_.StopSound();

  const SaveDialogSettings settings;
  const std::optional<std::string> chosen = host_.RunSaveDialog(settings);
  if (!chosen) return;
  const std::string path = settings.WithDefaultSuffix(*chosen);

  // The block is rendered even if the file then cannot be written: the phase moves on with every
  // confirmed save, so the next block continues after this one.
  synth_.FillWaveBuf(synth_.WaveBuf1);
  const std::vector<uint8_t> bytes = WavFile::Build(
      synth_.FWaveFmt,
      std::span(synth_.WaveBuf1.data(), static_cast<std::size_t>(synth_.MaxWaveBufSize)),
      WavFile::LocalDate(now_()));

  if (const std::error_code error = AtomicFileWriter::Write(path, bytes)) {
    host_.ShowSaveWarning("音のファイルを保存できませんでした。\n" + path + "\n" + error.message());
  }
}
