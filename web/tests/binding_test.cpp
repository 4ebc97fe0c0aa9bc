// The page's entry points into the core, with the page's JavaScript half recorded (fakepage.h):
// the window's layout as the page reads it, what a slider, Start, Stop and Save do, the blocks the
// device hands the worklet, and the warnings, all in the core's words.
#include "web/binding.h"

#include <emscripten/emscripten.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "fakepage.h"
#include "session/windowlayout.h"
#include "support/tone.h"
#include "support/wavlayout.h"
#include "web/pagelayout.h"

extern "C" {
void web_device_played(void* device, intptr_t handle, void* header);
void web_device_lost(void* device, intptr_t handle, const char* reason);
}

namespace {

using testsupport::Tone;
using Strings = std::vector<std::string>;

// clang-format off
// 1 when the page's reading of the layout's JSON holds this value at this path (a JavaScript
// expression on `layout`), compared as JSON.
EM_JS(int, layout_has, (const char* path, const char* json), {
  var layout = JSON.parse(UTF8ToString(_synth_layout_json()));
  var value = new Function("layout", "return " + UTF8ToString(path))(layout);
  return JSON.stringify(value) === UTF8ToString(json) ? 1 : 0;
});
// clang-format on

bool LayoutHas(const std::string& path, const std::string& json) {
  return layout_has(path.c_str(), json.c_str()) == 1;
}

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

int IndexOf(std::string_view name) {
  const auto controls = WindowLayout::Controls();
  return static_cast<int>(std::find_if(controls.begin(), controls.end(),
                                       [name](const auto& c) { return c.name == name; }) -
                          controls.begin());
}

// Moves the level slider of harmonic index to the level, as the user does.
void SetLevel(int index, int level) {
  const WindowLayout::Level& l = WindowLayout::Levels()[static_cast<std::size_t>(index + 1)];
  synth_slider_changed(IndexOf(l.bar), WindowLayout::Find(l.bar)->slider->maximum - level);
}

void SetBaseFreq(int hz) {
  synth_slider_changed(IndexOf("BaseFreqBar"), hz - kMinFreq);
}

void Set(const Tone& tone) {
  for (int i = kLowHarmonic; i <= kHighHarmonic; ++i) SetLevel(i, 0);
  for (auto [index, level] : tone.levels) SetLevel(index, level);
  SetBaseFreq(tone.baseFreq);
}

SynthSession& Session() {
  return *PageSession();
}

// Delivers what is pending, as the page's microtask does once the call that posted it returns.
void Deliver() {
  Session().Queue().DeliverPending();
}

class Binding : public ::testing::Test {
 protected:
  void SetUp() override {
    fakepage::Install();
    synth_create();
  }
  void TearDown() override { synth_form_close(); }

  // The page's JavaScript anew, with nothing recorded.
  void Reinstall() {
    fakepage::Install();
    played_ = 0;
  }

  // The worklet reports each block written so far, and not yet reported, as played.
  void PlayWritten() {
    const std::vector<fakepage::Written> writes = fakepage::Writes();
    for (; played_ < writes.size(); ++played_) {
      const fakepage::Written& w = writes[played_];
      web_device_played(reinterpret_cast<void*>(w.device), w.handle,
                        reinterpret_cast<void*>(w.header));
    }
    Deliver();
  }

