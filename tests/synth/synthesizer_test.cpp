#include "synth/synthesizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "support/tone.h"
#include "synth/extendedmath.h"

using testsupport::Built;

namespace {

using Levels = std::initializer_list<std::pair<int, int>>;

// Worked values are quoted to 15 significant digits.
void ExpectClose(double expected, double actual) {
  EXPECT_NEAR(expected, actual, std::fabs(expected) * 1e-14 + 1e-16);
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(SynthesizerState, DefaultsAndFormatRecord) {
  Synthesizer s;
  EXPECT_EQ(s.Volume, 0.5);
  EXPECT_EQ(s.SamplingRate, 44100);
  EXPECT_EQ(s.MaxWaveBufSize, 17200);
  EXPECT_EQ(s.MinFreq, 256);
  EXPECT_EQ(s.BaseFreq, 256);
  EXPECT_EQ(s.DelayFactor, 0);
  for (int i = -1; i <= 8; ++i) EXPECT_EQ(s.Amp[i], i == 1 ? 50 : 0) << i;
  EXPECT_EQ(s.WaveBuf1, PAudio(17200, 0));
  EXPECT_EQ(s.WaveBuf2, PAudio(17200, 0));

  const unsigned char expected[18] = {1,    0,    1, 0, 0x44, 0xAC, 0, 0, 0x88,
                                      0x58, 0x01, 0, 2, 0,    16,   0, 0, 0};
  ASSERT_EQ(sizeof s.FWaveFmt, 18u);
  EXPECT_EQ(std::memcmp(&s.FWaveFmt, expected, 18), 0);
}

// Worked tables: entries that are exactly ±0.5 (the peaks, normalised by the same maximum) and
// entries quoted to 15 digits.
struct WorkedTable {
  const char* name;
  testsupport::Tone tone;
  int32_t cycleCount;
  std::vector<std::pair<std::size_t, double>> exact;
  std::vector<std::pair<std::size_t, double>> close;
};

// GCC 12 at -O3 takes the vectors of these rows, destroyed on the path where building a later
// member throws, for uninitialised (fixed in GCC 13).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
std::vector<WorkedTable> WorkedTables() {
  std::vector<WorkedTable> rows;
  rows.push_back(WorkedTable{"Defaults",
                             {256, {{1, 50}}},
                             172,
                             {{0, 0.0}, {43, 0.5}, {129, -0.5}},
                             {{1, 0.0182610115288294},
                              {2, 0.0364976573304538},
                              {3, 0.0546856041889372},
                              {171, -0.0182610115288294}}});
  rows.push_back(WorkedTable{"HighestBaseFrequency",
                             {1280, {{1, 50}}},
                             34,
                             {{8, 0.5}, {9, 0.5}, {25, -0.5}, {26, -0.5}},
                             {{1, 0.092268359463302}}});
  rows.push_back(WorkedTable{"HalfBaseTermIsAnArch",
                             {256, {{-1, 100}}},
                             172,
                             {{86, 0.5}},
                             {{85, 0.499916599090568},
                              {87, 0.499916599090568},
                              {43, 0.353553390593274},
                              {171, 0.00913202900346237}}});
  rows.push_back(WorkedTable{"HalfBaseAndBase",
                             {256, {{-1, 50}, {1, 50}}},
                             172,
                             {{51, 0.5}},
                             {{141, -0.104823287197047}}});
  rows.push_back(WorkedTable{"BaseAndThreeTimes",
                             {256, {{1, 50}, {3, 80}}},
                             172,
                             {{16, 0.5}, {102, -0.5}},
                             {{43, -0.141166318325298}, {10, 0.418835367546838}}});
  return rows;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

class WorkedValues : public ::testing::TestWithParam<WorkedTable> {};

TEST_P(WorkedValues, HoldForTheTable) {
  const WorkedTable& c = GetParam();
  const Synthesizer s = Built(c.tone);
  ASSERT_EQ(s.CycleCount, c.cycleCount);
  ASSERT_EQ(s.SynthTab.size(), static_cast<std::size_t>(c.cycleCount));
  for (auto [i, v] : c.exact) EXPECT_TRUE(SameBits(s.SynthTab[i], v)) << "entry " << i;
  for (auto [i, v] : c.close) {
    SCOPED_TRACE("entry " + std::to_string(i));
    ExpectClose(v, s.SynthTab[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, WorkedValues, ::testing::ValuesIn(WorkedTables()),
                         [](const auto& row) { return std::string(row.param.name); });

// What the worked values imply beyond single entries.
TEST(BuildSynthTab, DefaultTableIsAHalfScaleSine) {
  const Synthesizer s = Built({256, {{1, 50}}});
  EXPECT_LT(std::fabs(s.SynthTab[86]), 1e-15);  // half a period: not exactly 0
  for (int i = 0; i < 172; ++i) {
    EXPECT_NEAR(0.5 * std::sin(2 * std::numbers::pi * i / 172),
                s.SynthTab[static_cast<std::size_t>(i)], 1e-15);
  }
  // At 1280 Hz entry 1 was 50 sin(w) before the division by the maximum 49.7867088147517.
  ExpectClose(49.7867088147517, 0.5 * 50 * std::sin(2 * std::numbers::pi / 34) /
                                    Built({1280, {{1, 50}}}).SynthTab[1]);
}

TEST(BuildSynthTab, OnlyTheLargerMagnitudeReachesVolume) {
  const Synthesizer half = Built({256, {{-1, 50}, {1, 50}}});
  EXPECT_EQ(*std::min_element(half.SynthTab.begin(), half.SynthTab.end()), half.SynthTab[141]);
  EXPECT_EQ(*std::max_element(half.SynthTab.begin(), half.SynthTab.end()), 0.5);
  const Synthesizer third = Built({256, {{1, 50}, {3, 80}}});
  // Entry 43's sum is exactly -30, so the maximum is 30 × 0.5 / 0.141166318325298.
  ExpectClose(106.25764118488, 15 / -third.SynthTab[43]);
}

TEST(BuildSynthTab, AllLevelsZeroLeavesTheTableZero) {
  Synthesizer s = Built({256, {}});
  ASSERT_EQ(s.SynthTab.size(), 172u);
  for (double v : s.SynthTab) EXPECT_TRUE(SameBits(v, 0.0));
}

TEST(BuildSynthTab, CycleCountFollowsBaseFrequency) {
  const std::pair<int, int> cases[] = {{256, 172}, {257, 171}, {300, 147},
                                       {441, 100}, {1225, 36}, {1280, 34}};
  for (auto [freq, count] : cases) EXPECT_EQ(Built({freq, {{1, 50}}}).CycleCount, count) << freq;
}

TEST(BuildSynthTab, LevelScaleDoesNotChangeTheTable) {
  const auto fifty = Built({256, {{1, 50}}}).SynthTab;
  const auto hundred = Built({256, {{1, 100}}}).SynthTab;
  const auto one = Built({256, {{1, 1}}}).SynthTab;
  ASSERT_EQ(fifty.size(), hundred.size());
  for (std::size_t i = 0; i < fifty.size(); ++i) {
    EXPECT_TRUE(SameBits(fifty[i], hundred[i])) << i;
    EXPECT_NEAR(fifty[i], one[i], 1e-15) << i;
  }
}

// The slider headed "1.5倍" (index 0) adds to the term at the base frequency: where its level
// stands in for the base term's, the table is the same, bit for bit.
TEST(BuildSynthTab, IndexZeroIsTheBaseTermBitForBit) {
  const struct {
    const char* name;
    testsupport::Tone withIndexZero, withBaseTerm;
  } cases[] = {
      {"alone", {256, {{0, 50}}}, {256, {{1, 50}}}},
      {"alone at 1280 Hz", {1280, {{0, 50}}}, {1280, {{1, 50}}}},
      {"beside 3 times", {256, {{0, 50}, {3, 80}}}, {256, {{1, 50}, {3, 80}}}},
      {"beside 8 times at 441 Hz", {441, {{0, 17}, {8, 100}}}, {441, {{1, 17}, {8, 100}}}},
  };
  for (const auto& c : cases) {
    const Synthesizer zero = Built(c.withIndexZero), base = Built(c.withBaseTerm);
    ASSERT_EQ(zero.SynthTab.size(), base.SynthTab.size()) << c.name;
    for (std::size_t i = 0; i < zero.SynthTab.size(); ++i) {
      EXPECT_TRUE(SameBits(zero.SynthTab[i], base.SynthTab[i])) << c.name << ", entry " << i;
    }
  }
  // The worked values of the base term with 3 times at 80 hold for index 0 too.
  const Synthesizer third = Built({256, {{0, 50}, {3, 80}}});
  EXPECT_EQ(third.SynthTab[16], 0.5);
  EXPECT_EQ(third.SynthTab[102], -0.5);
  ExpectClose(-0.141166318325298, third.SynthTab[43]);
}

// Beside the base term (or summed with the half-base term before rounding) index 0 adds to the
// base term's level: the same table but for last bits.
TEST(BuildSynthTab, IndexZeroAddsToTheBaseTerm) {
  const Synthesizer both = Built({256, {{0, 50}, {1, 50}}});
  EXPECT_EQ(both.SynthTab[43], 0.5);
  EXPECT_EQ(both.SynthTab[129], -0.5);
  const auto single = Built({256, {{1, 100}}}).SynthTab;
  for (std::size_t i = 0; i < 172; ++i) EXPECT_NEAR(single[i], both.SynthTab[i], 1e-16) << i;

  // The half-base term with index 0 gives the worked values of the half-base term with the base.
  const Synthesizer half = Built({256, {{-1, 50}, {0, 50}}});
  EXPECT_EQ(half.SynthTab[51], 0.5);
  ExpectClose(-0.104823287197047, half.SynthTab[141]);
  EXPECT_EQ(*std::min_element(half.SynthTab.begin(), half.SynthTab.end()), half.SynthTab[141]);
}

TEST(BuildSynthTab, InvariantsOverEveryBaseFrequency) {
  const Levels sets[] = {
      {{1, 50}},
      {{-1, 100}},
      {{0, 37}, {5, 100}},
      {{-1, 1}, {0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 8}, {7, 9}, {8, 10}},
      {{-1, 100},
       {0, 100},
       {1, 100},
       {2, 100},
       {3, 100},
       {4, 100},
       {5, 100},
       {6, 100},
       {7, 100},
       {8, 100}},
      {},
  };
  Synthesizer s;
  for (const Levels& set : sets) {
    s.Amp.Fill(0);
    bool silent = true;
    for (auto [index, level] : set) {
      s.Amp[index] = level;
      silent = silent && level == 0;
    }
    for (int freq = 256; freq <= 1280; ++freq) {
      s.BaseFreq = freq;
      s.BuildSynthTab();
      ASSERT_EQ(s.CycleCount, 44100 / freq);
      ASSERT_EQ(s.SynthTab.size(), static_cast<std::size_t>(s.CycleCount));
      bool peak = false;
      for (double v : s.SynthTab) {
        ASSERT_LE(std::fabs(v), 0.5) << freq;
        if (silent) {
          ASSERT_EQ(v, 0.0);
        }
        peak = peak || std::fabs(v) == 0.5;
      }
      ASSERT_EQ(peak, !silent) << freq;
    }
  }
}

// The angle step w is 2π ÷ the table length rounded once from the extended quotient. At these
// lengths a double division gives another last bit, so they catch a build that divides in double;
// every length (34 to 172 entries) is checked against an independent long double computation.
TEST(BuildSynthTab, AngleStepIsRoundedOnceFromTheExtendedQuotient) {
  const int32_t doubleDivisionDiffers[] = {48,  52,  55,  59,  60,  61,  65,  75,
                                           96,  101, 103, 104, 107, 109, 110, 118,
                                           120, 122, 123, 129, 130, 150, 153, 167};
  auto independent = [](int32_t length) {
    return static_cast<double>(std::numbers::pi_v<long double> * 2 / length);
  };
  for (int32_t length : doubleDivisionDiffers) {
    EXPECT_TRUE(SameBits(extmath::AngleStep(length), independent(length))) << length;
    EXPECT_FALSE(SameBits(2 * std::numbers::pi / length, independent(length))) << length;
  }
  for (int32_t length = 44100 / 1280; length <= 44100 / 256; ++length) {
    EXPECT_TRUE(SameBits(extmath::AngleStep(length), independent(length))) << length;
  }
}

}  // namespace
