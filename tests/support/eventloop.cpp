#include "support/eventloop.h"

#include <time.h>

#include <QEventLoop>
#include <QTimer>

namespace testsupport {

void RunEventLoop(int milliseconds, const std::function<bool()>& stop, int pollMilliseconds) {
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  timer.start(milliseconds);
  QTimer poll;
  if (stop) {
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (stop()) loop.quit();
    });
    poll.start(pollMilliseconds);
  }
  loop.exec();
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace testsupport
