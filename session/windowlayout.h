#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

// The main window's controls as every front end lays them out: names, kinds, parents, places and
// sizes (in pixels at 96 dpi), texts (UTF-8), fonts, the tab order, the sliders' ranges, steps and
// tags. The Qt window, the page and the Windows window build from this table alone.
namespace WindowLayout {

inline constexpr std::string_view kTitle = "音の合成";
inline constexpr int kClientWidth = 384;
inline constexpr int kClientHeight = 365;

enum class Kind { kPanel, kPaintBox, kTrackBar, kLabel, kButton };
// The window's Japanese font (12 px), or Arial (12 px) for some level captions; kJapanese on a
// label sets it (black) where the window's would do, as the desktop's designer left it.
enum class Font { kWindow, kArial, kJapanese };

struct Slider {
  bool vertical;
  int maximum;   // the range is 0 to maximum
  int page;      // Page Up/Down
  int tick;      // a tick every this many steps
  int position;  // at start
  int tag;       // the level sliders' harmonic index
};

struct Control {
  std::string_view name;
  Kind kind;
  std::string_view parent;  // empty: the window
  int left, top;
  int width = 0, height = 0;   // labels size themselves to their text: 0
  std::string_view text = {};  // labels' and buttons' ("&" marks the access key)
  Font font = Font::kWindow;
  std::optional<Slider> slider = std::nullopt;
  bool teal = false;  // a panel in the trace's colour
  // Screen readers': the control's name (or the label that names it) and a description.
  std::string_view accessibleName = {};
  std::string_view labelledBy = {};
  std::string_view description = {};
};

// The controls in creation order: parents before their children.
std::span<const Control> Controls();
// The names of the controls the tab key visits, in order.
std::span<const std::string_view> TabOrder();
// The control of this name; nullptr if there is none.
const Control* Find(std::string_view name);

// The level sliders from left to right, by harmonic index (-1 to 8), with their caption labels.
struct Level {
  int index;
  std::string_view bar;
  std::string_view heading;
  std::string_view caption;
};
std::span<const Level> Levels();

// What the base-frequency slider's caption shows, and its description's range: position + kMinFreq.
inline constexpr std::string_view kHzSuffix = " Hz";

}  // namespace WindowLayout
