#pragma once

namespace testsupport {

// Processor time this process has used, in seconds.
double CpuSeconds();

}  // namespace testsupport
