// Entry of the Windows programs' GoogleTest programs that test the front end's own parts: the
// core's loop on the Win32 message queue, as the program runs it.
#include <gtest/gtest.h>

#include "support/testloop.h"
#include "windows/wineventloop.h"

namespace testsupport {

EventLoop& TestLoop() {
  static WinEventLoop loop;
  return loop;
}

}  // namespace testsupport

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
