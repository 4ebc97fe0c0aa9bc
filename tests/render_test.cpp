/*
 * Pins down the samples FillWaveBuf produces and the phase it leaves in DelayFactor. Each test
 * builds a table from a base frequency and levels, renders 17200 samples by reading that table in
 * a loop, and compares them with fixed numbers, the table itself or another rendering. DelayFactor
 * carries the phase from one block to the next and survives a rebuild, so tests that depend on a
 * start set it after building or rely on a new synthesizer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/tone.h"
#include "synth/synthesizer.h"

namespace {

struct RenderFixture : ::testing::Test {
  Synthesizer s;
  void Build(int freq, std::initializer_list<std::pair<int, int>> levels) {
    testsupport::Apply(s, {freq, std::vector<std::pair<int, int>>(levels)});
  }
  // Widens the samples to int so they compare with plain integer lists; n must not exceed the
  // buffer's size.
  std::vector<int> Head(const PAudio& buf, std::size_t n) {
    return {buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n)};
  }
};

TEST_F(RenderFixture, DefaultBlock) {
  Build(256, {{1, 50}});
  s.FillWaveBuf(s.WaveBuf1);
  const PAudio& b = s.WaveBuf1;
  EXPECT_EQ(Head(b, 8), (std::vector<int>{0, 598, 1195, 1791, 2385, 2975, 3562, 4143}));
  // Entry 43 is a quarter of the 172-entry period: 0.5 * 32767 = 16383.5, cut to 16383. Negative
  // values are cut toward zero as well, which keeps both halves symmetric.
  EXPECT_EQ(b[43], 16383);
  EXPECT_EQ(b[86], 0);
  EXPECT_EQ(b[129], -16383);
  EXPECT_EQ(b[171], -598);
  EXPECT_EQ(b[172], 0);
  EXPECT_EQ(b[173], 598);
  EXPECT_EQ((std::vector<int>{b[17197], b[17198], b[17199]}),
            (std::vector<int>{-1791, -1195, -598}));
  // 17200 is exactly 100 periods of 172, so the phase returns to its start.
  EXPECT_EQ(s.DelayFactor, 0);
  EXPECT_EQ(*std::max_element(b.begin(), b.end()), 16383);
  EXPECT_EQ(*std::min_element(b.begin(), b.end()), -16383);
}

TEST_F(RenderFixture, BlockFromAnyPhaseIsTheTableReadInALoop) {
  Build(256, {{1, 50}, {3, 80}, {-1, 20}});
  // Starts 170 and 171 make the reading wrap to entry 0 almost at once.
  for (int start : {0, 1, 170, 171}) {
    s.DelayFactor = start;
    s.FillWaveBuf(s.WaveBuf2);
    for (int n = 0; n < 17200; ++n) {
      const double entry = s.SynthTab[static_cast<std::size_t>((start + n) % 172)];
      ASSERT_EQ(s.WaveBuf2[static_cast<std::size_t>(n)],
                static_cast<int16_t>(static_cast<long double>(entry) * 32767.0f));
    }
    EXPECT_EQ(s.DelayFactor, start);
  }
  // A rebuild must not reset the phase: the block begins with entries 170 and 171, then wraps to 0
  // and 1.
  s.DelayFactor = 170;
  Build(256, {{1, 50}});
  s.FillWaveBuf(s.WaveBuf1);
  EXPECT_EQ(Head(s.WaveBuf1, 4), (std::vector<int>{-1195, -598, 0, 598}));
  EXPECT_EQ(s.DelayFactor, 170);
}

TEST_F(RenderFixture, SilentTableGivesSilence) {
  Build(256, {});
  s.FillWaveBuf(s.WaveBuf1);
  EXPECT_EQ(s.WaveBuf1, PAudio(17200, 0));
}

TEST_F(RenderFixture, ConsecutiveBlocksJoinWithoutASeam) {
  Build(1280, {{1, 50}});
  s.FillWaveBuf(s.WaveBuf1);
  EXPECT_EQ(Head(s.WaveBuf1, 5), (std::vector<int>{0, 3023, 5943, 8661, 11084}));
  // 1280 Hz gives 34 entries, and 17200 = 505 * 34 + 30. The second block therefore starts at
  // entry 30 and ends with the phase at (30 + 30) mod 34 = 26.
  EXPECT_EQ(s.DelayFactor, 30);
  s.FillWaveBuf(s.WaveBuf2);
  EXPECT_EQ(Head(s.WaveBuf2, 3), (std::vector<int>{-11084, -8661, -5943}));
  EXPECT_EQ(s.DelayFactor, 26);
  // The second block's first sample follows the first block's last one in the table.
  EXPECT_EQ(s.WaveBuf2[0], s.WaveBuf1[17200 - 34]);
}

TEST_F(RenderFixture, DelayFactorAdvancesByTheBlockModuloThePeriod) {
  const struct {
    int freq;
    int start;
    int after;
  } cases[] = {{256, 0, 0},   {256, 100, 100}, {300, 0, 1},
               {300, 146, 0}, {1280, 0, 30},   {1280, 30, 26}};
  for (auto c : cases) {
    Build(c.freq, {{1, 50}});
    s.DelayFactor = c.start;
    s.FillWaveBuf(s.WaveBuf1);
    EXPECT_EQ(s.DelayFactor, c.after) << c.freq << " from " << c.start;
  }
}

TEST_F(RenderFixture, IndexLeftBehindByALongerTableStartsAtZero) {
  Build(256, {{1, 50}});
  s.DelayFactor = 100;
  Build(1280, {{1, 50}});
  EXPECT_EQ(s.DelayFactor, 100);
  s.FillWaveBuf(s.WaveBuf1);
  // Index 100 lies outside the 34 entries and restarts at 0. Taking it modulo 34 would start at
  // entry 32 instead, with a negative sample.
  EXPECT_EQ(Head(s.WaveBuf1, 3), (std::vector<int>{0, 3023, 5943}));
  EXPECT_EQ(s.DelayFactor, 30);
}

TEST_F(RenderFixture, HalfBaseArchIsNeverNegative) {
  Build(256, {{-1, 100}});
  s.FillWaveBuf(s.WaveBuf1);
  // Index -1 spreads half a sine over the 172 entries, so it rises half as fast as the base term
  // and peaks at entry 86.
  EXPECT_EQ(Head(s.WaveBuf1, 4), (std::vector<int>{0, 299, 598, 897}));
  EXPECT_EQ(*std::min_element(s.WaveBuf1.begin(), s.WaveBuf1.end()), 0);
  EXPECT_EQ(*std::max_element(s.WaveBuf1.begin(), s.WaveBuf1.end()), 16383);
}

// The slider headed "1.5倍" adds to the term at the base frequency: the blocks are the base
// term's, also where its table differs from the base term's in last bits.
TEST_F(RenderFixture, IndexZeroRendersTheBaseTermsSamples) {
  const struct {
    const char* name;
    testsupport::Tone withIndexZero, withBaseTerm;
  } cases[] = {
      {"alone", {256, {{0, 50}}}, {256, {{1, 50}}}},
      {"beside the base term", {256, {{0, 50}, {1, 50}}}, {256, {{1, 100}}}},
      {"beside half the base", {256, {{-1, 50}, {0, 50}}}, {256, {{-1, 50}, {1, 50}}}},
      {"beside 3 times at 1280 Hz", {1280, {{0, 50}, {3, 80}}}, {1280, {{1, 50}, {3, 80}}}},
  };
  for (const auto& c : cases) {
    // Both starts are valid in the 172-entry and the 34-entry table. Rendering two blocks also
    // compares the phase carried between them.
    for (int32_t start : {0, 17}) {
      EXPECT_EQ(testsupport::RenderBlocks(c.withIndexZero, start, 2),
                testsupport::RenderBlocks(c.withBaseTerm, start, 2))
          << c.name << " from " << start;
    }
  }
  // Fixed numbers are needed as well, since the comparisons above would still pass if both sides
  // changed in the same way.
  Build(256, {{0, 50}});
  s.FillWaveBuf(s.WaveBuf1);
  EXPECT_EQ(Head(s.WaveBuf1, 8), (std::vector<int>{0, 598, 1195, 1791, 2385, 2975, 3562, 4143}));
  EXPECT_EQ(s.WaveBuf1[43], 16383);
  EXPECT_EQ(s.WaveBuf1[129], -16383);
}

}  // namespace
