#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "session/windowlayout.h"

// The window's layout table (session/windowlayout.h) as the page takes it: the JSON its controls
// are made from, and what a slider's position reads as.
namespace PageLayout {

// A slider's value for its caption and for screen readers: offset + factor × position, followed
// by the unit. A level slider reads as the level (its top is 100), the base-frequency slider as
// the frequency in Hz.
struct Reading {
  int offset;
  int factor;
  std::string_view unit;
  int Of(int position) const { return offset + factor * position; }
};
std::optional<Reading> ReadingOf(const WindowLayout::Control& control);

// The level of this slider, if it is one.
const WindowLayout::Level* LevelOf(std::string_view bar);

// {"title", "width", "height", "controls": [...], "tabOrder": [...], "levels": [...]}: the table's
// fields under their own names, kinds and fonts without their "k", a slider's reading beside its
// steps.
std::string Json();

}  // namespace PageLayout
