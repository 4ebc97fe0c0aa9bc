/*
 * Serialises the window's layout table into one JSON string and works out what a slider's position
 * reads as. Json opens a root object and appends the controls, the tab order and the levels in
 * table order; WriteControl adds a nested object for a slider and asks ReadingOf for its reading,
 * which asks LevelOf whether the bar belongs to a level. Every writer appends to the same string,
 * so the text comes out in call order and braces follow the lifetimes of the Object values.
 */
#include "web/pagelayout.h"

#include <algorithm>

#include "synth/synthtypes.h"

namespace PageLayout {

namespace {

// The control whose position is the base frequency; the other sliders are levels.
constexpr std::string_view kBaseFreqBar = "BaseFreqBar";

// Bytes from 0x80 up pass through as they are, so UTF-8 text stays UTF-8. The cast to unsigned
// matters where char is signed: without it those bytes would be negative and be escaped as control
// characters.
void Quote(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

// Writes "name": value pairs, with the commas between them.
class Object {
 public:
  explicit Object(std::string& out) : out_(out) { out_ += '{'; }
  ~Object() { out_ += '}'; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // The caller must append exactly one value to the returned string before the next Key, or the
  // commas and colons no longer pair up.
  std::string& Key(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    Quote(out_, name);
    out_ += ':';
    return out_;
  }
  void Text(std::string_view name, std::string_view value) { Quote(Key(name), value); }
  void Number(std::string_view name, int value) { Key(name) += std::to_string(value); }
  void Flag(std::string_view name, bool value) { Key(name) += value ? "true" : "false"; }

 private:
  std::string& out_;
  bool first_ = true;
};

std::string_view KindName(WindowLayout::Kind kind) {
  switch (kind) {
    case WindowLayout::Kind::kPanel:
      return "Panel";
    case WindowLayout::Kind::kPaintBox:
      return "PaintBox";
    case WindowLayout::Kind::kTrackBar:
      return "TrackBar";
    case WindowLayout::Kind::kLabel:
      return "Label";
    case WindowLayout::Kind::kButton:
      return "Button";
  }
  return {};
}

std::string_view FontName(WindowLayout::Font font) {
  switch (font) {
    case WindowLayout::Font::kWindow:
      return "Window";
    case WindowLayout::Font::kArial:
      return "Arial";
    case WindowLayout::Font::kJapanese:
      return "Japanese";
  }
  return {};
}

void WriteControl(std::string& out, const WindowLayout::Control& c) {
  Object o(out);
  o.Text("name", c.name);
  o.Text("kind", KindName(c.kind));
  o.Text("parent", c.parent);
  o.Number("left", c.left);
  o.Number("top", c.top);
  o.Number("width", c.width);
  o.Number("height", c.height);
  o.Text("text", c.text);
  o.Text("font", FontName(c.font));
  o.Flag("teal", c.teal);
  o.Text("accessibleName", c.accessibleName);
  o.Text("labelledBy", c.labelledBy);
  o.Text("description", c.description);
  // The early return still closes the control's brace through o's destructor, and the page finds
  // no "slider" key at all.
  if (!c.slider) return;
  // Declared after o, so destroyed first: the slider's brace closes inside the control's.
  Object s(o.Key("slider"));
  s.Flag("vertical", c.slider->vertical);
  s.Number("maximum", c.slider->maximum);
  s.Number("page", c.slider->page);
  s.Number("tick", c.slider->tick);
  s.Number("position", c.slider->position);
  s.Number("tag", c.slider->tag);
  if (const std::optional<Reading> reading = ReadingOf(c)) {
    s.Number("offset", reading->offset);
    s.Number("factor", reading->factor);
    s.Text("unit", reading->unit);
  }
}

}  // namespace

std::optional<Reading> ReadingOf(const WindowLayout::Control& control) {
  if (!control.slider) return std::nullopt;
  if (control.name == kBaseFreqBar) return Reading{kMinFreq, 1, WindowLayout::kHzSuffix};
  // Level sliders run downwards: with a maximum of 100, position 20 reads as 100 - 20 = 80.
  if (LevelOf(control.name) != nullptr) return Reading{control.slider->maximum, -1, {}};
  return std::nullopt;
}

const WindowLayout::Level* LevelOf(std::string_view bar) {
  const auto levels = WindowLayout::Levels();
  const auto it = std::find_if(levels.begin(), levels.end(),
                               [bar](const WindowLayout::Level& l) { return l.bar == bar; });
  return it == levels.end() ? nullptr : &*it;
}

std::string Json() {
  std::string out;
  {
    // The inner block ends root's life before the return; otherwise the result could be taken
    // without its last brace.
    Object root(out);
    root.Text("title", WindowLayout::kTitle);
    root.Number("width", WindowLayout::kClientWidth);
    root.Number("height", WindowLayout::kClientHeight);
    std::string& controls = root.Key("controls");
    controls += '[';
    for (const WindowLayout::Control& c : WindowLayout::Controls()) {
      // A '[' at the end means no element has been written yet, because a finished one ends in '}'
      // or, for the tab order, a quote.
      if (controls.back() != '[') controls += ',';
      WriteControl(controls, c);
    }
    controls += ']';
    std::string& tabs = root.Key("tabOrder");
    tabs += '[';
    for (const std::string_view name : WindowLayout::TabOrder()) {
      if (tabs.back() != '[') tabs += ',';
      Quote(tabs, name);
    }
    tabs += ']';
    std::string& levels = root.Key("levels");
    levels += '[';
    for (const WindowLayout::Level& l : WindowLayout::Levels()) {
      if (levels.back() != '[') levels += ',';
      Object level(levels);
      level.Number("index", l.index);
      level.Text("bar", l.bar);
      level.Text("heading", l.heading);
      level.Text("caption", l.caption);
    }
    levels += ']';
  }  // closes the root object
  return out;
}

}  // namespace PageLayout
