#pragma once

#include <functional>

#include "support/cputime.h"

// Waiting in the Qt programs' tests and benchmarks: the Qt event loop for a while.
namespace testsupport {

// Runs the Qt event loop (so device notifications are handled) for a while, or until stop()
// becomes true, which is asked every pollMilliseconds.
void RunEventLoop(int milliseconds, const std::function<bool()>& stop = nullptr,
                  int pollMilliseconds = 10);

}  // namespace testsupport
