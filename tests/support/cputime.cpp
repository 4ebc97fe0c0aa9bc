/*
 * Reads the process-wide CPU clock, which sums its threads and excludes sleeping.
 */
#include "support/cputime.h"

#include <time.h>

namespace testsupport {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace testsupport
