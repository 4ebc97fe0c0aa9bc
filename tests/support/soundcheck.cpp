/*
 * Compares a recording with the rendered stream, and asks helper scripts named by environment
 * variables what the sound server or graph did meanwhile. A caller takes a log mark before playing
 * and passes it later as `first`, so that older log lines are left out. A script that is unset or
 * does not finish normally yields -1 or a verdict with lost false and the reason in its text, not
 * a failure of the test by itself.
 */
#include "support/soundcheck.h"

#include <QFile>
#include <QProcess>
#include <algorithm>

#include "support/bytes.h"
#include "synth/synthtypes.h"

namespace testsupport {

namespace {
constexpr auto kBlock = static_cast<std::size_t>(kBlockSamples);

long LogMark(const char* variable) {
  QFile log(qEnvironmentVariable(variable));
  if (!log.open(QIODevice::ReadOnly)) return 1;
  // A log of three finished lines gives 4; one that cannot be opened gives 1, its beginning.
  return static_cast<long>(log.readAll().count('\n')) + 1;
}
}  // namespace

long ServerLogMark() {
  return LogMark("TEST_SERVER_LOG");
}

long GraphLogMark() {
  return LogMark("TEST_GRAPH_LOG");
}

GraphVerdict GraphLoss(const QString& player, const QString& recorder, long first, double at) {
  GraphVerdict verdict;
  const QString script = qEnvironmentVariable("TEST_GRAPH_LOSS");
  if (script.isEmpty()) {
    verdict.what = "no graph to ask (TEST_GRAPH_LOSS unset)";
    return verdict;
  }
  QProcess ask;
  ask.start(script, {player, recorder, QString::number(first), QString::number(at, 'f', 3)});
  // Waits up to 30 seconds; a script that cannot be started ends up here as well.
  if (!ask.waitForFinished(30000) || ask.exitStatus() != QProcess::NormalExit) {
    verdict.what = "tests/support/graph-loss did not answer";
    return verdict;
  }
  // Exit code 0 means a cycle was lost. Any other code leaves lost false, with the script's output
  // as the explanation.
  verdict.lost = ask.exitCode() == 0;
  verdict.what = (ask.readAllStandardOutput() + ask.readAllStandardError()).trimmed().toStdString();
  return verdict;
}

int ServerUnderruns(const QString& name, long first) {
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
  // Output that is not a number becomes -1, which keeps 0 for a real count of no underruns.
  return ok ? n : -1;
}

std::vector<int16_t> ReadSamples(const QString& path) {
  return SamplesAt(ReadFile(path.toStdString()));
}

SoundMatch MatchRecording(const std::vector<int16_t>& recorded,
                          const std::vector<int16_t>& expected, bool exactStart) {
  SoundMatch match;
  std::size_t first = 0;
  while (first < recorded.size() && recorded[first] == 0) ++first;
  if (first == recorded.size()) {
    match.why = "the recording is silent";
    return match;
  }
  // Needs no lower bound: the sample at first is not zero, so the search stops there at the
  // latest.
  std::size_t last = recorded.size() - 1;
  while (recorded[last] == 0) --last;
  match.toneSamples = last - first + 1;
  match.differenceAt = first;

  // If the expected stream is all silence, start ends at its size and the length check below
  // rejects the recording.
  std::size_t start = 0;
  while (start < expected.size() && expected[start] == 0) ++start;
  if (!exactStart) {
    // Enough samples to fix the phase, and few enough that a gap moments after the first sound
    // is found where it is: a cycle of the sound server holds 256 samples or more.
    const std::size_t window = std::min<std::size_t>(64, match.toneSamples);
    const std::size_t limit = std::min(expected.size(), 2 * kBlock);
    bool found = false;
    // The first offset that fits wins, and the whole window must lie within the two blocks.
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
  // Expected samples beyond the recording's last sound are not compared, so a recording that stops
  // early can still match; toneSamples tells how much was heard.
  for (std::size_t i = 0; i < match.toneSamples; ++i) {
    if (recorded[first + i] != expected[start + i]) {
      std::size_t zeros = 0;
      while (first + i + zeros <= last && recorded[first + i + zeros] == 0) ++zeros;
      // A run of 63 zeros from the difference on still counts as a plain mismatch, 64 as inserted
      // silence.
      match.silenceInserted = zeros >= 64;
      match.differenceAt = first + i;
      // Block and offset are counted in the expected stream, from start + i, while differenceAt is
      // an index into the recording.
      match.why = "sample " + std::to_string(i) + " of the tone (block " +
                  std::to_string((start + i) / kBlock) + ", offset " +
                  std::to_string((start + i) % kBlock) + ") is " +
                  std::to_string(recorded[first + i]) + ", expected " +
                  std::to_string(expected[start + i]);
      return match;
    }
  }
  match.ok = true;
  return match;
}

}  // namespace testsupport
