// Shared pieces of the world tests: a world on a fake loop, and a blocking load.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "server/world/world.h"
#include "world/loop_queue.h"

namespace morevanth::testing {

inline WorldExecutors executors_for(LoopQueue& loop) {
  return WorldExecutors{loop.poster(), {}};
}

// Requests a chunk and runs the loop until it arrives; fails the test on error.
inline std::shared_ptr<Chunk> load_chunk(World& world, LoopQueue& loop, int cx, int cy, int layer = 0) {
  std::shared_ptr<Chunk> result;
  bool done = false;
  world.get_chunk_async(cx, cy, layer, [&](std::shared_ptr<Chunk> chunk, std::exception_ptr error) {
    EXPECT_FALSE(error) << "chunk load failed";
    result = std::move(chunk);
    done = true;
  });
  EXPECT_TRUE(loop.run_until([&] { return done; }));
  return result;
}

}  // namespace morevanth::testing
