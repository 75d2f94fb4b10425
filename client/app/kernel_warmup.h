// Calls each hot numeric kernel once with small constant arguments at start-up,
// so that no frame pays a kernel's first-use cost (page faults, cold caches).
#pragma once

namespace morevanth {

// Answers whether every call ran; a single failing call is skipped.
bool warm_up_kernels();

}  // namespace morevanth
