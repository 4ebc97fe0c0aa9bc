/*
 * Holds the main window as constant tables and hands them out without copying. The tables refer to
 * one another by control name: parents, labelling headings, the tab order and the level rows are
 * all strings, so a control that is renamed must be renamed in each of them. The arrays live as
 * long as the program and never change, so the spans and pointers given out stay valid throughout.
 */
#include "session/windowlayout.h"

#include <algorithm>

#include "synth/synthtypes.h"

namespace WindowLayout {

namespace {

using enum Kind;

// Shared by the level sliders; its range must agree with the maximum of 100 that Bar sets.
constexpr std::string_view kLevelDescription = "レベル 0〜100";

// A level slider: its bar, the heading above it and the caption below it that shows the level.
constexpr Control Bar(std::string_view name, int tag, int left, int top, int height, int position,
                      std::string_view heading) {
  // Values go by position, in the order of Control's fields. The slider is vertical, runs from 0
  // to 100, pages by 5 and has a tick every 10 steps. The start positions in the table fit a level
  // of 100 minus the position: 100 where the synthesizer starts at level 0, and 50 for harmonic 1,
  // which starts at 50.
  return Control{name,          kTrackBar,
                 "Panel1",      left,
                 top,           30,
                 height,        {},
                 Font::kWindow, Slider{true, 100, 5, 10, position, tag},
                 false,         {},
                 heading,       kLevelDescription};
}
// The fields after the font keep their defaults, so a label has no slider and no screen reader
// texts of its own.
constexpr Control Label(std::string_view name, std::string_view parent, int left, int top,
                        std::string_view text, Font font = Font::kWindow) {
  return Control{name, kLabel, parent, left, top, 0, 0, text, font};
}

// In creation order: parents before their children; each level slider, then its heading and the
// caption that shows its level. The tab order is separate.
constexpr std::array kControls{
    Control{"Panel2", kPanel, {}, 8, 5, 264, 170, {}, Font::kWindow, std::nullopt, true},
    Control{"Panel1", kPanel, {}, 8, 180, 369, 141},
    Control{"Panel3", kPanel, {}, 280, 5, 97, 170},
    Control{"CloseBtn", kButton, {}, 288, 328, 75, 25, "閉じる(&X)"},
    Control{"SaveBtn", kButton, {}, 192, 328, 75, 25, "音を保存"},
    Control{"PaintBox1",
            kPaintBox,
            "Panel2",
            5,
            5,
            256,
            160,
            {},
            Font::kWindow,
            std::nullopt,
            false,
            "波形",
            {},
            "合成音の一周期の波形"},
    Bar("TrackBar05", -1, 10, 72, 50, 100, "Label45"),
    Label("Label45", "Panel1", 10, 56, "0.5倍"),
    Label("Label05", "Panel1", 18, 122, "100", Font::kArial),
    Bar("TrackBar15", 0, 40, 72, 50, 100, "Label35"),
    Label("Label35", "Panel1", 40, 56, "1.5倍"),
    Label("Label15", "Panel1", 48, 122, "100", Font::kArial),
    Bar("TrackBar1", 1, 75, 32, 90, 50, "Label21"),
    Label("Label21", "Panel1", 79, 16, "基本"),
    Label("Label1", "Panel1", 79, 122, "100", Font::kArial),
    Bar("TrackBar2", 2, 110, 32, 90, 100, "Label22"),
    Label("Label22", "Panel1", 115, 16, "2倍"),
    Label("Label2", "Panel1", 115, 122, "100", Font::kJapanese),
    Bar("TrackBar3", 3, 145, 32, 90, 100, "Label23"),
    Label("Label23", "Panel1", 150, 16, "3倍"),
    Label("Label3", "Panel1", 150, 122, "100", Font::kJapanese),
    Bar("TrackBar4", 4, 180, 32, 90, 100, "Label24"),
    Label("Label24", "Panel1", 186, 16, "4倍"),
    Label("Label4", "Panel1", 186, 122, "100"),
    Bar("TrackBar5", 5, 215, 32, 90, 100, "Label25"),
    Label("Label25", "Panel1", 221, 16, "5倍"),
    Label("Label5", "Panel1", 221, 122, "100"),
    Bar("TrackBar6", 6, 250, 32, 90, 100, "Label26"),
    Label("Label26", "Panel1", 257, 16, "6倍"),
    Label("Label6", "Panel1", 257, 122, "100"),
    Bar("TrackBar7", 7, 285, 32, 90, 100, "Label27"),
    Label("Label27", "Panel1", 292, 16, "7倍"),
    Label("Label7", "Panel1", 292, 122, "100"),
    Bar("TrackBar8", 8, 320, 32, 90, 100, "Label28"),
    Label("Label28", "Panel1", 328, 16, "8倍"),
    Label("Label8", "Panel1", 328, 122, "100"),
    Label("Label19", "Panel3", 16, 8, "基本振動数"),
    Control{"BaseFreqBar",
            kTrackBar,
            "Panel3",
            2,
            24,
            87,
            33,
            {},
            Font::kWindow,
            Slider{false, kMaxFreq - kMinFreq, 20, 80, 0, 0},
            false,
            {},
            "Label19",
            "256〜1280 Hz"},
    Label("Label0", "Panel3", 22, 56, "Label"),
    Label("Label9", "Panel3", 16, 112, "合成音"),
    Control{"PlayBtn", kButton, "Panel3", 8, 128, 75, 25, "Start"},
};

// The ten level sliders, the base-frequency slider and the three buttons. The order does not
// follow the places on screen: TrackBar2 comes after TrackBar8, and TrackBar15 after that. The
// length is written out, so a further name needs a larger number, and a name taken away without
// lowering it would leave an empty entry at the end.
constexpr std::array<std::string_view, 14> kTabOrder{
    "TrackBar05", "TrackBar1", "TrackBar3",  "TrackBar4",   "TrackBar5", "TrackBar6", "TrackBar7",
    "TrackBar8",  "TrackBar2", "TrackBar15", "BaseFreqBar", "PlayBtn",   "CloseBtn",  "SaveBtn"};

// Row n holds index n - 1, so index 8 is row 9. Each index equals the tag given to the same bar in
// kControls; TrackBar15, for example, has 0 in both.
constexpr std::array kLevels{
    Level{-1, "TrackBar05", "Label45", "Label05"}, Level{0, "TrackBar15", "Label35", "Label15"},
    Level{1, "TrackBar1", "Label21", "Label1"},    Level{2, "TrackBar2", "Label22", "Label2"},
    Level{3, "TrackBar3", "Label23", "Label3"},    Level{4, "TrackBar4", "Label24", "Label4"},
    Level{5, "TrackBar5", "Label25", "Label5"},    Level{6, "TrackBar6", "Label26", "Label6"},
    Level{7, "TrackBar7", "Label27", "Label7"},    Level{8, "TrackBar8", "Label28", "Label8"},
};
// 8 - (-1) + 1 = 10 rows. This checks the number of rows only, not their indices or names.
static_assert(kLevels.size() == kHarmonicCount);

}  // namespace

std::span<const Control> Controls() {
  return kControls;
}

std::span<const std::string_view> TabOrder() {
  return kTabOrder;
}

// Compares whole names, case included, in creation order and returns the first match. Every
// control has a name, so an empty one finds nothing: looking up the parent of Panel1 gives
// nullptr, which here means the window itself.
const Control* Find(std::string_view name) {
  const auto it = std::find_if(kControls.begin(), kControls.end(),
                               [name](const Control& c) { return c.name == name; });
  return it == kControls.end() ? nullptr : &*it;
}

std::span<const Level> Levels() {
  return kLevels;
}

}  // namespace WindowLayout
