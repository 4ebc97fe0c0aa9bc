// The page's entry points into the core: what they build, render and write is what the core
// itself gives for the same settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/tone.h"
#include "support/wavlayout.h"
#include "synth/synthesizer.h"

extern "C" {
void synth_set_level(int index, int level);
void synth_set_base_freq(int hz);
int synth_level(int index);
int synth_base_freq();
void synth_build();
int synth_cycle_count();
int synth_delay_factor();
void synth_trace_area(int width, int height);
const int32_t* synth_trace_points();
int synth_trace_count();
const int16_t* synth_render_block();
int synth_block_samples();
int synth_save(double secondsSinceEpoch);
const uint8_t* synth_file_bytes();
}

namespace {

using testsupport::Tone;

// Sets the page's synthesizer to the tone, every other level 0, and builds.
void Set(const Tone& tone) {
  for (int i = -1; i <= 8; ++i) synth_set_level(i, 0);
  for (auto [index, level] : tone.levels) synth_set_level(index, level);
  synth_set_base_freq(tone.baseFreq);
  synth_build();
}

PAudio RenderNext() {
  const int16_t* block = synth_render_block();
  return PAudio(block, block + synth_block_samples());
}

const Tone kTones[] = {
    {256, {{1, 50}}},
    {1280, {{1, 50}}},
    {300, {{-1, 100}, {3, 80}}},
    {441, {{0, 50}, {2, 20}, {8, 100}}},
    {256, {}},
};

class BindingTone : public ::testing::TestWithParam<Tone> {};

TEST_P(BindingTone, BlocksCarryThePhaseAsTheCoreDoes) {
  Set(GetParam());
  const Synthesizer reference = testsupport::Built(GetParam());
  EXPECT_EQ(synth_cycle_count(), reference.CycleCount);
  const int32_t start = synth_delay_factor();
  const PAudio expected = testsupport::RenderBlocks(GetParam(), start, 3);
  PAudio got;
  for (int b = 0; b < 3; ++b) {
    const PAudio block = RenderNext();
    got.insert(got.end(), block.begin(), block.end());
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(synth_delay_factor(), (start + 3 * 17200) % reference.CycleCount);
}

TEST_P(BindingTone, SavedFileIsTheNextBlockWithTheLocalDate) {
  Set(GetParam());
  const int32_t start = synth_delay_factor();
  // 2026-03-04 23:30 UTC: the test runs with TZ=UTC, so the date is that day's.
  const int size = synth_save(1772667000.0);
  ASSERT_EQ(size, 34514);
  const std::vector<uint8_t> file(synth_file_bytes(), synth_file_bytes() + size);
  testsupport::ExpectWavLayout(file, "2026-03-04");
  EXPECT_EQ(testsupport::WavData(file), testsupport::RenderBlocks(GetParam(), start, 1));
  // A save moves the phase on like a played block.
  EXPECT_EQ(synth_delay_factor(), (start + 17200) % synth_cycle_count());
}

INSTANTIATE_TEST_SUITE_P(Tones, BindingTone, ::testing::ValuesIn(kTones));

TEST(Binding, LevelsAndFrequencyReadBack) {
  Set({1000, {{-1, 7}, {8, 100}}});
  EXPECT_EQ(synth_base_freq(), 1000);
  EXPECT_EQ(synth_level(-1), 7);
  EXPECT_EQ(synth_level(1), 0);
  EXPECT_EQ(synth_level(8), 100);
  // Indices outside -1 to 8 are refused, not written past the array.
  synth_set_level(9, 50);
  synth_set_level(-2, 50);
  EXPECT_EQ(synth_level(9), -1);
  EXPECT_EQ(synth_level(-2), -1);
}

struct TraceCase {
  int width, height;
  int column, row;
};

// The default tone's peaks and middle at the design density and at 1.5 and 2 device pixels per
// CSS pixel: the area is measured in device pixels and the points follow it.
class BindingTrace : public ::testing::TestWithParam<TraceCase> {};

TEST_P(BindingTrace, PointsFollowTheArea) {
  const TraceCase c = GetParam();
  Set({256, {{1, 50}}});
  synth_trace_area(c.width, c.height);
  ASSERT_EQ(synth_trace_count(), c.width);
  const int32_t* xy = synth_trace_points();
  EXPECT_EQ(xy[2 * c.column], c.column);
  EXPECT_EQ(xy[2 * c.column + 1], c.row);
  for (int x = 0; x < c.width; ++x) {
    EXPECT_GE(xy[2 * x + 1], c.height / 4) << x;
    EXPECT_LE(xy[2 * x + 1], c.height - c.height / 4) << x;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Densities, BindingTrace,
    ::testing::Values(TraceCase{256, 160, 43, 40}, TraceCase{256, 160, 129, 120},
                      TraceCase{256, 160, 172, 80}, TraceCase{384, 240, 43, 60},
                      TraceCase{384, 240, 129, 180}, TraceCase{384, 240, 172, 120},
                      TraceCase{512, 320, 43, 80}, TraceCase{512, 320, 129, 240}));

}  // namespace
