// Helpers of bench/audio/run-stress-bench, which measures gaps in the program's playback under
// load beside pacat's. The tone is the window's first: the default levels at 256 Hz.
//   audio_stress tone FILE SECONDS   writes the stream the engine plays (blocks back to back from
//                                    the start of the table) as raw s16le mono, for pacat
//   audio_stress play SECONDS        plays it through the program's session and device, as the
//                                    window does (Start, then Stop), and prints the callbacks SDL
//                                    made while no block was ready
//   audio_stress check RECORDING     follows the tone through a recording of the sink's monitor
//                                    and prints what broke it, as key=value pairs
#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/playbackengine.h"
#include "desktop/programdevice.h"
#include "desktop/sdlwaveout.h"
#include "support/eventloop.h"
#include "support/sessionrig.h"
#include "support/soundcheck.h"
#include "support/tone.h"
#include "synth/synthesizer.h"

using namespace testsupport;

namespace {

constexpr int kRate = 44100;

Synthesizer DefaultTone() {
  Synthesizer synth;
  synth.BuildSynthTab();
  return synth;
}

int WriteTone(const char* path, double seconds) {
  const Synthesizer synth = DefaultTone();
  const auto samples = static_cast<std::size_t>(seconds * kRate);
  std::vector<int16_t> stream = RenderAhead(
      synth, static_cast<int>(samples / static_cast<std::size_t>(synth.MaxWaveBufSize)) + 1);
  stream.resize(samples);
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::WriteOnly)) return 1;
  QByteArray bytes(static_cast<qsizetype>(samples * 2), '\0');
  for (std::size_t i = 0; i < samples; ++i) {
    const auto u = static_cast<uint16_t>(stream[i]);
    bytes[static_cast<qsizetype>(2 * i)] = static_cast<char>(u & 0xff);
    bytes[static_cast<qsizetype>(2 * i + 1)] = static_cast<char>(u >> 8);
  }
  return file.write(bytes) == bytes.size() ? 0 : 1;
}

int Play(double seconds) {
  SessionRig rig(MakeProgramDevice);  // the window's first tone
  ReportFailuresOnStderr(rig.view);
  const auto& device = dynamic_cast<const SdlWaveOut&>(rig.device);
  rig.session.PlayBtnClick();
  if (!rig.engine.Playing()) return 1;
  RunEventLoop(static_cast<int>(seconds * 1000));
  rig.session.PlayBtnClick();
  std::printf("starved=%llu\n", static_cast<unsigned long long>(device.StarvedCallbacks()));
  return rig.engine.Playing() ? 1 : 0;
}

// Follows the periodic tone through the recording. Where it breaks: a stretch of silence (a gap)
// and then the tone again, at the phase where it broke off (nothing lost) or at another phase
// (samples lost or repeated: the phase moved by `jump` samples, which a periodic tone can tell
// only modulo its period); or something that is not the tone at all (other). The recording
// ends in silence after the tone.
int Check(const char* path) {
  const std::vector<int16_t> rec = ReadSamples(QString::fromLocal8Bit(path));
  Synthesizer synth = DefaultTone();
  synth.FillWaveBuf(synth.WaveBuf1);
  const auto period = static_cast<std::size_t>(synth.CycleCount);
  const std::vector<int16_t> tone(synth.WaveBuf1.begin(),
                                  synth.WaveBuf1.begin() + static_cast<std::ptrdiff_t>(period));
  // The phase at which the tone runs through rec[at, at + period), or period if none.
  auto phaseAt = [&](std::size_t at) {
    if (at + period > rec.size()) return period;
    for (std::size_t p = 0; p < period; ++p) {
      std::size_t n = 0;
      while (n < period && rec[at + n] == tone[(p + n) % period]) ++n;
      if (n == period) return p;
    }
    return period;
  };

  std::size_t i = 0;
  while (i < rec.size() && rec[i] == 0) ++i;
  if (i == rec.size()) {
    std::printf(
        "tone_samples=0 gaps=0 gap_samples=0 longest_gap=0 jumps=0 jump_samples=0 "
        "other=0\n");
    return 1;
  }
  std::size_t phase = phaseAt(i);
  std::size_t toneSamples = 0, gaps = 0, gapSamples = 0, longestGap = 0, jumps = 0, jumpSamples = 0,
              other = 0;
  if (phase == period) ++other;
  while (i < rec.size()) {
    if (phase < period && rec[i] == tone[phase]) {
      ++i;
      ++toneSamples;
      phase = (phase + 1) % period;
      continue;
    }
    std::size_t zeros = 0;
    while (i + zeros < rec.size() && rec[i + zeros] == 0) ++zeros;
    std::size_t next = i + zeros;
    if (next + period > rec.size()) break;  // the end of the tone, or of the recording
    std::size_t found = phaseAt(next);
    if (found == period) {
      // Not the tone: skip to where it runs again.
      ++other;
      while (found == period && next + period <= rec.size()) found = phaseAt(++next);
      if (found == period) break;
    } else {
      if (zeros > 0) {
        ++gaps;
        gapSamples += zeros;
        longestGap = std::max(longestGap, zeros);
      }
      if (phase < period && found != phase) {
        ++jumps;
        jumpSamples += (found + period - phase) % period;
      }
    }
    i = next;
    phase = found;
  }
  std::printf(
      "tone_samples=%zu gaps=%zu gap_samples=%zu longest_gap=%zu jumps=%zu "
      "jump_samples=%zu other=%zu\n",
      toneSamples, gaps, gapSamples, longestGap, jumps, jumpSamples, other);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 4 && std::strcmp(argv[1], "tone") == 0) return WriteTone(argv[2], std::atof(argv[3]));
  if (argc == 3 && std::strcmp(argv[1], "play") == 0) return Play(std::atof(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "check") == 0) return Check(argv[2]);
  std::fprintf(stderr, "usage: audio_stress tone FILE SECONDS | play SECONDS | check RECORDING\n");
  return 2;
}
