// Checks what the running program produced against the default tone.
//   e2e_check recording FILE [MIN_SECONDS]
//                              raw 16-bit little-endian mono at 44100 Hz from the sink's monitor:
//                              silence, then one unbroken run of the tone from any phase, at least
//                              MIN_SECONDS (default 1) long, then silence
//   e2e_check wav FILE         a saved file: 34514 bytes, the default block, today's date
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "synth/synthesizer.h"

namespace {

using testsupport::ReadFile;
using testsupport::SamplesAt;
using testsupport::U32At;

int Fail(const std::string& why) {
  std::fprintf(stderr, "e2e_check: %s\n", why.c_str());
  return 1;
}

// A recording that is not the tone: where it first differs, for a test to ask what the sound
// server did at that moment.
int FailAt(std::size_t sample, const std::string& why) {
  std::printf("first difference at sample %zu (%.3f s)\n", sample,
              static_cast<double>(sample) / 44100);
  return Fail(why);
}

int CheckRecording(const char* path, double minSeconds) {
  const PAudio rec = SamplesAt(ReadFile(path));

  Synthesizer synth;
  synth.BuildSynthTab();
  synth.FillWaveBuf(synth.WaveBuf1);
  const std::size_t period = static_cast<std::size_t>(synth.CycleCount);
  const auto& tone = synth.WaveBuf1;  // a whole number of periods from phase 0

  std::size_t first = 0;
  while (first < rec.size() && rec[first] == 0) ++first;
  if (first == rec.size()) return Fail("the recording is silent");
  std::size_t phase = period;
  for (std::size_t p = 0; p < period && phase == period; ++p) {
    bool match = true;
    for (std::size_t n = 0; n < period && first + n < rec.size() && match; ++n) {
      match = rec[first + n] == tone[(p + n) % period];
    }
    if (match) phase = p;
  }
  if (phase == period) return FailAt(first, "the first sound is not the tone");
  // The monitor may lose the first milliseconds of a stream to the sink's rewind, so the first
  // sound may be at any phase of the period; the recording must have begun in silence, though.
  if (first == 0) return FailAt(0, "the recording began inside the tone");
  std::size_t run = 0;
  while (first + run < rec.size() && rec[first + run] == tone[(phase + run) % period]) ++run;
  const std::size_t end = first + run;
  std::size_t loud = 0;
  for (std::size_t i = end; i < rec.size(); ++i) loud += rec[i] != 0;
  std::printf("tone from sample %zu (phase %zu) for %zu samples (%.3f s); %zu non-zero after\n",
              first, phase, run, static_cast<double>(run) / 44100, loud);
  if (static_cast<double>(run) < minSeconds * 44100) return FailAt(end, "the tone broke off early");
  if (loud != 0) return FailAt(end, "sound after the tone ended: a gap, a repeat or a click");
  return 0;
}

int CheckWav(const char* path) {
  const std::vector<uint8_t> b = ReadFile(path);
  if (b.size() != 34514) return Fail("file size " + std::to_string(b.size()));
  auto id = [&](std::size_t at, const char* text) { return std::memcmp(&b[at], text, 4) == 0; };
  if (!id(0, "RIFF") || U32At(b, 4) != 34506 || !id(8, "WAVE") || !id(12, "fmt ") ||
      U32At(b, 16) != 16 || !id(36, "data") || U32At(b, 40) != 34400 || !id(34444, "LIST") ||
      U32At(b, 34448) != 62 || !id(34452, "INFO") || !id(34456, "ICRD") || U32At(b, 34460) != 11 ||
      !id(34476, "ISFT") || U32At(b, 34480) != 29) {
    return Fail("chunk layout");
  }
  Synthesizer synth;
  if (std::memcmp(&b[20], &synth.FWaveFmt, 16) != 0) return Fail("format chunk");
  synth.BuildSynthTab();
  synth.FillWaveBuf(synth.WaveBuf1);
  for (std::size_t n = 0; n < 17200; ++n) {
    if (SamplesAt(b, 44 + 2 * n, 1)[0] != synth.WaveBuf1[n])
      return Fail("sample " + std::to_string(n));
  }
  char date[16];
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&now));
  if (std::memcmp(&b[34464], date, 11) != 0) return Fail("creation date");
  if (std::memcmp(&b[34484], "Created by Ruvo's Melodrixon", 29) != 0) return Fail("software");
  std::printf("the saved file is right\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "recording") == 0) {
    return CheckRecording(argv[2], argc >= 4 ? std::atof(argv[3]) : 1.0);
  }
  if (argc >= 3 && std::strcmp(argv[1], "wav") == 0) return CheckWav(argv[2]);
  return 2;
}
