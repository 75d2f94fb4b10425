// The sound rules on a recording backend over a small asset folder the test
// writes: what is loaded and in which order, throttles, fallbacks, volumes, the
// ambient and Geiger loops, and switching sound off.
#include "client/services/sound_manager.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace morevanth {
namespace {

namespace fs = std::filesystem;

class RecordingBackend : public SoundBackend {
 public:
  bool device = true;
  std::vector<std::string> paths;  // by sound id; grown by the loading thread
  std::vector<std::string> calls;  // "once NAME VOL", "loop CH NAME VOL", "stop CH"

  bool available() const override { return device; }
  std::optional<SoundId> load(const std::string& path, std::string* error) override {
    if (path.find("broken") != std::string::npos) {
      *error = "bad header";
      return std::nullopt;
    }
    std::lock_guard lock(paths_mutex);
    paths.push_back(path);
    return static_cast<SoundId>(paths.size() - 1);
  }
  bool play_once(SoundId sound, float volume) override {
    calls.push_back("once " + name(sound) + " " + vol(volume));
    return true;
  }
  void play_loop(int channel, SoundId sound, float volume) override {
    calls.push_back("loop " + std::to_string(channel) + " " + name(sound) + " " + vol(volume));
  }
  void stop_loop(int channel) override { calls.push_back("stop " + std::to_string(channel)); }

  // The file name with its parent folder ("wasteland/step_01.ogg").
  std::string name(SoundId sound) const {
    std::lock_guard lock(paths_mutex);
    const fs::path p = paths.at(static_cast<std::size_t>(sound));
    return (p.parent_path().filename() / p.filename()).string();
  }
  static std::string vol(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
    return buf;
  }
  std::vector<std::string> take() { return std::exchange(calls, {}); }

  mutable std::mutex paths_mutex;
};

struct SoundFixture {
  testing::ScratchDir dir;
  RecordingBackend backend;
  std::vector<std::string> lines;