  std::size_t played_ = 0;
};

TEST(BindingLayout, IsTheWindowsTableAsJson) {
  const auto controls = WindowLayout::Controls();
  EXPECT_TRUE(LayoutHas("layout.controls.length", std::to_string(controls.size())));
  EXPECT_TRUE(LayoutHas("layout.title", Quoted(WindowLayout::kTitle)));
  EXPECT_TRUE(LayoutHas("[layout.width, layout.height]",
                        "[" + std::to_string(WindowLayout::kClientWidth) + "," +
                            std::to_string(WindowLayout::kClientHeight) + "]"));
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const WindowLayout::Control& c = controls[i];
    const std::string at = "layout.controls[" + std::to_string(i) + "]";
    const std::string place = "[" + std::to_string(c.left) + "," + std::to_string(c.top) + "," +
                              std::to_string(c.width) + "," + std::to_string(c.height) + "]";
    EXPECT_TRUE(LayoutHas(at + ".name", Quoted(c.name))) << i;
    EXPECT_TRUE(LayoutHas(at + ".parent", Quoted(c.parent))) << c.name;
    EXPECT_TRUE(
        LayoutHas("[" + at + ".left," + at + ".top," + at + ".width," + at + ".height]", place))
        << c.name;
    EXPECT_TRUE(LayoutHas(at + ".text", Quoted(c.text))) << c.name;
    EXPECT_TRUE(LayoutHas(at + ".teal", c.teal ? "true" : "false")) << c.name;
    EXPECT_TRUE(LayoutHas(at + ".accessibleName", Quoted(c.accessibleName))) << c.name;
    EXPECT_TRUE(LayoutHas(at + ".labelledBy", Quoted(c.labelledBy))) << c.name;
    EXPECT_TRUE(LayoutHas(at + ".description", Quoted(c.description))) << c.name;
    EXPECT_TRUE(LayoutHas(at + ".slider === undefined", c.slider ? "false" : "true")) << c.name;
    if (!c.slider) continue;
    const WindowLayout::Slider& s = *c.slider;
    const PageLayout::Reading r = *PageLayout::ReadingOf(c);
    EXPECT_TRUE(LayoutHas(
        at + ".slider",
        "{\"vertical\":" + std::string(s.vertical ? "true" : "false") +
            ",\"maximum\":" + std::to_string(s.maximum) + ",\"page\":" + std::to_string(s.page) +
            ",\"tick\":" + std::to_string(s.tick) + ",\"position\":" + std::to_string(s.position) +
            ",\"tag\":" + std::to_string(s.tag) + ",\"offset\":" + std::to_string(r.offset) +
            ",\"factor\":" + std::to_string(r.factor) + ",\"unit\":" + Quoted(r.unit) + "}"))
        << c.name;
  }
  EXPECT_TRUE(
      LayoutHas("layout.controls.map((c) => c.kind).filter((k) => k === 'TrackBar').length", "11"));
  EXPECT_TRUE(LayoutHas("layout.controls.find((c) => c.name === 'Label05').font", "\"Arial\""));
  EXPECT_TRUE(LayoutHas("layout.controls.find((c) => c.name === 'Label2').font", "\"Japanese\""));
  std::string tabs = "[";
  for (std::string_view name : WindowLayout::TabOrder()) {
    tabs += (tabs.size() > 1 ? "," : "") + Quoted(name);
  }
  EXPECT_TRUE(LayoutHas("layout.tabOrder", tabs + "]"));
  EXPECT_TRUE(
      LayoutHas("layout.levels[0]",
                R"({"index":-1,"bar":"TrackBar05","heading":"Label45","caption":"Label05"})"));
  EXPECT_TRUE(LayoutHas("layout.levels.length", "10"));
}

TEST(BindingLayout, SlidersReadAsTheirLevelsAndTheFrequency) {
  const PageLayout::Reading level = *PageLayout::ReadingOf(*WindowLayout::Find("TrackBar3"));
  EXPECT_EQ(level.Of(0), 100);
  EXPECT_EQ(level.Of(100), 0);
  EXPECT_EQ(level.unit, "");
  const PageLayout::Reading hz = *PageLayout::ReadingOf(*WindowLayout::Find("BaseFreqBar"));
  EXPECT_EQ(hz.Of(0), 256);
  EXPECT_EQ(hz.Of(1024), 1280);
  EXPECT_EQ(hz.unit, " Hz");
  EXPECT_FALSE(PageLayout::ReadingOf(*WindowLayout::Find("Label0")));
}

TEST_F(Binding, CreationShowsTheLevelsTheFrequencyAndTheTrace) {
  Strings expected;
  for (const WindowLayout::Level& l : WindowLayout::Levels()) {
    expected.push_back("caption " + std::string(l.caption) + (l.index == 1 ? " 50" : " 0"));
  }
  expected.push_back("caption Label0 256 Hz");
  expected.push_back("draw");
  EXPECT_EQ(fakepage::ViewCalls(), expected);
  EXPECT_TRUE(fakepage::DeviceCalls().empty());
  EXPECT_EQ(fakepage::Intervals(), 0);
}

