#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Comparing what a device played (a recording) with what the synthesizer rendered.
namespace testsupport {

// A raw file of 16-bit little-endian samples, as SDL's disk driver and parec write them.
std::vector<int16_t> ReadSamples(const QString& path);

// The first line of the sound server's log (tests/support/with-pulse or with-pipewire) that is
// not yet written: where a count of what happens from now on starts.
long ServerLogMark();

// The server's own count of underruns of the stream with the given name from the log line
// `first` on (tests/support/server-underruns), or -1 if there is none to be had.
int ServerUnderruns(const QString& name, long first);

// The first line of the graph's log (TEST_GRAPH_LOG, PipeWire's) not yet written; 1 without one.
long GraphLogMark();

// What tests/support/graph-loss found: whether the graph lost a cycle for the player and the
// recorder alike at `at` seconds into the recording whose recorder started after log line
// `first`, and its words.
struct GraphVerdict {
  bool lost = false;
  std::string what;
};
GraphVerdict GraphLoss(const QString& player, const QString& recorder, long first, double at);

struct SoundMatch {
  bool ok = false;
  std::string why;
  std::size_t toneSamples = 0;   // from the first to the last non-silent sample recorded
  bool silenceInserted = false;  // the first difference is a run of silence in the recording
  std::size_t differenceAt = 0;  // where in the recording the first difference is
};

// Lines up the first non-silent sample of the recording with the expected stream and compares
// everything from there to the recording's last non-silent sample, sample for sample: a gap, a
// repeated or dropped stretch, or a click at a block seam all show as a difference. With
// exactStart the first non-silent samples of both must correspond; otherwise the recording may
// have lost the very start of the stream (a sound server that rewinds the sink when a stream
// joins it), and the first non-silent sample is looked for within the first two blocks.
SoundMatch MatchRecording(const std::vector<int16_t>& recorded,
                          const std::vector<int16_t>& expected, bool exactStart);

}  // namespace testsupport
