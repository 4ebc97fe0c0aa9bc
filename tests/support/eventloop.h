#pragma once

#include <functional>

// Waiting in tests and benchmarks: the Qt event loop for a while, and the processor time used.
namespace testsupport {

// Runs the Qt event loop (so device notifications are handled) for a while, or until stop()
// becomes true, which is asked every pollMilliseconds.
void RunEventLoop(int milliseconds, const std::function<bool()>& stop = nullptr,
                  int pollMilliseconds = 10);

// Processor time this process has used, in seconds.
double CpuSeconds();

}  // namespace testsupport
