/*
 * Builds inset collision shapes with GEOS and answers whether a point lies strictly inside one.
 * build_inset makes a polygon, shrinks it, keeps the drawn polygon if too little remains, then
 * records area and bounds and prepares the result for queries. GEOS calls use the calling thread's
 * context from geos(), while frees go through with_release_context, because a shape may be
 * destroyed after that context is gone.
 */
#include "server/collision/prepared_shape.h"

#include <geos_c.h>

#include <cmath>
#include <memory>
#include <utility>

namespace morevanth {
namespace {

// GEOS's default resolution of round joins.
constexpr int QUADRANT_SEGMENTS = 16;
// Shrunk shapes this small are slivers, not usable outlines.
constexpr double MIN_SHRUNK_AREA = 1.0;

// Set once this thread's context is gone (thread or process exit); trivially
// destructible, so it stays readable while later destructors run.
thread_local bool t_context_finished = false;

// One GEOS context per thread, as the reentrant API requires.
class ThreadGeosContext {
 public:
  ThreadGeosContext() : handle_(GEOS_init_r()) {}
  ~ThreadGeosContext() {
    // Set before the handle is finished, so later releases on this thread take a temporary
    // context.
    t_context_finished = true;
    GEOS_finish_r(handle_);
  }
  ThreadGeosContext(const ThreadGeosContext&) = delete;
  ThreadGeosContext& operator=(const ThreadGeosContext&) = delete;
  GEOSContextHandle_t get() const { return handle_; }

 private:
  GEOSContextHandle_t handle_;
};

GEOSContextHandle_t geos() {
  thread_local ThreadGeosContext context;
  return context.get();
}

// Shapes owned by objects with static storage can outlive the thread's context;
// they are freed through a short-lived context of their own.
template <typename Fn>
void with_release_context(Fn&& fn) {
  if (!t_context_finished) {
    fn(geos());
    return;
  }
  GEOSContextHandle_t temporary = GEOS_init_r();
  fn(temporary);
  GEOS_finish_r(temporary);
}

struct GeometryDeleter {
  void operator()(GEOSGeometry* g) const {
    if (g != nullptr) with_release_context([g](GEOSContextHandle_t ctx) { GEOSGeom_destroy_r(ctx, g); });
  }
};
using GeometryPtr = std::unique_ptr<GEOSGeometry, GeometryDeleter>;

// Returns null for fewer than three points, for a non-finite coordinate or when GEOS fails.
GeometryPtr make_polygon(const ShapePolygon& outline) {
  if (outline.size() < 3) return nullptr;
  for (const ShapePoint& p : outline) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return nullptr;
  }
  GEOSContextHandle_t ctx = geos();
  // A GEOS ring repeats its first point at the end. An open triangle becomes 4 coordinates; three
  // points that already close stay at 3 and are refused below.
  const bool closed = outline.front() == outline.back();
  const unsigned count = static_cast<unsigned>(outline.size() + (closed ? 0 : 1));
  if (count < 4) return nullptr;
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, count, 2);
  if (seq == nullptr) return nullptr;
  for (unsigned i = 0; i < outline.size(); ++i) {
    GEOSCoordSeq_setXY_r(ctx, seq, i, outline[i].x, outline[i].y);
  }
  if (!closed) GEOSCoordSeq_setXY_r(ctx, seq, count - 1, outline.front().x, outline.front().y);
  GEOSGeometry* ring = GEOSGeom_createLinearRing_r(ctx, seq);  // takes the sequence
  if (ring == nullptr) return nullptr;
  return GeometryPtr(GEOSGeom_createPolygon_r(ctx, ring, nullptr, 0));  // takes the ring
}

std::optional<double> area_of(const GEOSGeometry* g) {
  double area = 0.0;
  if (GEOSArea_r(geos(), g, &area) == 0) return std::nullopt;
  return area;
}

// Null means the buffer call failed, and empty means the inset consumed the whole outline.
bool usable_shrunk(const GEOSGeometry* g) {
  if (g == nullptr || GEOSisEmpty_r(geos(), g) != 0) return false;
  const auto area = area_of(g);
  return area && *area > MIN_SHRUNK_AREA;
}

}  // namespace

