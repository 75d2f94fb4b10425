// Two-dimensional OpenSimplex2 gradient noise on a triangular lattice, in single
// precision. One object is one noise source with its own seed; output lies in
// roughly [-1, 1]. The terrain of existing worlds depends on these exact values,
// so every step below is fixed down to the order of the float operations.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morevanth {

// Brings any integer sum of seeds into the signed 32-bit range by two's-complement
// wrap-around (2147483647 + 1 becomes -2147483648).
std::int32_t wrap_seed(std::int64_t seed);

class OpenSimplex2Noise {
 public:
  static constexpr float DEFAULT_FREQUENCY = 0.01f;

  explicit OpenSimplex2Noise(std::int32_t seed, float frequency = DEFAULT_FREQUENCY)
      : seed_(seed), frequency_(frequency) {}

  std::int32_t seed() const { return seed_; }
  float frequency() const { return frequency_; }

  // One sample. Coordinates times the frequency must stay within the int32 range.
  float sample(float x, float y) const;

  // out[k] = sample(xs[k], ys[k]) for k < count, bit for bit, evaluated several
  // points at a time (wider vectors when the processor has AVX2).
  void sample_many(const float* xs, const float* ys, float* out, std::size_t count) const;

 private:
  std::int32_t seed_;
  float frequency_;
};

}  // namespace morevanth
