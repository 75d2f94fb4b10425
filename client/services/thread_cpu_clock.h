// CPU seconds the calling thread has run: a cost figure that time spent waiting
// for a core on a busy machine does not inflate, as it does a wall clock.
#pragma once

namespace morevanth {

double thread_cpu_seconds();

}  // namespace morevanth
