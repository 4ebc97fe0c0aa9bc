#pragma once

#include <time.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "synthesizer.h"

// Helpers for tests that play through a real device and look at what came out.

// Processor time this process has used, in seconds.
inline double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs the Qt event loop (so device notifications are handled) for a while, or until stop()
// becomes true, which is asked every pollMilliseconds.
inline void RunEventLoop(int milliseconds, const std::function<bool()>& stop = nullptr,
                         int pollMilliseconds = 10) {
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  timer.start(milliseconds);
  QTimer poll;
  if (stop) {
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (stop()) loop.quit();
    });
    poll.start(pollMilliseconds);
  }
  loop.exec();
}

// What the engine will send from the synthesizer's present phase: blocks back to back.
inline std::vector<int16_t> RenderAhead(const Synthesizer& synth, int blocks) {
  Synthesizer copy = synth;
  copy.AfterBuild = nullptr;
  PAudio block(static_cast<std::size_t>(copy.MaxWaveBufSize));
  std::vector<int16_t> stream;
  for (int i = 0; i < blocks; ++i) {
    copy.FillWaveBuf(block);
    stream.insert(stream.end(), block.begin(), block.end());
  }
  return stream;
}

inline std::vector<int16_t> ReadSamples(const QString& path) {
  QFile file(path);
  std::vector<int16_t> samples;
  if (!file.open(QIODevice::ReadOnly)) return samples;
  const QByteArray bytes = file.readAll();
  samples.resize(static_cast<std::size_t>(bytes.size()) / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto lo = static_cast<uint8_t>(bytes[static_cast<qsizetype>(2 * i)]);
    const auto hi = static_cast<uint8_t>(bytes[static_cast<qsizetype>(2 * i + 1)]);
    samples[i] = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
  }
  return samples;
}

// The first line of the sound server's log (tests/support/with-pulse or with-pipewire) that is
// not yet written: where a count of what happens from now on starts.
inline long ServerLogMark() {
  QFile log(qEnvironmentVariable("TEST_SERVER_LOG"));
  if (!log.open(QIODevice::ReadOnly)) return 1;
  return static_cast<long>(log.readAll().count('\n')) + 1;
}

// The server's own count of underruns of the stream with the given name from the log line
// `first` on (tests/support/server-underruns), or -1 if there is none to be had.
inline int ServerUnderruns(const QString& name, long first) {
  const QString script = qEnvironmentVariable("TEST_SERVER_UNDERRUNS");
  if (script.isEmpty()) return -1;
  QProcess count;
  count.start(script, {name, QString::number(first)});
  if (!count.waitForFinished(30000) || count.exitStatus() != QProcess::NormalExit ||
      count.exitCode() != 0) {
    return -1;
  }
  bool ok = false;
  const int n = count.readAllStandardOutput().trimmed().toInt(&ok);
  return ok ? n : -1;
}

struct SoundMatch {
  bool ok = false;
  std::string why;
  std::size_t toneSamples = 0;   // from the first to the last non-silent sample recorded
  bool silenceInserted = false;  // the first difference is a run of silence in the recording
};

// Lines up the first non-silent sample of the recording with the expected stream and compares
// everything from there to the recording's last non-silent sample, sample for sample: a gap, a
// repeated or dropped stretch, or a click at a block seam all show as a difference. With
// exactStart the first non-silent samples of both must correspond; otherwise the recording may
// have lost the very start of the stream (a sound server that rewinds the sink when a stream
// joins it), and the first non-silent sample is looked for within the first two blocks.
inline SoundMatch MatchRecording(const std::vector<int16_t>& recorded,
                                 const std::vector<int16_t>& expected, bool exactStart) {
  SoundMatch match;
  std::size_t first = 0;
  while (first < recorded.size() && recorded[first] == 0) ++first;
  if (first == recorded.size()) {
    match.why = "the recording is silent";
    return match;
  }
  std::size_t last = recorded.size() - 1;
  while (recorded[last] == 0) --last;
  match.toneSamples = last - first + 1;

  std::size_t start = 0;
  while (start < expected.size() && expected[start] == 0) ++start;
  if (!exactStart) {
    const std::size_t window = std::min<std::size_t>(512, match.toneSamples);
    const std::size_t limit = std::min(expected.size(), std::size_t{2 * 17200});
    bool found = false;
    for (std::size_t offset = 0; offset + window <= limit && !found; ++offset) {
      found = std::equal(recorded.begin() + static_cast<std::ptrdiff_t>(first),
                         recorded.begin() + static_cast<std::ptrdiff_t>(first + window),
                         expected.begin() + static_cast<std::ptrdiff_t>(offset));
      if (found) start = offset;
    }
    if (!found) {
      match.why = "the start of the recording is nowhere in the first two blocks";
      return match;
    }
  }
  if (start + match.toneSamples > expected.size()) {
    match.why =
        "more sound was recorded than was ever rendered: " + std::to_string(match.toneSamples) +
        " samples";
    return match;
  }
  for (std::size_t i = 0; i < match.toneSamples; ++i) {
    if (recorded[first + i] != expected[start + i]) {
      std::size_t zeros = 0;
      while (first + i + zeros <= last && recorded[first + i + zeros] == 0) ++zeros;
      match.silenceInserted = zeros >= 64;
      match.why = "sample " + std::to_string(i) + " of the tone (block " +
                  std::to_string((start + i) / 17200) + ", offset " +
                  std::to_string((start + i) % 17200) + ") is " +
                  std::to_string(recorded[first + i]) + ", expected " +
                  std::to_string(expected[start + i]);
      return match;
    }
  }
  match.ok = true;
  return match;
}