TEST_F(Binding, ASliderSetsItsCaptionThenTheTraceIsDrawn) {
  Reinstall();
  SetLevel(3, 80);
  SetBaseFreq(1280);
  EXPECT_EQ(fakepage::ViewCalls(),
            (Strings{"caption Label3 80", "draw", "caption Label0 1280 Hz", "draw"}));
  const Synthesizer reference = testsupport::Built({1280, {{1, 50}, {3, 80}}});
  EXPECT_EQ(Session().Synth().SynthTab, reference.SynthTab);
  // Positions past the ends count as the ends.
  synth_slider_changed(IndexOf("BaseFreqBar"), 5000);
  EXPECT_EQ(Session().Synth().BaseFreq, 1280);
  synth_slider_changed(IndexOf("TrackBar3"), -7);
  EXPECT_EQ(Session().Synth().Amp[3], 100);
  // Anything but a slider is left alone.
  Reinstall();
  synth_slider_changed(IndexOf("Label0"), 3);
  synth_slider_changed(-1, 3);
  synth_slider_changed(1000, 3);
  EXPECT_TRUE(fakepage::ViewCalls().empty());
}

const Tone kTones[] = {
    {256, {{1, 50}}},
    {1280, {{1, 50}}},
    {300, {{-1, 100}, {3, 80}}},
    {441, {{0, 50}, {2, 20}, {8, 100}}},
};

class BindingTone : public Binding, public ::testing::WithParamInterface<Tone> {};

// What the worklet gets: the blocks the engine renders, with the phase carried on from block to
// block, each handed over at its write.
TEST_P(BindingTone, TheWorkletGetsTheBlocksInTurn) {
  Set(GetParam());
  const int32_t start = Session().Synth().DelayFactor;
  Reinstall();
  synth_play_click();
  EXPECT_EQ(fakepage::ViewCalls(), Strings{"caption PlayBtn Stop"});
  // The open's notification comes only once the click's call has returned.
  ASSERT_EQ(fakepage::DeviceCalls().size(), 1u);
  EXPECT_EQ(fakepage::Intervals(), 0);
  Deliver();
  ASSERT_EQ(fakepage::Writes().size(), 2u);
  EXPECT_EQ(fakepage::Intervals(), 1);
  PlayWritten();
  const std::vector<fakepage::Written> writes = fakepage::Writes();
  ASSERT_EQ(writes.size(), 4u);
  PAudio got;
  for (const fakepage::Written& w : writes)
    got.insert(got.end(), w.samples.begin(), w.samples.end());
  EXPECT_EQ(got, testsupport::RenderBlocks(GetParam(), start, 4));
  // Two headers take turns.
  EXPECT_EQ(writes[2].header, writes[0].header);
  EXPECT_EQ(writes[3].header, writes[1].header);
  EXPECT_NE(writes[0].header, writes[1].header);
}

INSTANTIATE_TEST_SUITE_P(Tones, BindingTone, ::testing::ValuesIn(kTones));

// The stop completes inside the click's call: the device gives every header back and closes
// within it, and delivering is all the wait needs.
TEST_F(Binding, StopEndsInsideTheCall) {
  synth_play_click();
  Deliver();
  PlayWritten();
  const HWAVEOUT handle = Session().Engine().FWaveOut();
  ASSERT_NE(handle, 0);
  const std::vector<fakepage::Written> writes = fakepage::Writes();
  Reinstall();
  synth_play_click();
  EXPECT_TRUE(Session().Engine().Closed());
  EXPECT_FALSE(Session().Engine().Playing());
  EXPECT_EQ(Session().Engine().FWaveOut(), 0);
  EXPECT_FALSE(Session().Queue().HasPending());
  EXPECT_EQ(fakepage::ViewCalls(), Strings{"caption PlayBtn Start"});
  const std::string h = std::to_string(handle);
  // The stop's reset, then the engine's reset and close at the first header that came back.
  EXPECT_EQ(fakepage::DeviceCalls(), (Strings{"reset " + h, "reset " + h, "close " + h}));
  EXPECT_EQ(fakepage::Intervals(), 0);
  // A block the worklet reports after the stop is old news.
  const fakepage::Written& late = writes.back();
  web_device_played(reinterpret_cast<void*>(late.device), late.handle,
                    reinterpret_cast<void*>(late.header));
  EXPECT_FALSE(Session().Queue().HasPending());
  EXPECT_EQ(fakepage::DeviceCalls().size(), 3u);
  // And Start plays again, on a new handle.
  synth_play_click();
  Deliver();
  EXPECT_GT(Session().Engine().FWaveOut(), handle);
  EXPECT_EQ(fakepage::Writes().size(), 2u);
}

