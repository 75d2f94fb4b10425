// Character folders written by the tests, read into frame tables, and the
// eight-direction sprite's choice of image over time. No GL: a fake loader
// hands out numbered regions and remembers which file each number stands for.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/components/characters/character_frames.h"
#include "client/components/characters/directional_sprite.h"
#include "client/components/characters/sprite_manager.h"
#include "shared/geometry.h"
#include "temp_asset_dir.h"

namespace morevanth {
namespace {

namespace fs = std::filesystem;

// One pixel is enough, as the fake loader goes by the file's path and does not open it. The files
// must exist so that the folder scan can list them.
const gfx::Image kPixel(1, 1, gfx::kWhite);

// Stands in for the texture loader and hands out ids in the order of the requests. The placeholder
// at index 0 makes the first real file number 1, so an id is also the file's index in files.
struct FakeLoader {
  fs::path root;
  std::vector<std::string> files{""};  // index = texture id
  std::vector<std::string> failures;

  // The returned function keeps a pointer to this object and reads root at each call, so root must
  // be set before loading and the object must outlive the loader. Assigning a new FakeLoader to
  // the same variable keeps the pointer valid.
  FrameLoader loader() {
    return [this](const fs::path& file, std::string* error) -> std::optional<gfx::TextureRegion> {
      const std::string rel = file.lexically_relative(root).generic_string();
      // A path with "broken" in it fails before an id is given out. The failure is recorded apart,
      // so files lists successful loads only.
      if (rel.find("broken") != std::string::npos) {
        failures.push_back(rel);
        if (error) *error = "bad data";
        return std::nullopt;
      }
      files.push_back(rel);
      gfx::TextureRegion r;
      r.texture = static_cast<std::uint32_t>(files.size() - 1);
      r.width = 64;
      r.height = 64;
      return r;
    };
  }
  std::string file_of(const std::optional<gfx::TextureRegion>& r) const {
    return r ? files.at(r->texture) : std::string("<none>");
  }
  std::string file_of(const gfx::TextureRegion& r) const { return files.at(r.texture); }
};

// Directions are numbered counter-clockwise from east: 0 is east, 2 north, 4 west, 5 south-west
// and 6 south. The bare indices in the tests below follow this order.
std::string dir_name(int d) {
  return std::string(DIRECTION_INDEX_TO_STRING[static_cast<std::size_t>(d)]);
}

// Writes a character called hero into a temporary folder and loads it through the fake loader.
// still() and frames() add files, and load() then scans what is there, so all files must be
// written before it is called.
class CharacterFolderTest : public ::testing::Test {
 protected:
  void still(const std::string& rel) { dir_->write_png("characters/hero/" + rel, kPixel); }
  // Names the files frame_000.png, frame_001.png and so on. The single digit after the two zeros
  // keeps name order equal to number order for counts up to 10. A count of 0 writes nothing at
  // all, not even the folder.
  void frames(const std::string& folder, int count) {
    for (int i = 0; i < count; ++i) {
      dir_->write_png("characters/hero/animations/" + folder + "/frame_00" + std::to_string(i) + ".png",
                      kPixel);
    }
  }
  CharacterFrames load() {
    // Set on each load because a test may have replaced the temporary folder since the last one.
    // The recorded names are relative to this path.
    fake_.root = dir_->root() / "characters" / "hero";
    return load_character_frames(dir_->root() / "characters", "hero", fake_.loader(),
                                 [this](std::string_view line) { log_.emplace_back(line); });
  }
  std::unique_ptr<testing::TempAssetDir> dir_ = std::make_unique<testing::TempAssetDir>();
  FakeLoader fake_;
  std::vector<std::string> log_;
};

TEST_F(CharacterFolderTest, StillsFromRotationsOrTheFolderItselfAndWalkFallbacks) {
  struct Case {
    bool rotations;
    const char* walk_folder;  // "" for none
  };
  for (const Case c : {Case{true, "walk"}, Case{false, "walking"}, Case{true, ""}}) {
    SCOPED_TRACE(std::string("rotations=") + (c.rotations ? "yes" : "no") + " walk=" + c.walk_folder);
    // Each case needs a new folder, since files left from the case before would supply stills or
    // walk frames that this one is meant to lack. The loader is reset too, so ids start again at
    // 1.
    dir_ = std::make_unique<testing::TempAssetDir>();
    fake_ = FakeLoader{};
    const std::string base = c.rotations ? "rotations/" : "";
    for (const char* d : {"south", "north", "east", "west"}) still(base + d + ".png");
    if (c.rotations) still("south.png");  // ignored beside a rotations folder
    if (*c.walk_folder != '\0') {
      frames(std::string(c.walk_folder) + "/south", 3);
      frames(std::string(c.walk_folder) + "/south-west", 2);
      // An image that is not named like a frame. The count of 3 for south below shows that it is
      // not taken into the cycle.
      dir_->write_png("characters/hero/animations/" + std::string(c.walk_folder) + "/south/notes.png",
                      kPixel);
    }
    const CharacterFrames f = load();
    EXPECT_EQ(fake_.file_of(f.stills[6]), base + "south.png");
    EXPECT_EQ(fake_.file_of(f.stills[2]), base + "north.png");
    EXPECT_FALSE(f.stills[1].has_value());
    if (*c.walk_folder != '\0') {
      ASSERT_EQ(f.walk[6].size(), 3U);
      EXPECT_EQ(fake_.file_of(f.walk[6][0]),
                "animations/" + std::string(c.walk_folder) + "/south/frame_000.png");
      EXPECT_EQ(fake_.file_of(f.walk[6][2]),
                "animations/" + std::string(c.walk_folder) + "/south/frame_002.png");
      EXPECT_EQ(f.walk[5].size(), 2U);  // south-west: frames, no still
    }
    // A direction with a still and no frames walks on its still; one with neither has nothing.
    ASSERT_EQ(f.walk[2].size(), 1U);
    EXPECT_EQ(fake_.file_of(f.walk[2][0]), base + "north.png");
    EXPECT_TRUE(f.walk[1].empty());
  }
}

TEST_F(CharacterFolderTest, ActionFolderAlternativesAndTheFirstNameWithFrames) {
  still("rotations/south.png");
  frames("picking_up/east", 2);  // second spelling
  frames("picking-up/east", 0);  // the first spelling exists but holds nothing
  // The call above with a count of 0 writes nothing, so this file is what makes the folder of the
  // first spelling exist. Without it the test would cover a missing folder instead of one without
  // frames.
  dir_->write_text("characters/hero/animations/picking-up/east/readme.txt", "x");
  frames("throw object/north", 4);  // third spelling
  frames("throwobject/north", 1);   // a later spelling loses
  frames("drinking/south", 1);
  frames("dancing/south", 5);  // not an action this game plays
  const CharacterFrames f = load();
  ASSERT_NE(f.action(kActionPickingUp), nullptr);
  EXPECT_EQ(fake_.file_of((*f.action(kActionPickingUp))[0].at(0)),
            "animations/picking_up/east/frame_000.png");
  ASSERT_NE(f.action(kActionThrowObject), nullptr);
  EXPECT_EQ((*f.action(kActionThrowObject))[2].size(), 4U);
  EXPECT_NE(f.action(kActionDrinking), nullptr);
  EXPECT_EQ(f.action("dancing"), nullptr);
  EXPECT_EQ(f.action(kActionDeath), nullptr);  // no death folder: not registered
  // picking-up, throw-object and drinking. Dancing is in the folder but not known to the loader,
  // and death has no folder, so neither gets an entry.
  EXPECT_EQ(f.actions.size(), 3U);
}

TEST_F(CharacterFolderTest, DeathFromTheSouthFolderAloneCoversEveryDirection) {
  still("rotations/south.png");
  frames("custom-death/south", 3);
  const CharacterFrames f = load();
  ASSERT_NE(f.action(kActionDeath), nullptr);
  for (int d = 0; d < 8; ++d) {
    const bool direct = d == 6 || d == 2;  // south and north get the frames themselves
    // The frames are stored under south and north, and the other six directions stay empty in the
    // table. Those borrow when the action is played, which the second loop checks for all eight.
    EXPECT_EQ((*f.action(kActionDeath))[static_cast<std::size_t>(d)].size(), direct ? 3U : 0U) << dir_name(d);
  }
  auto shared = std::make_shared<const CharacterFrames>(f);
  for (int d = 0; d < 8; ++d) {
    DirectionalSprite8Way sprite(shared);
    sprite.set_direction(dir_name(d));
    ASSERT_TRUE(sprite.play_action(kActionDeath, false, true, true)) << dir_name(d);
    // Five steps for three frames: the index goes 1, 2 and then stays at 2. The two extra steps
    // would end the action if hold did not keep the last frame.
    for (int i = 0; i < 5; ++i) sprite.update_animation(0.1);
    // Held on the last frame, whichever of south or north it borrowed from.
    EXPECT_EQ(fake_.file_of(sprite.texture()), "animations/custom-death/south/frame_002.png") << dir_name(d);
    EXPECT_TRUE(sprite.is_action_playing());
  }
}

TEST_F(CharacterFolderTest, DeathSourcesMapToTheirDirections) {
  // The different frame counts work as marks: 1 means the frames came from north-east and 2 from
  // north-west, so a size alone tells which folder a direction was given.
  frames("custom-death/north-east", 1);
  frames("custom-death/north-west", 2);
  const CharacterFrames f = load();
  const DirectionFrames& death = *f.action(kActionDeath);
  // The eastern directions take the north-east frames and the western ones the north-west frames.
  // South and north have no source here and stay empty, as neither side folder serves them.
  const std::map<std::string, std::size_t> expected = {{"east", 1},  {"south-east", 1}, {"north-east", 1},
                                                       {"west", 2},  {"south-west", 2}, {"north-west", 2},
                                                       {"south", 0}, {"north", 0}};
  for (int d = 0; d < 8; ++d)
    EXPECT_EQ(death[static_cast<std::size_t>(d)].size(), expected.at(dir_name(d))) << dir_name(d);
}

TEST_F(CharacterFolderTest, BrokenImagesAreSkippedAndAMissingFolderIsReported) {
  still("rotations/south.png");
  dir_->write_png("characters/hero/rotations/east.png", kPixel);
  frames("walk/south", 2);
  dir_->write_png("characters/hero/animations/walk/south/frame_001_broken.png", kPixel);
  const CharacterFrames f = load();
  // Three files are in the folder and the unreadable one leaves no hole in the cycle, so walking
  // does not show an empty frame.
  EXPECT_EQ(f.walk[6].size(), 2U);
  EXPECT_EQ(fake_.failures.size(), 1U);
  ASSERT_FALSE(log_.empty());
  EXPECT_NE(log_.back().find("frame_001_broken.png"), std::string::npos);

  const CharacterFrames none =
      load_character_frames(dir_->root() / "characters", "nobody", fake_.loader(),
                            [this](std::string_view line) { log_.emplace_back(line); });
  EXPECT_FALSE(none.has_any_image());
  EXPECT_NE(log_.back().find("Character directory not found:"), std::string::npos);
  // A name that would leave the characters folder is refused the same way.
  const CharacterFrames escape =
      load_character_frames(dir_->root() / "characters", "../characters/hero", fake_.loader(), nullptr);
  // The path does lead to the hero folder, which holds readable images. An empty result therefore
  // comes from refusing the name, not from a folder that isn't there. The null log shows that the
  // refusal works without a sink.
  EXPECT_FALSE(escape.has_any_image());
}

TEST_F(CharacterFolderTest, ManagerListsFoldersAndLoadsEachCharacterOnce) {
  still("rotations/south.png");
  dir_->write_png("characters/.hidden/south.png", kPixel);
  dir_->write_text("characters/readme.txt", "not a character");
  dir_->write_png("characters/alien/south.png", kPixel);
  fake_.root = dir_->root() / "characters" / "hero";
  SpriteManager manager(dir_->root() / "characters", fake_.loader(), nullptr);
  // Folders only and in alphabetical order, with the hidden one and the plain text file left out.
  // Having a name in the list does not load its images.
  EXPECT_EQ(manager.list_available_characters(), (std::vector<std::string>{"alien", "hero"}));
  EXPECT_TRUE(manager.has_character("hero"));
  EXPECT_FALSE(manager.has_character(".hidden"));
  const auto a = manager.create_sprite("hero");
  const auto b = manager.create_sprite("hero");
  // Both sprites point to the same frame table. Each keeps its own direction and animation state,
  // so sharing is fine as long as the table is not changed.
  EXPECT_EQ(a.frames(), b.frames());
  // Two entries are the placeholder and the one still. A second read for the second sprite would
  // make three.
  EXPECT_EQ(fake_.files.size(), 2U);  // hero's one still, read once; alien was never asked for
  EXPECT_EQ(manager.frames("ghost"), nullptr);
  // An unknown character still gives a sprite, one that has no texture, so callers get an object
  // to work with and must check the texture instead.
  EXPECT_FALSE(manager.create_sprite("ghost").texture().has_value());

  SpriteManager empty(dir_->root() / "no_such_folder", fake_.loader(), nullptr);
  EXPECT_TRUE(empty.list_available_characters().empty());
}

// ---- The sprite over time, on an in-memory frame table. ----

// Every direction listed in `stills` gets a still; walk and action frames are
// numbered so a test can read the index back.
struct Table {
  std::shared_ptr<CharacterFrames> frames = std::make_shared<CharacterFrames>();
  std::uint32_t next = 1;
  gfx::TextureRegion region() {
    gfx::TextureRegion r;
    r.texture = next++;
    return r;
  }
};

TEST(DirectionalSpriteTest, CardinalStillsOnlyFallBackToNorthOrSouth) {
  Table t;
  std::map<std::uint32_t, std::string> names;
  for (int d : {0, 2, 4, 6}) {  // east, north, west, south
    const gfx::TextureRegion r = t.region();
    t.frames->stills[static_cast<std::size_t>(d)] = r;
    // Mirrors what the folder loader does for a direction without walk frames: the still becomes a
    // walk cycle of one frame.
    t.frames->walk[static_cast<std::size_t>(d)] = {r};
    names[r.texture] = dir_name(d);
  }
  // Taken away again after the loop, so that east has neither a still nor a walk frame and has to
  // fall back, although it is a cardinal direction.
  t.frames->stills[0].reset();  // no east still: east shows south
  t.frames->walk[0].clear();
  DirectionalSprite8Way sprite(t.frames);
  EXPECT_EQ(names[sprite.texture()->texture], "south");
  struct Case {
    double vx, vy;
    const char* shown;
    const char* direction;
  };
  // Positive y is north. Diagonals show the picture of their vertical half, so (1, 1) shows north
  // and (1, -1) shows south. East shows south because its own picture was removed. The direction
  // name stays the true one even when the picture is borrowed.
  for (const Case c :
       {Case{1, 1, "north", "north-east"}, Case{-1, 1, "north", "north-west"}, Case{1, 0, "south", "east"},
        Case{1, -1, "south", "south-east"}, Case{-1, 0, "west", "west"}, Case{0, 1, "north", "north"}}) {
    sprite.update_velocity(c.vx, c.vy, 0.0);
    sprite.update_animation(0.016);
    EXPECT_EQ(sprite.direction_name(), c.direction);
    EXPECT_EQ(names[sprite.texture()->texture], c.shown) << c.direction << " walking";
    sprite.update_velocity(0, 0, 0.0);
    sprite.update_animation(0.016);
    EXPECT_EQ(names[sprite.texture()->texture], c.shown) << c.direction << " standing";
  }
}

TEST(DirectionalSpriteTest, SectorBoundariesOfTheVelocity) {
  Table t;
  t.frames->stills[6] = t.region();
  DirectionalSprite8Way sprite(t.frames);
  struct Case {
    double degrees;
    const char* direction;
  };
  // Each direction covers 45 degrees around its axis, so east ends at 22.5. The angles sit 0.1 to
  // either side of a boundary, because rounding in cos and sin could tip an exact 22.5 either way.
  // 202.6 passes the boundary at 202.5 from west to south-west.
  for (const Case c : {Case{0, "east"}, Case{22.4, "east"}, Case{22.6, "north-east"},
                       Case{67.4, "north-east"}, Case{90, "north"}, Case{157.6, "west"}, Case{-90, "south"},
                       Case{-22.4, "east"}, Case{-22.6, "south-east"}, Case{202.6, "south-west"}}) {
    const double rad = c.degrees * 3.14159265358979323846 / 180.0;
    sprite.update_velocity(std::cos(rad), std::sin(rad), 0.0);
    EXPECT_EQ(sprite.direction_name(), c.direction) << c.degrees;
  }
}

TEST(DirectionalSpriteTest, WalkCycleAdvancesOneFramePerUpdateAndWrapsAtItsLength) {
  Table t;
  for (int i = 0; i < 3; ++i) t.frames->walk[0].push_back(t.region());  // east: 3 frames
  for (int i = 0; i < 2; ++i) t.frames->walk[2].push_back(t.region());  // north: 2 frames
  DirectionalSprite8Way sprite(t.frames);
  sprite.update_velocity(5, 0, 0.0);
  // dt: 0.25 (one frame, not two), 0.0625 (not yet), 0.0625 (0.125: one), 0.5 (one, wraps).
  struct Step {
    double dt;
    int walk_frame;
  };
  // One update moves at most one frame, and time left over is dropped. If the rest of the 0.25
  // step were kept, the following 0.0625 would already move on to frame 2. These steps are exact
  // in binary, so two of 0.0625 add up to 0.125 without rounding.
  for (const Step s : {Step{0.25, 1}, Step{0.0625, 1}, Step{0.0625, 2}, Step{0.5, 0}, Step{0.125, 1}}) {
    sprite.update_animation(s.dt);
    EXPECT_EQ(sprite.walk_frame(), s.walk_frame) << "after dt " << s.dt;
    EXPECT_EQ(sprite.texture()->texture, t.frames->walk[0][static_cast<std::size_t>(s.walk_frame)].texture);
  }
  // Turning restarts the cycle; standing shows frame 0 (no still: the first walk frame stays).
  sprite.update_velocity(0, 3, 0.0);
  EXPECT_EQ(sprite.walk_frame(), 0);
  sprite.update_animation(0.125);
  // North has two frames of its own, so the restart also moves the index into the range of the new
  // cycle. An index of 2 carried over from east would not exist here.
  EXPECT_EQ(sprite.walk_frame(), 1);
  sprite.update_velocity(0, 0, 0.0);
  sprite.update_animation(0.125);
  EXPECT_EQ(sprite.walk_frame(), 0);
}

TEST(DirectionalSpriteTest, ActionModesRestartAndTheWalkPausedBeneath) {
  Table t;
  t.frames->stills[6] = t.region();
  t.frames->walk[6] = {t.region(), t.region()};
  DirectionFrames throw_frames;
  // The throw has frames for south alone. The checks at the end of the test use this gap to see
  // how the other directions borrow.
  for (int i = 0; i < 3; ++i) throw_frames[6].push_back(t.region());
  t.frames->actions.emplace(std::string(kActionThrowObject), throw_frames);
  const auto frame = [&](int i) { return throw_frames[6][static_cast<std::size_t>(i)].texture; };

  struct Case {
    bool loop, hold;
    std::vector<int> frames_after_each_step;  // -1: the action ended
  };
  // With three frames, a plain action shows 1 and 2 and ends on the third step. A looping one goes
  // back to 0 after 2, and a holding one stays at 2 and keeps playing.
  for (const Case& c :
       {Case{false, false, {1, 2, -1}}, Case{true, false, {1, 2, 0, 1}}, Case{false, true, {1, 2, 2, 2}}}) {
    SCOPED_TRACE(std::string("loop=") + (c.loop ? "1" : "0") + " hold=" + (c.hold ? "1" : "0"));
    DirectionalSprite8Way sprite(t.frames);
    sprite.update_velocity(0, -2, 0.0);  // walking south
    // Moves the walk to frame 1 before the action starts. A walk that was reset by the action
    // could then be told from one that was paused, which frame 0 would hide.
    sprite.update_animation(0.1);
    EXPECT_EQ(sprite.walk_frame(), 1);
    ASSERT_TRUE(sprite.play_action(kActionThrowObject, c.loop, true, c.hold));
    // The first action frame shows as soon as play_action returns, without waiting for the next
    // update.
    EXPECT_EQ(sprite.texture()->texture, frame(0));
    for (int expected : c.frames_after_each_step) {
      sprite.update_animation(0.1);
      if (expected < 0) {
        EXPECT_FALSE(sprite.is_action_playing());
        EXPECT_EQ(sprite.texture()->texture, t.frames->walk[6][1].texture);  // the walk resumes where it was
      } else {
        EXPECT_EQ(sprite.action_frame(), expected);
        EXPECT_EQ(sprite.texture()->texture, frame(expected));
        EXPECT_EQ(sprite.walk_frame(), 1);  // paused
      }
    }
  }

  DirectionalSprite8Way sprite(t.frames);
  EXPECT_FALSE(sprite.play_action(kActionDrinking));  // no frames anywhere
  ASSERT_TRUE(sprite.play_action(kActionThrowObject));
  sprite.update_animation(0.1);
  EXPECT_EQ(sprite.action_frame(), 1);
  // Returns true because the action is playing, even though nothing was started. The caller can
  // repeat the request each frame without holding the animation at its beginning.
  EXPECT_TRUE(sprite.play_action(kActionThrowObject, false, false));  // no restart: keeps its frame
  EXPECT_EQ(sprite.action_frame(), 1);
  EXPECT_TRUE(sprite.play_action(kActionThrowObject));  // restart
  EXPECT_EQ(sprite.action_frame(), 0);
  sprite.stop_action();
  EXPECT_FALSE(sprite.is_action_playing());
  // This sprite was given no velocity, so it goes back to its still and not to a walk frame.
  EXPECT_EQ(sprite.texture()->texture, t.frames->stills[6]->texture);

  // North has no throw frames: it borrows south's. North-east falls back to
  // north, which has none either: the action ends at once.
  DirectionalSprite8Way north(t.frames);
  north.set_direction("north");
  // The borrowing goes one step and is not chained. Otherwise north-east below would reach south's
  // frames by way of north and keep playing.
  EXPECT_TRUE(north.play_action(kActionThrowObject));
  EXPECT_EQ(north.texture()->texture, frame(0));
  DirectionalSprite8Way north_east(t.frames);
  north_east.set_direction("north-east");
  north_east.play_action(kActionThrowObject);
  EXPECT_FALSE(north_east.is_action_playing());
}

TEST(DirectionalSpriteTest, DirectionLockHoldsAgainstVelocity) {
  Table t;
  t.frames->stills[6] = t.region();
  DirectionalSprite8Way sprite(t.frames);
  // A vector this close to zero has no usable direction. The call returns false and sets no lock,
  // so a click on the character itself can't freeze its facing.
  EXPECT_FALSE(sprite.face_towards_vector(0.0000001, -0.0000001, 0.75, 10.0));
  EXPECT_FALSE(sprite.is_direction_locked(10.0));
  // Locks from 10.0 for 0.75 seconds, up to but not including 10.75: the update at 10.5 is held
  // back and the one at exactly 10.75 turns the sprite.
  ASSERT_TRUE(sprite.face_towards_vector(-3, 0, 0.75, 10.0));
  EXPECT_EQ(sprite.direction_name(), "west");
  sprite.update_velocity(0, 5, 10.5);  // locked: still west
  EXPECT_EQ(sprite.direction_name(), "west");
  // The lock holds the facing alone. Movement is still recorded, so a locked character can walk
  // while it looks another way.
  EXPECT_TRUE(sprite.moving());
  sprite.update_velocity(0, 5, 10.75);  // lock over
  EXPECT_EQ(sprite.direction_name(), "north");
  sprite.lock_direction(1.0, 20.0);
  sprite.clear_direction_lock();
  // The cleared lock would have lasted until 21.0, so turning at 20.1 shows that it is really gone
  // and not just expired.
  sprite.update_velocity(1, 0, 20.1);
  EXPECT_EQ(sprite.direction_name(), "east");
  sprite.lock_direction(0.0, 30.0);  // non-positive: no lock
  EXPECT_FALSE(sprite.is_direction_locked(30.0));
  sprite.set_direction("");
  sprite.set_direction("up");  // not a direction: ignored
  EXPECT_EQ(sprite.direction_name(), "east");
}

}  // namespace
}  // namespace morevanth