  SoundFixture() {
    const fs::path toxic = "assets/biomes/toxic_wasteland/sounds";
    // Written out of order: the cycle must follow the names, not the directory.
    for (const char* f : {"step_03.ogg", "step_01.OGG", "sub/step_02.wav", "notes.txt"}) {
      dir.write(toxic / "footsteps/wasteland" / f, "x");
    }
    dir.write(toxic / "footsteps/desertsand/step_01.mp3", "x");
    dir.write(toxic / "footsteps/empty/readme.md", "x");
    dir.write(toxic / "ambient/wind_a.ogg", "x");
    dir.write(toxic / "ambient/wind_b.ogg", "x");
    dir.write(toxic / "effects/geiger_counter.mp3", "x");
    dir.write(toxic / "effects/harvest_rock.ogg", "x");  // found in the second place looked at
    dir.write("assets/biomes/toxic_wasteland_underground/sounds/ambient/cave.ogg", "x");
    dir.write("assets/biomes/frozen_world/sounds/footsteps/ice/broken.ogg", "x");
    dir.write("assets/biomes/frozen_world/sounds/footsteps/ice/step_01.ogg", "x");
    dir.write("assets/biomes/no_sounds/objects/x.png", "x");
    for (const char* f : {"harvest_tree.ogg", "harvest_scrap.ogg", "harvest_complete_tree.ogg",
                          "harvest_complete_iron_ore.ogg", "death.ogg", "health_damage.ogg"}) {
      dir.write(fs::path("assets/sounds/effects") / f, "x");
    }
  }
  SoundManager make(std::uint32_t seed = 1) {
    return SoundManager(
        backend, dir.path(), [this](std::string_view l) { lines.emplace_back(l); }, seed);
  }
};

TEST(SoundManager, LoadsSortedListsAndPrintsItsLines) {
  SoundFixture f;
  SoundManager sm = f.make();
  EXPECT_EQ(sm.footstep_count("toxic_wasteland", "wasteland"), 3u);
  EXPECT_EQ(sm.footstep_count("toxic_wasteland", "desertsand"), 1u);
  EXPECT_EQ(sm.footstep_count("toxic_wasteland", "empty"), 0u);
  EXPECT_EQ(sm.footstep_count("frozen_world", "ice"), 1u);  // the broken file is skipped
  EXPECT_EQ(sm.ambient_count("toxic_wasteland"), 2u);
  EXPECT_EQ(sm.ambient_count("toxic_wasteland_underground"), 1u);
  EXPECT_TRUE(sm.has_geiger());
  EXPECT_TRUE(sm.has_harvest_sound("rock"));
  EXPECT_FALSE(sm.has_break_sound("rock"));
  EXPECT_TRUE(sm.has_break_sound("iron_ore"));
  EXPECT_EQ(sm.loaded_files(), 16u);
  EXPECT_TRUE(sm.loading_finished());
  // Short sounds first, the ambient loops last.
  const std::vector<std::string> want = {
      "[green]✓ Loaded death sound[/green]",
      "[green]✓ Loaded health damage sound[/green]",
      "[yellow]⚠ Failed to load " +
          (f.dir.path() / "assets/biomes/frozen_world/sounds/footsteps/ice/broken.ogg").string() +
          ": bad header[/yellow]",
      "[green]✓ Loaded 1 ice footstep sounds for frozen_world[/green]",
      "[green]✓ Loaded 1 desertsand footstep sounds for toxic_wasteland[/green]",
      "[green]✓ Loaded 3 wasteland footstep sounds for toxic_wasteland[/green]",
      "[green]✓ Loaded Geiger counter sound[/green]",
      "[green]✓ Loaded 2 ambient sounds for toxic_wasteland[/green]",
      "[green]✓ Loaded 1 ambient sounds for toxic_wasteland_underground[/green]",
  };
  EXPECT_EQ(f.lines, want);  // missing optional files are skipped without a word
}

// Decoding on a worker: the constructor returns at once, what is not decoded yet
// is silent, and the ambient loop of a biome entered meanwhile is decoded next
// and starts as soon as it is ready.
TEST(SoundManager, BackgroundLoadingIsSilentUntilReadyAndStartsAWaitingLoop) {
  struct GatedBackend : RecordingBackend {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    int entered = 0;
    std::optional<SoundId> load(const std::string& path, std::string* error) override {
      std::unique_lock lock(m);
      ++entered;
      cv.notify_all();
      cv.wait(lock, [this] { return open; });
      lock.unlock();
      return RecordingBackend::load(path, error);
    }
  };
  SoundFixture f;
  GatedBackend gated;
  auto sm = std::make_unique<SoundManager>(
      gated, f.dir.path(), [&](std::string_view l) { f.lines.emplace_back(l); }, 1,
      SoundLoading::kBackground);
  {
    std::unique_lock lock(gated.m);
    gated.cv.wait(lock, [&] { return gated.entered == 1; });  // the worker holds the first file
  }
  sm->collect_loaded();
  EXPECT_FALSE(sm->loading_finished());
  EXPECT_EQ(sm->loaded_files(), 0u);
  EXPECT_FALSE(sm->play_harvest(0.0, "tree", 1));
  sm->play_death();
  sm->update_geiger_counter(100.0);
  sm->set_biome("toxic_wasteland_underground");
  EXPECT_FALSE(sm->ambient_playing());
  EXPECT_TRUE(gated.take().empty());
  EXPECT_TRUE(f.lines.empty());
  {
    std::lock_guard lock(gated.m);
    gated.open = true;
  }
  gated.cv.notify_all();
  sm->wait_until_loaded();
  EXPECT_TRUE(sm->loading_finished());
  EXPECT_EQ(sm->loaded_files(), 16u);
  // The cave loop jumped the queue: the second file decoded, right after the one in hand.
  ASSERT_GE(gated.paths.size(), 2u);
  EXPECT_EQ(fs::path(gated.paths[1]).filename(), "cave.ogg");
  EXPECT_EQ(gated.take(), (std::vector<std::string>{"loop 0 ambient/cave.ogg 0.150"}));
  EXPECT_TRUE(sm->ambient_playing());
  EXPECT_TRUE(sm->play_harvest(1.0, "tree", 1));
  EXPECT_EQ(f.lines.size(), 9u);
  EXPECT_GT(sm->decode_wall_seconds(), 0.0);
}

TEST(SoundManager, FootstepsCycleInNameOrderWithTheirGap) {
  SoundFixture f;
  SoundManager sm = f.make();
  sm.set_biome("toxic_wasteland");
  f.backend.take();
  struct Step {
    double t;
    bool moving;
    std::optional<int> terrain;
    const char* played;  // empty: nothing
  };
  const std::vector<Step> steps = {
      {0.0, true, 1, "wasteland/step_01.OGG"},
      {0.2, true, 1, ""},  // within 0.35 s
      {0.35, true, 1, "wasteland/step_03.ogg"},
      {0.8, false, 1, ""},            // standing
      {0.9, true, 0, ""},             // water: silent
      {1.0, true, std::nullopt, ""},  // unknown ground
      {1.1, true, 1, "sub/step_02.wav"},
      {1.5, true, 1, "wasteland/step_01.OGG"},  // wraps around
      {1.9, true, 2, "desertsand/step_01.mp3"},
      {2.3, true, 7, ""},
  };
  for (const Step& s : steps) {
    sm.play_footstep(s.t, s.moving, s.terrain);
    const auto calls = f.backend.take();
    if (*s.played == '\0') {
      EXPECT_TRUE(calls.empty()) << s.t;
    } else {
      EXPECT_EQ(calls, (std::vector<std::string>{std::string("once ") + s.played + " 0.200"})) << s.t;
    }
  }
  // Underground lists are keyed by the underground id, which has none: silent.
  sm.set_biome("toxic_wasteland_underground");
  f.backend.take();
  sm.play_footstep(10.0, true, 1);
  EXPECT_TRUE(f.backend.take().empty());
}

TEST(SoundManager, ChopAndBreakThrottlesAndFallbacks) {
  SoundFixture f;
  SoundManager sm = f.make();
  f.backend.take();
  // Different targets 0.1 s apart both play; the same target only once.
  EXPECT_TRUE(sm.play_harvest(0.0, "tree", 1));
  EXPECT_TRUE(sm.play_harvest(0.1, "tree", 2));
  EXPECT_FALSE(sm.play_harvest(0.2, "tree", 1));
  EXPECT_TRUE(sm.play_harvest(0.7, "tree", 1));
  // Without a target the gap is to the last chop of any kind.
  EXPECT_FALSE(sm.play_harvest(1.0, "tree", std::nullopt));
  EXPECT_TRUE(sm.play_harvest(1.4, "tree", std::nullopt));
  EXPECT_EQ(f.backend.take(),
            (std::vector<std::string>{
                "once effects/harvest_tree.ogg 0.200", "once effects/harvest_tree.ogg 0.200",
                "once effects/harvest_tree.ogg 0.200", "once effects/harvest_tree.ogg 0.200"}));
  // iron_ore has no chop sound of its own: the rock's, found in the biome folder.
  EXPECT_TRUE(sm.play_harvest(5.0, "iron_ore", 9, 0.5));
  EXPECT_TRUE(sm.play_harvest(5.0, "scrap_pile", 10, 3.0));  // scale clamped to 1
  EXPECT_FALSE(sm.play_harvest(6.0, "rock", 11, 0.0));       // silent volume plays nothing
  EXPECT_EQ(f.backend.take(), (std::vector<std::string>{"once effects/harvest_rock.ogg 0.100",
                                                        "once effects/harvest_scrap.ogg 0.200"}));
  // Break sounds: only a dedicated file, gap 0.3 s.
  EXPECT_FALSE(sm.play_harvest_complete(7.0, "rock", 1));
  EXPECT_TRUE(sm.play_harvest_complete(7.0, "iron_ore", 1));
  EXPECT_FALSE(sm.play_harvest_complete(7.2, "iron_ore", 1));
  EXPECT_TRUE(sm.play_harvest_complete(7.2, "tree", 2));
  EXPECT_TRUE(sm.play_harvest_complete(7.35, "iron_ore", 1));
  EXPECT_EQ(f.backend.take().size(), 3u);
}

TEST(SoundManager, GeigerVolumeRule) {
  SoundFixture f;
  SoundManager sm = f.make();
  f.backend.take();
  struct Step {
    double radiation;
    std::vector<std::string> calls;
  };
  const std::vector<Step> steps = {
      {39.0, {}},
      {40.0, {"loop 1 effects/geiger_counter.mp3 0.000"}},
      {41.0, {}},  // 0.005 louder: no restart
      {70.0, {"stop 1", "loop 1 effects/geiger_counter.mp3 0.150"}},
      {71.0, {}},
      {80.0, {"stop 1", "loop 1 effects/geiger_counter.mp3 0.200"}},
      {100.0, {"stop 1", "loop 1 effects/geiger_counter.mp3 0.300"}},
      {250.0, {}},  // held at 100
      {39.9, {"stop 1"}},
      {10.0, {}},
  };
  for (const Step& s : steps) {
    sm.update_geiger_counter(s.radiation);
    EXPECT_EQ(f.backend.take(), s.calls) << s.radiation;
  }
  EXPECT_FALSE(sm.geiger_playing());
  EXPECT_DOUBLE_EQ(sm.geiger_volume(), 0.0);
}

TEST(SoundManager, AmbientBiomeToggleAndOneShots) {
  SoundFixture f;
  SoundManager sm = f.make();
  f.backend.take();
  sm.set_biome("toxic_wasteland");
  auto calls = f.backend.take();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0] == "loop 0 ambient/wind_a.ogg 0.150" || calls[0] == "loop 0 ambient/wind_b.ogg 0.150")
      << calls[0];
  sm.set_biome("toxic_wasteland");  // the same biome again: no restart
  EXPECT_TRUE(f.backend.take().empty());
  sm.set_biome("frozen_world");  // no ambient there: the old loop stops, nothing starts
  EXPECT_EQ(f.backend.take(), (std::vector<std::string>{"stop 0"}));
  EXPECT_FALSE(sm.ambient_playing());
  sm.set_biome("toxic_wasteland_underground");
  EXPECT_EQ(f.backend.take(), (std::vector<std::string>{"loop 0 ambient/cave.ogg 0.150"}));
  sm.set_master_volume(2.0);  // clamped to 1, loop restarted louder
  EXPECT_EQ(f.backend.take(), (std::vector<std::string>{"stop 0", "loop 0 ambient/cave.ogg 0.300"}));
  sm.set_master_volume(0.5);
  f.backend.take();

  sm.update_geiger_counter(100.0);
  f.backend.take();
  EXPECT_FALSE(sm.toggle_enabled());
  EXPECT_EQ(f.backend.take(), (std::vector<std::string>{"stop 0", "stop 1"}));
  sm.play_death();
  sm.play_health_damage(0.0);
  EXPECT_FALSE(sm.play_harvest(0.0, "tree", 1));
  sm.play_footstep(0.0, true, 1);
  sm.update_geiger_counter(90.0);
  EXPECT_TRUE(f.backend.take().empty());
  EXPECT_TRUE(sm.toggle_enabled());
  EXPECT_EQ(f.backend.take(), (std::vector<std::string>{"loop 0 ambient/cave.ogg 0.150"}));

  sm.play_death();
  sm.play_health_damage(10.0);
  sm.play_health_damage(10.9);  // within 1 s of the last
  sm.play_health_damage(11.0);
  EXPECT_EQ(f.backend.take(),
            (std::vector<std::string>{"once effects/death.ogg 0.250", "once effects/health_damage.ogg 0.150",
                                      "once effects/health_damage.ogg 0.150"}));
}