TEST_F(Binding, ASliderMovedWhilePlayingStopsTheTone) {
  synth_play_click();
  Deliver();
  Reinstall();
  SetLevel(3, 0);  // the level it had: still a movement
  EXPECT_EQ(fakepage::ViewCalls(), (Strings{"caption Label3 0", "caption PlayBtn Start", "draw"}));
  EXPECT_TRUE(Session().Engine().Closed());
}

TEST_F(Binding, SaveStopsTheToneAndRendersOnlyOnceANameIsGiven) {
  synth_play_click();
  Deliver();
  const int32_t phase = Session().Synth().DelayFactor;
  Reinstall();
  synth_save_click();
  EXPECT_EQ(fakepage::ViewCalls(),
            (Strings{"caption PlayBtn Start", "save wavfiles (*.wav)|*.wav"}));
  EXPECT_TRUE(Session().Engine().Closed());
  // Cancelled: nothing rendered, the phase where it was.
  EXPECT_EQ(Session().Synth().DelayFactor, phase);
  const int size = synth_save_render();
  ASSERT_EQ(size, 34514);
  const std::vector<uint8_t> file(synth_save_bytes(), synth_save_bytes() + size);
  EXPECT_EQ(testsupport::WavData(file), testsupport::RenderBlocks({256, {{1, 50}}}, phase, 1));
  EXPECT_EQ(Session().Synth().DelayFactor, (phase + 17200) % Session().Synth().CycleCount);
}

TEST_F(Binding, TheFileIsDatedByTheLocalDate) {
  const int size = synth_save_render();
  const std::vector<uint8_t> file(synth_save_bytes(), synth_save_bytes() + size);
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char today[11];
  std::strftime(today, sizeof today, "%Y-%m-%d", std::localtime(&now));
  testsupport::ExpectWavLayout(file, today);
}

TEST_F(Binding, AFailedWriteIsWarnedOfInTheCoresWords) {
  Reinstall();
  synth_save_failed("tone %2.wav", "the disk is full");
  EXPECT_EQ(
      fakepage::ViewCalls(),
      Strings{"warning 警告|音のファイルを保存できませんでした。\ntone %2.wav\nthe disk is full"});
}

TEST_F(Binding, ABrowserWithoutAudioIsWarnedOf) {
  Reinstall();
  fakepage::RefuseOpen("no audio device");
  synth_play_click();
  EXPECT_EQ(fakepage::ViewCalls(),
            (Strings{"caption PlayBtn Stop", "caption PlayBtn Start",
                     "warning 警告|ウエーブフォームオーディオが開けません"}));
  EXPECT_FALSE(Session().Engine().Playing());
  EXPECT_FALSE(Session().Queue().HasPending());
}

// The audio could not be set up after the open (the worklet did not load, the context did not
// resume): the device is lost, and the tone stops as when a device goes away.
TEST_F(Binding, AudioLostAfterTheOpenStopsTheTone) {
  synth_play_click();
  Deliver();
  const HWAVEOUT handle = Session().Engine().FWaveOut();
  const fakepage::Written first = fakepage::Writes()[0];
  Reinstall();
  web_device_lost(reinterpret_cast<void*>(first.device), handle, "the worklet did not load");
  EXPECT_TRUE(fakepage::ViewCalls().empty());  // reported through the queue
  Deliver();
  EXPECT_EQ(fakepage::ViewCalls(),
            (Strings{"caption PlayBtn Start",
                     "warning 警告|再生中にウエーブフォームオーディオが止まりました。\n"
                     "サウンドデバイスとの接続が切れました。"}));
  EXPECT_TRUE(Session().Engine().Closed());
  EXPECT_EQ(fakepage::Intervals(), 0);
}

struct TraceCase {
  int width, height;
  int column, row;
};

// The default tone's peaks and middle at the design density and at 1.5 and 2 device pixels per
// CSS pixel: the area is measured in device pixels and the points follow it, drawn anew.
class BindingTrace : public Binding, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(BindingTrace, PointsFollowTheArea) {
  const TraceCase c = GetParam();
  Reinstall();
  synth_trace_area_resized(c.width, c.height);
  EXPECT_EQ(fakepage::ViewCalls(), Strings{"draw"});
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
