/*
 * Lays out the whole WAV image in memory through RiffWriter, the format before the samples and the
 * INFO texts last; LocalDate supplies text in the form used for the date.
 */
#include "export/wavfile.h"

#include <cstdio>
#include <ctime>

#include "export/riffwriter.h"

namespace {
void WriteInfoText(RiffWriter& riff, std::string_view id, std::string_view text) {
  riff.BeginChunk(id);
  riff.WriteText(text);
  // The explicit length matters: "\0" alone would convert to an empty view. A 10-character date
  // thus has size 11 and gets a pad byte.
  riff.WriteText(std::string_view("\0", 1));
  riff.EndChunk();
}
}  // namespace

std::vector<uint8_t> WavFile::Build(const tWAVEFORMATEX& format, std::span<const int16_t> samples,
                                    std::string_view date) {
  RiffWriter riff;
  riff.BeginChunk("RIFF", "WAVE");

  riff.BeginChunk("fmt ");
  riff.WriteU16(format.wFormatTag);
  riff.WriteU16(format.nChannels);
  riff.WriteU32(format.nSamplesPerSec);
  riff.WriteU32(format.nAvgBytesPerSec);
  riff.WriteU16(format.nBlockAlign);
  riff.WriteU16(format.wBitsPerSample);
  riff.EndChunk();

  riff.BeginChunk("data");
  // The cast keeps the two's complement bits: -2 becomes 0xFFFE, stored as FE FF.
  for (int16_t sample : samples) riff.WriteU16(static_cast<uint16_t>(sample));
  riff.EndChunk();

  riff.BeginChunk("LIST", "INFO");
  WriteInfoText(riff, "ICRD", date);
  WriteInfoText(riff, "ISFT", kSoftware);
  riff.EndChunk();

  // Closes RIFF, whose size covers all the chunks above; Bytes() requires it.
  riff.EndChunk();
  return riff.Bytes();
}

std::string WavFile::LocalDate(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  char text[40];  // room for any int, so nothing is ever cut
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return text;
}
