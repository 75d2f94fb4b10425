/*
 * Reads the calling thread's POSIX CPU clock as fractional seconds, or 0.0 on failure.
 */
#include "client/services/thread_cpu_clock.h"

#include <time.h>

namespace morevanth {

double thread_cpu_seconds() {
  timespec ts{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0.0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace morevanth
