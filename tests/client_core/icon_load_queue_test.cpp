// The icon loading budget: how many queued icons one frame loads for a given
// cost per load, and that failures are remembered.
#include "client/view/icon_load_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morevanth {
namespace {

// One frame's worth of loading: seconds_per_load is how far each load moves the fake clock, and
// expected_loads is where the tighter of the two limits must stop it.
struct BudgetCase {
  const char* name;
  IconLoadBudget budget;
  int queued;
  double seconds_per_load;
  std::size_t expected_loads;
};

TEST(IconLoadQueueTest, OneFrameLoadsWithinCountAndTime) {
  // The load that crosses the time limit still counts, so a single 4 ms load is done and then ends
  // the frame. In the 1/4096 s case 40 loads take 9.77 ms and 41 take 10.01 ms; these steps add up
  // exactly in binary, so rounding cannot shift the count.
  const std::vector<BudgetCase> cases = {
      {"cheap loads stop at the count", kIconFrameBudget, 10, 0.0001, 4},
      {"fewer queued than the count", kIconFrameBudget, 2, 0.0001, 2},
      {"0.5 ms loads reach 1.5 ms after three", kIconFrameBudget, 10, 0.0005, 3},
      {"one slow load ends the frame", kIconFrameBudget, 10, 0.004, 1},
      {"warm-up: 64 cheap loads", kIconPrewarmBudget, 100, 0.0001, 64},
      {"warm-up: 1/4096 s loads reach 10 ms after 41", kIconPrewarmBudget, 100, 1.0 / 4096.0, 41},
      {"nothing queued", kIconFrameBudget, 0, 0.0001, 0},
  };
  for (const BudgetCase& c : cases) {
    SCOPED_TRACE(c.name);
    IconLoadQueue queue;
    for (int i = 0; i < c.queued; ++i) queue.request("icon" + std::to_string(i));
    // Time moves only inside the loader below, so the result does not depend on the machine's
    // speed.
    double now = 0.0;
    std::vector<std::string> loaded;
    const std::size_t tried = queue.pump(
        c.budget, [&] { return now; },
        [&](const std::string& key) {
          now += c.seconds_per_load;
          loaded.push_back(key);
          return true;
        });
    EXPECT_EQ(tried, c.expected_loads);
    EXPECT_EQ(loaded.size(), c.expected_loads);
    // What the budget left over stays queued for a later frame.
    EXPECT_EQ(queue.queued(), static_cast<std::size_t>(c.queued) - c.expected_loads);
    // Oldest requests first.
    for (std::size_t i = 0; i < loaded.size(); ++i) EXPECT_EQ(loaded[i], "icon" + std::to_string(i));
  }
}

TEST(IconLoadQueueTest, FailuresAreRememberedAndNeverRetried) {
  IconLoadQueue queue;
  using State = IconLoadQueue::State;
  EXPECT_EQ(queue.state("a"), State::kUnknown);
  EXPECT_EQ(queue.request("a"), State::kQueued);
  EXPECT_EQ(queue.request("broken"), State::kQueued);
  EXPECT_EQ(queue.request("a"), State::kQueued);  // asking twice queues once
  EXPECT_EQ(queue.queued(), 2U);

  int attempts = 0;
  // Returning false is how a loader reports a failure.
  const auto load = [&](const std::string& key) {
    ++attempts;
    return key != "broken";
  };
  // A clock that stands still leaves only the count limit in force.
  const auto clock = [] { return 0.0; };
  // The result counts attempts, so the failed load is included.
  EXPECT_EQ(queue.pump(kIconFrameBudget, clock, load), 2U);
  EXPECT_EQ(queue.state("a"), State::kLoaded);
  EXPECT_EQ(queue.state("broken"), State::kFailed);

  // Both outcomes are final: a new request returns the known state and queues nothing, so the next
  // pump has no work and attempts stays at 2.
  EXPECT_EQ(queue.request("broken"), State::kFailed);
  EXPECT_EQ(queue.request("a"), State::kLoaded);
  EXPECT_EQ(queue.pump(kIconFrameBudget, clock, load), 0U);
  EXPECT_EQ(attempts, 2);
}

}  // namespace
}  // namespace morevanth
