// The window's layout table, which every front end builds from: whole and consistent, so that a
// front end never meets a name it cannot resolve.
#include "session/windowlayout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "session/sessiontexts.h"
#include "synth/synthtypes.h"

namespace {

using WindowLayout::Control;
using WindowLayout::Kind;

// The set holds just the names already passed, so finding a parent in it proves that the parent is
// listed before its child. A front end can then build the table in one pass.
TEST(WindowLayout, NamesAreUniqueAndParentsComeFirstAndAreWithinTheWindow) {
  std::set<std::string_view> seen;
  for (const Control& c : WindowLayout::Controls()) {
    EXPECT_TRUE(seen.insert(c.name).second) << c.name;
    if (c.parent.empty()) {
      // A control without a parent is measured against the client area, others against their
      // parent's size, so left and top count from the parent's corner.
      EXPECT_LE(c.left + c.width, WindowLayout::kClientWidth) << c.name;
      EXPECT_LE(c.top + c.height, WindowLayout::kClientHeight) << c.name;
      continue;
    }
    // An assertion rather than an expectation, because the lines below dereference the parent.
    ASSERT_TRUE(seen.contains(c.parent)) << c.name << " before its parent " << c.parent;
    const Control* parent = WindowLayout::Find(c.parent);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->kind, Kind::kPanel) << c.name;
    EXPECT_LE(c.left + c.width, parent->width) << c.name;
    EXPECT_LE(c.top + c.height, parent->height) << c.name;
  }
  EXPECT_EQ(WindowLayout::Find("NoSuchControl"), nullptr);
}

TEST(WindowLayout, EverySliderAndButtonIsVisitedOnceByTheTabKey) {
  // Multisets ignore order but keep duplicates: a control listed twice in the tab order fails
  // here, where plain sets would hide it.
  std::multiset<std::string_view> tabbed(WindowLayout::TabOrder().begin(),
                                         WindowLayout::TabOrder().end());
  std::multiset<std::string_view> focusable;
  for (const Control& c : WindowLayout::Controls()) {
    if (c.kind == Kind::kTrackBar || c.kind == Kind::kButton) focusable.insert(c.name);
  }
  EXPECT_EQ(tabbed, focusable);
}

TEST(WindowLayout, TheLevelsCoverEveryHarmonicWithASliderAHeadingAndACaption) {
  ASSERT_EQ(WindowLayout::Levels().size(), static_cast<std::size_t>(kHarmonicCount));
  // The running index requires the levels in ascending order without a gap, from kLowHarmonic on;
  // with the size check above, none can be missing or repeated.
  int index = kLowHarmonic;
  for (const WindowLayout::Level& level : WindowLayout::Levels()) {
    EXPECT_EQ(level.index, index++);
    const Control* bar = WindowLayout::Find(level.bar);
    ASSERT_NE(bar, nullptr) << level.bar;
    ASSERT_TRUE(bar->slider.has_value()) << level.bar;
    EXPECT_EQ(bar->slider->tag, level.index);
    EXPECT_TRUE(bar->slider->vertical);
    EXPECT_EQ(bar->slider->maximum, 100);
    EXPECT_EQ(bar->labelledBy, level.heading);
    const Control* caption = WindowLayout::Find(level.caption);
    ASSERT_NE(caption, nullptr) << level.caption;
    EXPECT_EQ(caption->kind, Kind::kLabel);
  }
  // The base frequency's slider spans the synthesizer's range.
  const Control* base = WindowLayout::Find("BaseFreqBar");
  ASSERT_NE(base, nullptr);
  // The maximum is the width of the range, not its upper end: a range of 20 to 120 would need 100.
  EXPECT_EQ(base->slider->maximum, kMaxFreq - kMinFreq);
  EXPECT_FALSE(base->slider->vertical);
}

TEST(WindowLayout, ThePlayButtonStartsWithTheCaptionOfAStoppedTone) {
  const Control* play = WindowLayout::Find("PlayBtn");
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->text, SessionTexts::PlayCaption(false));
}

}  // namespace
