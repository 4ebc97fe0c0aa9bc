#pragma once

#include "audio/eventloop.h"

namespace testsupport {

// The loop a test program's sessions and queues run on: the poll loop in the core's test programs
// (coremain.cpp), the Qt event loop in the Qt programs' (qtcoremain.cpp).
EventLoop& TestLoop();

}  // namespace testsupport
