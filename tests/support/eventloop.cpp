/*
 * Runs a nested Qt event loop that a single-shot timer ends, or earlier a second timer that polls
 * the stop condition, first after one interval.
 */
#include "support/eventloop.h"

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

}  // namespace testsupport
