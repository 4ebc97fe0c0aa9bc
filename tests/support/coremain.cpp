// Entry of the core's GoogleTest programs: no toolkit, the poll loop.
#include <gtest/gtest.h>

#include "support/pollloop.h"
#include "support/testloop.h"

namespace testsupport {

PollLoop& Loop() {
  static PollLoop loop;
  return loop;
}

EventLoop& TestLoop() {
  return Loop();
}

}  // namespace testsupport

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
