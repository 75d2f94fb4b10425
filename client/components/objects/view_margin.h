// Whether a world point lies within the view widened by a margin: each object
// pass culls against the window's real view (its size over the zoom) widened
// by its own margin.
#pragma once

#include "client/gfx/camera2d.h"

namespace morevanth {

inline bool within_view(double x, double y, const gfx::ViewRect& v, double margin) {
  return x >= v.left - margin && x <= v.right + margin && y >= v.bottom - margin && y <= v.top + margin;
}

}  // namespace morevanth
