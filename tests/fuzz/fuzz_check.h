// The one way a fuzz target reports a broken invariant: a line naming it, then
// abort, which libFuzzer (and the corpus replay) treat as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace morevanth::fuzz {

inline void check(bool condition, const char* what = "invariant") {
  if (!condition) {
    std::fprintf(stderr, "invariant violated: %s\n", what);
    std::abort();
  }
}

}  // namespace morevanth::fuzz
