/*
 * Renders blocks of 17200 samples from built tables and checks them against worked numbers,
 * against exact integer arithmetic and against each other. A test sets a tone, which builds
 * SynthTab, then chooses the phase in DelayFactor and calls FillWaveBuf, which reads the table in
 * a loop and leaves the phase for the next block in DelayFactor. That phase outlives a rebuild of
 * the table, so tests that need a given start set it after building. The last test compares tones
 * that should sound alike sample by sample.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/tone.h"
#include "synth/synthesizer.h"

namespace {

// The product below needs up to 68 bits, 53 of mantissa and 15 of factor, so 64 bits would
// overflow. The __extension__ keeps pedantic builds from warning about the non-standard type.
__extension__ typedef __int128 Wide;

// A sample as the exact product entry × 32767 truncated toward zero, worked out from the double's
// mantissa and exponent in integer arithmetic, apart from the renderer's floating-point path.
int ExactSample(double entry) {
  int exponent = 0;
  const double fraction = std::frexp(entry, &exponent);  // entry = fraction × 2^exponent
  // A double has 53 significant bits, so scaling the fraction by 2^53 gives a whole number and the
  // cast loses nothing.
  const auto mantissa = static_cast<int64_t>(std::ldexp(fraction, 53));  // exact
  Wide product = static_cast<Wide>(mantissa) * 32767;  // entry × 32767 = product × 2^(e - 53)
  const int shift = 53 - exponent;  // table entries are at most 0.5 in magnitude: shift > 53
  const bool negative = product < 0;
  // The shift works on the magnitude because shifting a negative value rounds down: -0.5 gives
  // -16383.5, which must become -16383 and not -16384.
  if (negative) product = -product;
  // For 0.5 the mantissa is 2^52 and the shift 53, so 16383.5 is cut to 16383. A shift of 128 or
  // more would be undefined for this type, and from 68 on the result is 0 anyway.
  const auto whole = static_cast<int>(shift >= 127 ? Wide{0} : product >> shift);
  return negative ? -whole : whole;
}

struct RenderFixture : ::testing::Test {
  Synthesizer s;
  // Can be called again within a test: the levels of the earlier tone go back to 0, but
  // DelayFactor stays where the last block left it.
  void Build(int freq, std::initializer_list<std::pair<int, int>> levels) {
    testsupport::Apply(s, {freq, std::vector<std::pair<int, int>>(levels)});
  }
  // Widens the first n samples to int so that they compare with plain int lists; n must not exceed
  // the block's size.
  std::vector<int> Head(const PAudio& buf, std::size_t n) {
    return {buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n)};
  }
};

// Worked blocks: samples at given places, the extremes of the block, and the phase after it.
struct BlockCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  testsupport::Tone tone;
  // The phase, as an index into the table, that the block starts from.
  int32_t start;
  std::vector<std::pair<std::size_t, int>> samples;
  int min, max;
  int32_t after;
};

// GCC 12 at -O3 takes the vectors of these rows, destroyed on the path where building a later
// member throws, for uninitialised (fixed in GCC 13).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
std::vector<BlockCase> Blocks() {
  std::vector<BlockCase> rows;
  // Samples are cut, not rounded: entry 2 is about 0.0364977, which times 32767 is 1195.9 and
  // gives 1195. The table has 44100 / 256 = 172 entries and 17200 is exactly 100 periods, so the
  // phase comes back to 0.
  rows.push_back(BlockCase{"Defaults",
                           {256, {{1, 50}}},
                           0,
                           {{0, 0},
                            {1, 598},
                            {2, 1195},
                            {3, 1791},
                            {4, 2385},
                            {5, 2975},
                            {6, 3562},
                            {7, 4143},
                            {43, 16383},
                            {86, 0},
                            {129, -16383},
                            {171, -598},
                            {172, 0},
                            {173, 598},
                            {17197, -1791},
                            {17198, -1195},
                            {17199, -598}},
                           -16383,
                           16383,
                           0});
  // Starts two entries before the end of the 172, so the wrap to entry 0 falls at sample 2.
  rows.push_back(BlockCase{"DefaultsFromTheEndOfThePeriod",
                           {256, {{1, 50}}},
                           170,
                           {{0, -1195}, {1, -598}, {2, 0}, {3, 598}},
                           -16383,
                           16383,
                           170});
  rows.push_back(BlockCase{"AllLevelsZero", {256, {}}, 0, {{0, 0}, {17199, 0}}, 0, 0, 0});
  // Index -1 runs at half the base frequency, so the table holds only the positive half of its
  // sine and then repeats; the minimum is therefore 0.
  rows.push_back(BlockCase{"HalfBaseArchIsNeverNegative",
                           {256, {{-1, 100}}},
                           0,
                           {{0, 0}, {1, 299}, {2, 598}, {3, 897}},
                           0,
                           16383,
                           0});
  // 44100 / 1280 gives 34 entries, and 17200 = 505 × 34 + 30, so the block ends within a period
  // and leaves phase 30.
  rows.push_back(BlockCase{"HighestBaseFrequency",
                           {1280, {{1, 50}}},
                           0,
                           {{0, 0}, {1, 3023}, {2, 5943}, {3, 8661}, {4, 11084}},
                           -16383,
                           16383,
                           30});
  // Continues from the phase the row above leaves: 30 + 17200 = 506 × 34 + 26.
  rows.push_back(BlockCase{"HighestBaseFrequencySecondBlock",
                           {1280, {{1, 50}}},
                           30,
                           {{0, -11084}, {1, -8661}, {2, -5943}},
                           -16383,
                           16383,
                           26});
  // A phase that a longer table left behind starts the shorter one at 0.
  rows.push_back(BlockCase{"PhaseBeyondTheTable",
                           {1280, {{1, 50}}},
                           100,
                           {{0, 0}, {1, 3023}, {2, 5943}},
                           -16383,
                           16383,
                           30});
  return rows;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

class WorkedBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(WorkedBlocks, HoldForTheBlock) {
  const BlockCase& c = GetParam();
  Synthesizer s = testsupport::Built(c.tone);
  // Set after the tone is built and before the block is rendered, as rendering both reads and
  // replaces it.
  s.DelayFactor = c.start;
  s.FillWaveBuf(s.WaveBuf1);
  const PAudio& b = s.WaveBuf1;
  for (auto [i, v] : c.samples) EXPECT_EQ(b[i], v) << "sample " << i;
  // The extremes cover the samples that the row does not list.
  EXPECT_EQ(*std::min_element(b.begin(), b.end()), c.min);
  EXPECT_EQ(*std::max_element(b.begin(), b.end()), c.max);
  EXPECT_EQ(s.DelayFactor, c.after);
}

INSTANTIATE_TEST_SUITE_P(Blocks, WorkedBlocks, ::testing::ValuesIn(Blocks()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(RenderFixture, BlockFromAnyPhaseIsTheTableReadInALoop) {
  Build(256, {{1, 50}, {3, 80}, {-1, 20}});
  // Covers the first two and the last two entries of the 172 as starting points.
  for (int start : {0, 1, 170, 171}) {
    s.DelayFactor = start;
    s.FillWaveBuf(s.WaveBuf2);
    for (int n = 0; n < 17200; ++n) {
      // The expected sample comes from the table itself, so this checks the reading order and the
      // conversion but not the table's values.
      const double entry = s.SynthTab[static_cast<std::size_t>((start + n) % 172)];
      ASSERT_EQ(s.WaveBuf2[static_cast<std::size_t>(n)], ExactSample(entry)) << n;
    }
    EXPECT_EQ(s.DelayFactor, start);
  }
}

TEST_F(RenderFixture, ConsecutiveBlocksJoinWithoutASeam) {
  Build(1280, {{1, 50}});
  s.FillWaveBuf(s.WaveBuf1);
  EXPECT_EQ(Head(s.WaveBuf1, 5), (std::vector<int>{0, 3023, 5943, 8661, 11084}));
  EXPECT_EQ(s.DelayFactor, 30);
  s.FillWaveBuf(s.WaveBuf2);
  EXPECT_EQ(Head(s.WaveBuf2, 3), (std::vector<int>{-11084, -8661, -5943}));
  EXPECT_EQ(s.DelayFactor, 26);
  // The second block's first sample follows the first block's last one in the table.
  EXPECT_EQ(s.WaveBuf2[0], s.WaveBuf1[17200 - 34]);
}

// The phase after a block is (start + 17200) mod the table length. At 300 Hz the length is 147 and
// 17200 = 117 × 147 + 1, so 0 moves to 1 and 146 wraps to 0.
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
  // Building the shorter table does not touch the phase; it is the next block that finds 100
  // outside the 34 entries and starts at 0.
  EXPECT_EQ(s.DelayFactor, 100);
  s.FillWaveBuf(s.WaveBuf1);
  EXPECT_EQ(Head(s.WaveBuf1, 3), (std::vector<int>{0, 3023, 5943}));
  EXPECT_EQ(s.DelayFactor, 30);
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
    // Two blocks, so the phase carried from one to the next is compared too; at 1280 Hz start 17
    // leads to 13 for the second block.
    for (int32_t start : {0, 17}) {
      EXPECT_EQ(testsupport::RenderBlocks(c.withIndexZero, start, 2),
                testsupport::RenderBlocks(c.withBaseTerm, start, 2))
          << c.name << " from " << start;
    }
  }
  // The comparisons above would also pass if both sides were wrong in the same way, so the samples
  // are checked against worked numbers as well.
  Build(256, {{0, 50}});
  s.FillWaveBuf(s.WaveBuf1);
  EXPECT_EQ(Head(s.WaveBuf1, 8), (std::vector<int>{0, 598, 1195, 1791, 2385, 2975, 3562, 4143}));
  EXPECT_EQ(s.WaveBuf1[43], 16383);
  EXPECT_EQ(s.WaveBuf1[129], -16383);
}

}  // namespace
