/*
 * Checks the points that TracePoints computes for drawing a tone: one point for each column, its
 * row taken from the synthesizer's table. Columns read the table in a loop, and a row is h × (1 -
 * entry) rounded, where h is half the area's height in whole rows. The tests go from worked rows
 * and their extremes to other area sizes, a changed area and the rounding of ties.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/tone.h"
#include "synth/synthesizer.h"
#include "synth/tracepoints.h"

namespace {

using testsupport::Built;
using testsupport::Tone;

// The trace of a tone in an area of width × height.
TracePoints TraceOf(const Tone& tone, int width = 256, int height = 160) {
  // The number of points is set here from the width; Compute then fills them from the built table.
  TracePoints trace(width, height);
  trace.Compute(Built(tone));
  return trace;
}

struct RowCase {
  int freq;
  std::vector<std::pair<int, int>> levels;
  std::vector<std::pair<int, int>> columnRows;
};

TEST(TracePoints, RowsOfTheWorkedExamples) {
  // With height 160, h is 80, so entries 0.5, 0 and -0.5 land on rows 40, 80 and 120. At 1280 Hz
  // the table has 34 entries, so column 42 reads entry 8 again and gives row 40.
  const RowCase cases[] = {
      {256,
       {{1, 50}},
       {{0, 80},
        {1, 79},
        {2, 77},
        {3, 76},
        {43, 40},
        {86, 80},
        {129, 120},
        {171, 81},
        {172, 80},
        {173, 79},
        {255, 76}}},
      {1280,
       {{1, 50}},
       {{8, 40},
        {9, 40},
        {25, 120},
        {26, 120},
        {33, 87},
        {0, 80},
        {17, 80},
        {34, 80},
        {42, 40},
        {255, 80}}},
      {256, {{-1, 100}}, {{0, 80}, {43, 52}, {86, 40}, {129, 52}, {171, 79}, {172, 80}}},
      {256, {{-1, 50}, {1, 50}}, {{51, 40}, {141, 88}}},
      {256, {{1, 50}, {3, 80}}, {{10, 46}, {16, 40}, {43, 91}, {102, 120}}},
      // The slider headed "1.5倍" alone traces the base term.
      {256, {{0, 50}}, {{0, 80}, {1, 79}, {43, 40}, {86, 80}, {129, 120}, {171, 81}}},
  };
  for (const RowCase& c : cases) {
    const TracePoints s = TraceOf({c.freq, c.levels});
    for (auto [column, row] : c.columnRows) {
      EXPECT_EQ(s.Points[static_cast<std::size_t>(column)].Y, row)
          << c.freq << " Hz, column " << column;
    }
    for (int x = 0; x < 256; ++x) ASSERT_EQ(s.Points[static_cast<std::size_t>(x)].X, x);
  }
}

TEST(TracePoints, RowRanges) {
  auto rows = [](const TracePoints& s) {
    std::vector<int> r;
    for (const TPoint& p : s.Points) r.push_back(p.Y);
    return r;
  };
  const auto flat = rows(TraceOf({256, {}}));
  EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](int y) { return y == 80; }));
  const auto sine = rows(TraceOf({256, {{1, 50}}}));
  EXPECT_EQ(*std::min_element(sine.begin(), sine.end()), 40);
  EXPECT_EQ(*std::max_element(sine.begin(), sine.end()), 120);
  const auto arch = rows(TraceOf({256, {{-1, 100}}}));
  // The arch has no negative entry, so no row lies below the middle one.
  EXPECT_EQ(*std::max_element(arch.begin(), arch.end()), 80);
  const auto mixed = rows(TraceOf({256, {{-1, 50}, {1, 50}}}));
  EXPECT_EQ(*std::min_element(mixed.begin(), mixed.end()), 40);
  EXPECT_EQ(*std::max_element(mixed.begin(), mixed.end()), 88);
}

TEST(TracePoints, ScaledArea) {
  // At 1.5 times the design density the area is 384 × 240 and the trace has 384 points.
  const TracePoints s = TraceOf({256, {{1, 50}}}, 384, 240);
  ASSERT_EQ(s.Points.size(), 384u);
  EXPECT_EQ(s.Points[43].Y, 60);
  EXPECT_EQ(s.Points[129].Y, 180);
  EXPECT_EQ(s.Points[383].X, 383);
}

TEST(TracePoints, AreaWiderThanThePointsLeavesTheArrayAlone) {
  Synthesizer synth = Built({256, {{1, 50}}});
  TracePoints s(256, 160);
  EXPECT_EQ(s.Points, std::vector<TPoint>(256));  // nothing computed yet
  // SetArea changes the width and height used by Compute but not the number of points, so Compute
  // must stop at the 256 that exist.
  s.SetArea(384, 240);                            // the density changed after creation
  s.Compute(synth);
  ASSERT_EQ(s.Points.size(), 256u);
  EXPECT_EQ(s.Points[255].X, 255);
  EXPECT_EQ(s.Points[43].Y, 60);

  const TPoint previous = s.Points[255];
  s.SetArea(200, 160);  // narrower: the columns beyond keep their previous points
  synth.Amp[1] = 0;
  synth.BuildSynthTab();
  s.Compute(synth);
  EXPECT_EQ(s.Points[199].Y, 80);
  EXPECT_EQ(s.Points[255], previous);
  // Keeps the check above meaningful: the old row is 113, from h = 120 and an entry near 0.0547,
  // while a recomputed silent column would hold 80.
  EXPECT_NE(previous.Y, 80);
}

TEST(TracePoints, HalfRowsRoundToEven) {
  // Height 161 gives h = 80; height 3 gives h = 1, where ±0.5 land exactly on row halves.
  const TracePoints s = TraceOf({256, {{1, 50}}}, 256, 3);
  // Rounding halves away from zero would give 1 here, so this column is the one that shows ties
  // going to the even row.
  EXPECT_EQ(s.Points[43].Y, 0);   // 1 × 0.5 = 0.5 rounds to 0
  EXPECT_EQ(s.Points[129].Y, 2);  // 1 × 1.5 = 1.5 rounds to 2
  EXPECT_EQ(s.Points[0].Y, 1);
}

}  // namespace
