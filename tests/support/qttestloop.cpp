// The Qt programs' test loop: the desktop's own, on Qt's event loop.
#include "desktop/qteventloop.h"
#include "support/testloop.h"

namespace testsupport {

EventLoop& TestLoop() {
  static QtEventLoop loop;
  return loop;
}

}  // namespace testsupport
