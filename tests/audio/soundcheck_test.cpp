// The recording check itself: each fault it exists to find makes it fail.
#include "support/soundcheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/tone.h"

using namespace testsupport;

namespace {

struct MatchCase {
  std::string name;
  std::function<void(std::vector<int16_t>&)> damage;
  bool exactStart;
  bool ok;
  bool silenceInserted;
  long differenceAt = -1;  // where in the recording the first difference is found; -1: any
};

void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << c.name;
}

class RecordingCheck : public ::testing::TestWithParam<MatchCase> {};

TEST_P(RecordingCheck, Finds) {
  const MatchCase& c = GetParam();
  Synthesizer synth;
  synth.BaseFreq = 300;
  synth.Amp[3] = 80;
  synth.BuildSynthTab();
  const std::vector<int16_t> expected = RenderAhead(synth, 4);
  // A recording: silence, three blocks of the stream, silence.
  std::vector<int16_t> recorded(5000, 0);
  recorded.insert(recorded.end(), expected.begin(), expected.begin() + 3 * 17200);
  recorded.insert(recorded.end(), 3000, 0);
  c.damage(recorded);
  const SoundMatch match = MatchRecording(recorded, expected, c.exactStart);
  EXPECT_EQ(match.ok, c.ok) << match.why;
  EXPECT_EQ(match.silenceInserted, c.silenceInserted) << match.why;
  if (c.differenceAt >= 0) {
    EXPECT_EQ(match.differenceAt, static_cast<std::size_t>(c.differenceAt)) << match.why;
  }
}

const auto kSeam = static_cast<std::ptrdiff_t>(5000 + 17200);

const MatchCase kCases[] = {
    {"Intact", [](std::vector<int16_t>&) {}, true, true, false},
    {"LostStartAllowed", [](std::vector<int16_t>& r) { std::fill_n(r.begin() + 5000, 39, 0); },
     false, true, false},
    {"LostStartWhenExact", [](std::vector<int16_t>& r) { std::fill_n(r.begin() + 5000, 39, 0); },
     true, false, false},
    {"GapAtASeam", [](std::vector<int16_t>& r) { r.insert(r.begin() + kSeam, 1024, 0); }, true,
     false, true, kSeam},
    // A cycle lost moments after the first sound: found where it is, not as a start nowhere in
    // the stream.
    {"GapJustAfterTheStart", [](std::vector<int16_t>& r) { r.insert(r.begin() + 5100, 1024, 0); },
     false, false, true, 5100},
    {"RepeatedStretch",
     [](std::vector<int16_t>& r) {
       const std::vector<int16_t> again(r.begin() + kSeam - 500, r.begin() + kSeam);
       r.insert(r.begin() + kSeam, again.begin(), again.end());
     },
     true, false, false},
    {"DroppedSamples",
     [](std::vector<int16_t>& r) { r.erase(r.begin() + kSeam, r.begin() + kSeam + 3); }, true,
     false, false, kSeam},
    {"Click", [](std::vector<int16_t>& r) { r[static_cast<std::size_t>(kSeam)] += 2000; }, true,
     false, false, kSeam},
    {"Silent", [](std::vector<int16_t>& r) { std::fill(r.begin(), r.end(), 0); }, true, false,
     false},
};

INSTANTIATE_TEST_SUITE_P(SoundCheck, RecordingCheck, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return param.param.name; });

}  // namespace