std::optional<PreparedShape> PreparedShape::build_inset(const ShapePolygon& outline, double inset) {
  GeometryPtr drawn = make_polygon(outline);
  if (!drawn) return std::nullopt;
  GEOSContextHandle_t ctx = geos();

  // A negative buffer distance shrinks. With an inset of 2, a 10 by 10 square becomes 6 by 6 with
  // area 36, while a 4 by 4 square vanishes and is used as drawn, marked by unshrunk_.
  GeometryPtr shrunk(GEOSBufferWithStyle_r(ctx, drawn.get(), -inset, QUADRANT_SEGMENTS, GEOSBUF_CAP_ROUND,
                                           GEOSBUF_JOIN_ROUND, 5.0));
  PreparedShape shape;
  GeometryPtr chosen;
  if (usable_shrunk(shrunk.get())) {
    chosen = std::move(shrunk);
  } else {
    chosen = std::move(drawn);
    shape.unshrunk_ = true;
  }
  const auto area = area_of(chosen.get());
  if (!area) return std::nullopt;
  shape.area_ = *area;
  if (GEOSGeom_getXMin_r(ctx, chosen.get(), &shape.bounds_.min_x) == 0 ||
      GEOSGeom_getYMin_r(ctx, chosen.get(), &shape.bounds_.min_y) == 0 ||
      GEOSGeom_getXMax_r(ctx, chosen.get(), &shape.bounds_.max_x) == 0 ||
      GEOSGeom_getYMax_r(ctx, chosen.get(), &shape.bounds_.max_y) == 0) {
    return std::nullopt;
  }
  // The prepared geometry refers to the chosen geometry instead of copying it, so the geometry
  // must live at least as long.
  shape.prepared_ = GEOSPrepare_r(ctx, chosen.get());
  if (shape.prepared_ == nullptr) return std::nullopt;
  // Ownership passes only now; on the early returns above, chosen still frees the geometry.
  shape.geometry_ = chosen.release();
  // The first query builds the prepared geometry's point locator; doing it here
  // keeps later queries free of writes.
  (void)shape.contains_strictly(shape.bounds_.min_x, shape.bounds_.min_y);
  return shape;
}

// Nulling the source's handles keeps its destructor from freeing them again; a moved-from shape
// contains no point.
PreparedShape::PreparedShape(PreparedShape&& other) noexcept
    : geometry_(std::exchange(other.geometry_, nullptr)),
      prepared_(std::exchange(other.prepared_, nullptr)),
      area_(other.area_),
      bounds_(other.bounds_),
      unshrunk_(other.unshrunk_) {}

PreparedShape& PreparedShape::operator=(PreparedShape&& other) noexcept {
  // Without this check, self-assignment would free the very handles it is about to take.
  if (this != &other) {
    release();
    geometry_ = std::exchange(other.geometry_, nullptr);
    prepared_ = std::exchange(other.prepared_, nullptr);
    area_ = other.area_;
    bounds_ = other.bounds_;
    unshrunk_ = other.unshrunk_;
  }
  return *this;
}

PreparedShape::~PreparedShape() {
  release();
}

void PreparedShape::release() noexcept {
  if (prepared_ == nullptr && geometry_ == nullptr) return;
  with_release_context([this](GEOSContextHandle_t ctx) {
    // The prepared geometry goes first because it refers to the geometry freed next.
    if (prepared_ != nullptr) GEOSPreparedGeom_destroy_r(ctx, prepared_);
    if (geometry_ != nullptr) GEOSGeom_destroy_r(ctx, geometry_);
  });
  prepared_ = nullptr;
  geometry_ = nullptr;
}

bool PreparedShape::contains_strictly(double x, double y) const {
  if (prepared_ == nullptr || !std::isfinite(x) || !std::isfinite(y)) return false;
  // Cheap rejection before creating a point object.
  if (x <= bounds_.min_x || x >= bounds_.max_x || y <= bounds_.min_y || y >= bounds_.max_y) return false;
  GEOSContextHandle_t ctx = geos();
  GeometryPtr point(GEOSGeom_createPointFromXY_r(ctx, x, y));
  if (!point) return false;
  // Points on the boundary do not count as contained. GEOS reports an error with a value other
  // than 0 and 1, so comparing with 1 treats a failed test as outside.
  return GEOSPreparedContainsProperly_r(ctx, prepared_, point.get()) == 1;
}

}  // namespace morevanth
