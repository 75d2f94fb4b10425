// A fixed-capacity window of the most recent samples: the oldest is dropped when
// a new one arrives in a full window. Storage is allocated once.
#pragma once

#include <cstddef>
#include <vector>

namespace morevanth {

class RollingWindow {
 public:
  explicit RollingWindow(std::size_t capacity) : samples_(capacity > 0 ? capacity : 1) {}

  void add(double sample) {
    if (count_ == samples_.size())
      sum_ -= samples_[next_];
    else
      ++count_;
    samples_[next_] = sample;
    sum_ += sample;
    next_ = (next_ + 1) % samples_.size();
    // Running sums drift; recompute once per lap.
    if (next_ == 0) recompute_sum();
  }

  std::size_t size() const { return count_; }
  std::size_t capacity() const { return samples_.size(); }
  bool empty() const { return count_ == 0; }
  double mean() const { return count_ == 0 ? 0.0 : sum_ / static_cast<double>(count_); }

  // The held samples in no particular order.
  const double* data() const { return samples_.data(); }

  void clear() {
    count_ = 0;
    next_ = 0;
    sum_ = 0.0;
  }

 private:
  void recompute_sum() {
    sum_ = 0.0;
    for (std::size_t i = 0; i < count_; ++i) sum_ += samples_[i];
  }

  std::vector<double> samples_;
  std::size_t count_ = 0;
  std::size_t next_ = 0;
  double sum_ = 0.0;
};

}  // namespace morevanth
