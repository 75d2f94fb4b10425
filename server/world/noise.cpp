#include "server/world/noise.h"

#include <array>
#include <cmath>

namespace morevanth {

std::int32_t wrap_seed(std::int64_t seed) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(seed)));
}

namespace {

// Lattice hashing: wrapping 32-bit products, so unsigned arithmetic throughout.
constexpr std::uint32_t PRIME_X = 501125321u;
constexpr std::uint32_t PRIME_Y = 1136930381u;
constexpr std::uint32_t HASH_MULTIPLIER = 0x27d4eb2du;
constexpr std::uint32_t GRADIENT_MASK = 127u << 1;

// Geometry of the triangular lattice, every constant rounded to float first and
// combined in float, as the values of existing worlds were.
constexpr float SQRT3 = 1.7320508075688772935f;
constexpr float SKEW = 0.5f * (SQRT3 - 1.0f);
constexpr float UNSKEW = (3.0f - SQRT3) / 6.0f;
// The far corner's falloff is 0.5 - |d2|^2 with d2 = d0 - (1 - 2 UNSKEW)(1, 1);
// expanded, that is a + FAR_T * t + FAR_CONST with t = (xi + yi) * UNSKEW.
constexpr float FAR_T = 2.0f * (1.0f - 2.0f * UNSKEW) * (1.0f / UNSKEW - 2.0f);
constexpr float FAR_CONST = -2.0f * (1.0f - 2.0f * UNSKEW) * (1.0f - 2.0f * UNSKEW);
constexpr float FAR_OFFSET = 2.0f * UNSKEW - 1.0f;
// Brings the sum of three falloff-weighted gradients to about [-1, 1].
constexpr float OUTPUT_SCALE = 99.83685446303647f;

// 24 unit gradients, 15 degrees apart and offset by 7.5 degrees from the axes,
// listed clockwise from 82.5 degrees. The 128-pair table repeats them five times
// and fills the last eight pairs with every third direction (the 45-degree star
// through 67.5 degrees).
std::array<float, 256> make_gradients() {
  constexpr int DIRECTIONS = 24;
  constexpr double PI = 3.14159265358979323846;
  std::array<float, 256> table{};
  auto put = [&](int pair, int direction) {
    const double radians = (82.5 - 15.0 * direction) * PI / 180.0;
    table[2 * pair] = static_cast<float>(std::cos(radians));
    table[2 * pair + 1] = static_cast<float>(std::sin(radians));
  };
  int pair = 0;
  for (; pair < 5 * DIRECTIONS; ++pair) put(pair, pair % DIRECTIONS);
  for (int k = 0; pair < 128; ++pair, ++k) put(pair, 1 + 3 * k);
  return table;
}

const float* gradients() {
  alignas(64) static const std::array<float, 256> table = make_gradients();
  return table.data();
}

// Truncate, then step down for negative values: an exact negative integer lands
// one cell lower. Existing terrain depends on this.
inline std::int32_t lattice_floor(float v) {
  const auto t = static_cast<std::int32_t>(v);
  return v < 0.0f ? t - 1 : t;
}

inline float gradient_dot(const float* grad, std::uint32_t seed, std::uint32_t x_primed,
                          std::uint32_t y_primed, float dx, float dy) {
  std::uint32_t h = (seed ^ x_primed ^ y_primed) * HASH_MULTIPLIER;
  h ^= h >> 15;  // bits 1..7 survive the mask, so signedness of the shift is irrelevant
  const std::uint32_t k = h & GRADIENT_MASK;
  return dx * grad[k] + dy * grad[k | 1u];
}

inline float quartic(float a) {
  return (a * a) * (a * a);
}

// Sums the contributions of the three corners of the triangle holding the
// already scaled and skewed point (x, y).
float simplex_at(const float* grad, std::uint32_t seed, float x, float y) {
  const std::int32_t i = lattice_floor(x);
  const std::int32_t j = lattice_floor(y);
  const float xi = x - static_cast<float>(i);
  const float yi = y - static_cast<float>(j);
  const float t = (xi + yi) * UNSKEW;
  const float x0 = xi - t;
  const float y0 = yi - t;
  const std::uint32_t xp = static_cast<std::uint32_t>(i) * PRIME_X;
  const std::uint32_t yp = static_cast<std::uint32_t>(j) * PRIME_Y;

  float sum0 = 0.0f;
  const float a = 0.5f - x0 * x0 - y0 * y0;
  if (!(a <= 0.0f)) sum0 = quartic(a) * gradient_dot(grad, seed, xp, yp, x0, y0);

  float sum2 = 0.0f;
  const float c = FAR_T * t + (FAR_CONST + a);
  if (!(c <= 0.0f)) {
    const float x2 = x0 + FAR_OFFSET;
    const float y2 = y0 + FAR_OFFSET;
    sum2 = quartic(c) * gradient_dot(grad, seed, xp + PRIME_X, yp + PRIME_Y, x2, y2);
  }

  // The middle corner is the upper-left or the lower-right one.
  float sum1 = 0.0f;
  float x1, y1;
  std::uint32_t xp1 = xp, yp1 = yp;
  if (y0 > x0) {
    x1 = x0 + UNSKEW;
    y1 = y0 + (UNSKEW - 1.0f);
    yp1 += PRIME_Y;
  } else {
    x1 = x0 + (UNSKEW - 1.0f);
    y1 = y0 + UNSKEW;
    xp1 += PRIME_X;
  }
  const float b = 0.5f - x1 * x1 - y1 * y1;
  if (!(b <= 0.0f)) sum1 = quartic(b) * gradient_dot(grad, seed, xp1, yp1, x1, y1);

  return (sum0 + sum1 + sum2) * OUTPUT_SCALE;
}

inline void scale_and_skew(float frequency, float& x, float& y) {
  x *= frequency;
  y *= frequency;
  const float s = (x + y) * SKEW;
  x += s;
  y += s;
}

// The same computation on W points at once with GCC vector types. Every lane
// performs exactly the scalar sequence of float operations; branches become
// selects, and the gradient table is read lane by lane (there is no gather
// before AVX2, and with it the gather is no faster for a 1 KiB table).
template <int W>
struct Lanes {
  typedef float F __attribute__((vector_size(4 * W)));
  typedef std::int32_t I __attribute__((vector_size(4 * W)));
  typedef std::uint32_t U __attribute__((vector_size(4 * W)));
};

// Helpers take and give vectors by reference: they are always inlined, and by
// value GCC would warn that the calling convention of wide vectors differs
// between instruction sets.

// out = falloff^4 * (gradient . (dx, dy)) where !(falloff <= 0), else +0.
template <int W>
[[gnu::always_inline]] inline void corner_lanes(
    const float* grad, const typename Lanes<W>::U& seed, const typename Lanes<W>::U& x_primed,
    const typename Lanes<W>::U& y_primed, const typename Lanes<W>::F& dx, const typename Lanes<W>::F& dy,
    const typename Lanes<W>::F& falloff, typename Lanes<W>::F& out) {
  using F = typename Lanes<W>::F;
  using I = typename Lanes<W>::I;
  using U = typename Lanes<W>::U;
  U h = (seed ^ x_primed ^ y_primed) * HASH_MULTIPLIER;
  h ^= h >> 15;
  h &= GRADIENT_MASK;
  F gx, gy;
  for (int l = 0; l < W; ++l) {
    gx[l] = grad[h[l]];
    gy[l] = grad[h[l] | 1u];
  }
  const F value = ((falloff * falloff) * (falloff * falloff)) * (dx * gx + dy * gy);
  const I reached = ~(falloff <= (F{} + 0.0f));
  out = (F)((I)value & reached);
}

template <int W>
[[gnu::always_inline]] inline void simplex_block(const float* grad, std::uint32_t seed_scalar,
                                                 float frequency, const float* xs, const float* ys,
                                                 float* out) {
  using F = typename Lanes<W>::F;
  using I = typename Lanes<W>::I;
  using U = typename Lanes<W>::U;
  const F zero = F{} + 0.0f;
  const U seed = U{} + seed_scalar;
  F x, y;
  __builtin_memcpy(&x, xs, sizeof(F));
  __builtin_memcpy(&y, ys, sizeof(F));
  x = x * frequency;
  y = y * frequency;
  const F s = (x + y) * SKEW;
  x = x + s;
  y = y + s;

  // Truncation plus -1 (the all-ones mask) where negative.
  const I i = __builtin_convertvector(x, I) + (x < zero);
  const I j = __builtin_convertvector(y, I) + (y < zero);
  const F xi = x - __builtin_convertvector(i, F);
  const F yi = y - __builtin_convertvector(j, F);
  const F t = (xi + yi) * UNSKEW;
  const F x0 = xi - t;
  const F y0 = yi - t;
  const U xp = (U)i * PRIME_X;
  const U yp = (U)j * PRIME_Y;

  F n0, n1, n2;
  const F a = 0.5f - x0 * x0 - y0 * y0;
  corner_lanes<W>(grad, seed, xp, yp, x0, y0, a, n0);

  const F c = FAR_T * t + (FAR_CONST + a);
  const U xp2 = xp + PRIME_X;
  const U yp2 = yp + PRIME_Y;
  const F x2 = x0 + FAR_OFFSET;
  const F y2 = y0 + FAR_OFFSET;
  corner_lanes<W>(grad, seed, xp2, yp2, x2, y2, c, n2);

  const I upper = y0 > x0;
  const F x1 = upper ? x0 + UNSKEW : x0 + (UNSKEW - 1.0f);
  const F y1 = upper ? y0 + (UNSKEW - 1.0f) : y0 + UNSKEW;
  const U xp1 = upper ? xp : xp + PRIME_X;
  const U yp1 = upper ? yp + PRIME_Y : yp;
  const F b = 0.5f - x1 * x1 - y1 * y1;
  corner_lanes<W>(grad, seed, xp1, yp1, x1, y1, b, n1);

  const F sum = (n0 + n1 + n2) * OUTPUT_SCALE;
  __builtin_memcpy(out, &sum, sizeof(F));
}

constexpr int SSE_WIDTH = 4;
constexpr int AVX_WIDTH = 8;

void simplex_many_default(const float* grad, std::uint32_t seed, float frequency, const float* xs,
                          const float* ys, float* out, std::size_t blocks) {
  for (std::size_t k = 0; k < blocks; ++k) {
    const std::size_t o = k * SSE_WIDTH;
    simplex_block<SSE_WIDTH>(grad, seed, frequency, xs + o, ys + o, out + o);
  }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void simplex_many_avx2(const float* grad, std::uint32_t seed, float frequency,
                                                       const float* xs, const float* ys, float* out,
                                                       std::size_t blocks) {
  for (std::size_t k = 0; k < blocks; ++k) {
    const std::size_t o = k * AVX_WIDTH;
    simplex_block<AVX_WIDTH>(grad, seed, frequency, xs + o, ys + o, out + o);
  }
}

bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif

}  // namespace

float OpenSimplex2Noise::sample(float x, float y) const {
  scale_and_skew(frequency_, x, y);
  return simplex_at(gradients(), static_cast<std::uint32_t>(seed_), x, y);
}

void OpenSimplex2Noise::sample_many(const float* xs, const float* ys, float* out, std::size_t count) const {
  const auto seed = static_cast<std::uint32_t>(seed_);
  const float* grad = gradients();
  std::size_t done = 0;
#if defined(__x86_64__)
  if (has_avx2()) {
    const std::size_t blocks = count / AVX_WIDTH;
    simplex_many_avx2(grad, seed, frequency_, xs, ys, out, blocks);
    done = blocks * AVX_WIDTH;
  }
#endif
  const std::size_t blocks = (count - done) / SSE_WIDTH;
  simplex_many_default(grad, seed, frequency_, xs + done, ys + done, out + done, blocks);
  done += blocks * SSE_WIDTH;
  for (std::size_t k = done; k < count; ++k) out[k] = sample(xs[k], ys[k]);
}

}  // namespace morevanth
