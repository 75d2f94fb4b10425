// Every shipped sound decodes through the real SDL2_mixer backend on SDL's
// dummy audio driver, and lands in the list it belongs to.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "client/audio/sdl_mixer_backend.h"
#include "client/services/sound_manager.h"

namespace morevanth {
namespace {

TEST(ShippedSounds, EveryFileDecodesOnTheDummyDriver) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlMixerBackend backend;
  ASSERT_TRUE(backend.available());
  std::vector<std::string> lines;
  SoundManager sm(backend, MOREVANTH_SOURCE_DIR, [&](std::string_view l) { lines.emplace_back(l); });
  for (const std::string& l : lines) EXPECT_EQ(l.find("Failed"), std::string::npos) << l;
  for (const auto& [biome, terrain] :
       std::vector<std::pair<std::string, std::string>>{{"frozen_world", "ice"},
                                                        {"frozen_world", "tundra"},
                                                        {"toxic_wasteland", "desertsand"},
                                                        {"toxic_wasteland", "wasteland"}}) {
    EXPECT_EQ(sm.footstep_count(biome, terrain), 5u) << biome << " " << terrain;
  }
  for (const char* biome :
       {"frozen_world", "frozen_world_underground", "toxic_wasteland", "toxic_wasteland_underground"}) {
    EXPECT_EQ(sm.ambient_count(biome), 1u) << biome;
  }
  EXPECT_TRUE(sm.has_geiger());
  EXPECT_TRUE(sm.has_death());
  EXPECT_TRUE(sm.has_damage());
  for (const char* type : {"tree", "rock", "scrap_pile"}) EXPECT_TRUE(sm.has_harvest_sound(type)) << type;
  for (const char* type :
       {"tree", "rock", "scrap_pile", "iron_ore", "copper_ore", "toxic_crystal", "ice_crystal", "coal_ore"}) {
    EXPECT_TRUE(sm.has_break_sound(type)) << type;
  }
  EXPECT_EQ(sm.loaded_files(), 20u + 4u + 1u + 3u + 8u + 2u);
  EXPECT_GT(backend.decoded_bytes(), 0u);

  // Playing on the device: a one-shot and both loops.
  sm.set_biome("toxic_wasteland");
  EXPECT_TRUE(sm.ambient_playing());
  EXPECT_TRUE(sm.play_harvest(0.0, "tree", 1));
  sm.update_geiger_counter(90.0);
  EXPECT_TRUE(sm.geiger_playing());
}

// The same files decoded on the worker while the main thread keeps playing, as
// the window does: every list ends up complete and the waiting loop starts.
TEST(ShippedSounds, DecodeOnAWorkerWhileTheMainThreadPlays) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlMixerBackend backend;
  ASSERT_TRUE(backend.available());
  std::vector<std::string> lines;
  SoundManager sm(
      backend, MOREVANTH_SOURCE_DIR, [&](std::string_view l) { lines.emplace_back(l); }, 7,
      SoundLoading::kBackground);
  sm.set_biome("frozen_world");
  double t = 0.0;
  while (!sm.loading_finished()) {
    sm.collect_loaded();
    sm.play_harvest(t, "rock", std::nullopt);
    sm.play_footstep(t, true, 1);
    t += 0.5;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (const std::string& l : lines) EXPECT_EQ(l.find("Failed"), std::string::npos) << l;
  EXPECT_EQ(sm.loaded_files(), 20u + 4u + 1u + 3u + 8u + 2u);
  EXPECT_EQ(sm.footstep_count("frozen_world", "tundra"), 5u);
  EXPECT_EQ(sm.ambient_count("toxic_wasteland_underground"), 1u);
  EXPECT_TRUE(sm.ambient_playing());
  EXPECT_GT(sm.decode_cpu_seconds(), 0.0);
}

}  // namespace
}  // namespace morevanth