TEST(SoundManager, NoDeviceLoadsNothingAndStaysSilent) {
  SoundFixture f;
  f.backend.device = false;
  SoundManager sm = f.make();
  EXPECT_EQ(sm.loaded_files(), 0u);
  EXPECT_TRUE(f.backend.paths.empty());
  EXPECT_TRUE(f.lines.empty());
  sm.set_biome("toxic_wasteland");
  sm.play_footstep(0.0, true, 1);
  sm.update_geiger_counter(100.0);
  EXPECT_FALSE(sm.play_harvest(0.0, "tree", 1));
  EXPECT_TRUE(f.backend.calls.empty());
}

TEST(SoundManager, DistanceVolume) {
  EXPECT_DOUBLE_EQ(distance_volume(0.0), 1.0);
  EXPECT_DOUBLE_EQ(distance_volume(325.0), 0.25);
  EXPECT_DOUBLE_EQ(distance_volume(650.0), 0.0);
  EXPECT_DOUBLE_EQ(distance_volume(900.0), 0.0);
  EXPECT_DOUBLE_EQ(distance_volume(100.0, 0.0), 1.0);
}

TEST(SoundManager, FootstepTerrainNames) {
  EXPECT_EQ(footstep_terrain_name("frozen_world", 1), "tundra");
  EXPECT_EQ(footstep_terrain_name("frozen_world", 2), "ice");
  EXPECT_EQ(footstep_terrain_name("toxic_wasteland", 1), "wasteland");
  EXPECT_EQ(footstep_terrain_name("toxic_wasteland_underground", 2), "desertsand");
  EXPECT_EQ(footstep_terrain_name("toxic_wasteland", 0), "");
  EXPECT_EQ(footstep_terrain_name("plains", 1), "");
}

}  // namespace
}  // namespace morevanth
