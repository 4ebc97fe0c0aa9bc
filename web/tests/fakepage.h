#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "synth/synthtypes.h"

// The page's JavaScript as the core's tests under Node meet it: Module.page with a view and a
// device half that record what the core asks of them, in order, and answer as told.
namespace fakepage {

// Anew, with nothing recorded and audio that opens.
void Install();
// The device's open answers this reason (the browser's audio cannot be had); "" opens.
void RefuseOpen(const std::string& reason);

// What the view was asked, in order: "caption NAME TEXT", "warning TITLE|TEXT",
// "save FILTER|PATTERN", "draw".
std::vector<std::string> ViewCalls();
// What the device's half was asked, in order: "open HANDLE", "write HANDLE", "reset HANDLE",
// "close HANDLE".
std::vector<std::string> DeviceCalls();
// The written blocks, in order: the samples as handed over, and the header and device they came
// from (for the worklet's report that it played them).
struct Written {
  PAudio samples;
  uintptr_t header;
  uintptr_t device;
  intptr_t handle;
};
std::vector<Written> Writes();
// Intervals running (the engine's look at a playing device).
int Intervals();

}  // namespace fakepage
