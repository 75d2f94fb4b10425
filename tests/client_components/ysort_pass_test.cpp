// The depth-sorted pass without a window: drawing order, re-sort triggers,
// culling between sorts, see-through walls and when the batch is rebuilt.
#include "client/components/ysort/ysort_pass.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/components/ysort/sort_keys.h"

namespace morevanth {
namespace {

// A default-constructed TextureRegion counts as an entry without an image in the batch test below,
// so every entry built here gets a filled region. The texture number is a parameter so that a test
// can change an entry's picture and leave all else alone.
gfx::TextureRegion region(std::uint32_t texture = 1) {
  gfx::TextureRegion r;
  r.texture = texture;
  r.width = 32;
  r.height = 32;
  return r;
}

// The key is passed in apart from the position: the key decides the drawing order and the centre
// decides culling, so a test can vary either one alone. Sizes are 32 x 32 unless the caller
// overwrites them afterwards.
YSortEntry entry(SortTier tier, std::uint64_t id, double key, float x = 0.0F, float y = 0.0F) {
  YSortEntry e;
  e.tier = tier;
  e.identity = id;
  e.key = key;
  e.region = region();
  e.center_x = x;
  e.center_y = y;
  e.width = 32.0F;
  e.height = 32.0F;
  return e;
}

// The identity is fixed at 1, so successive frames show the same local player moving and not one
// entry swapped for another, which would itself trigger a sort.
YSortEntry player(float x, float y) {
  return entry(SortTier::kLocalPlayer, 1, ysort::character_key(y), x, y);
}
// Uses the same key rule as the player, so a remote at the same y ties with the local player and
// the tier has to decide.
YSortEntry remote(std::uint64_t id, float x, float y) {
  return entry(SortTier::kRemotePlayer, id, ysort::character_key(y), x, y);
}

// Bounds are given as the x range, then the y range. The area is wide enough to keep entries from
// being culled, apart from the wall placed at x = 1200 on purpose.
const gfx::ViewRect kView{-1000.0F, 1000.0F, -1000.0F, 1000.0F};

// "tier:identity" of each drawn entry, in drawing order.
std::vector<std::string> drawn(const YSortPass& pass, const std::vector<YSortEntry>& entries) {
  std::vector<std::string> out;
  // The order holds indexes, not entries, so `entries` must be the vector given to the latest run.
  for (std::size_t i : pass.draw_order()) {
    const YSortEntry& e = entries[i];
    // Indexed by the numeric value of SortTier, so the names must stay in the enum's order.
    const char* tier[] = {"local", "remote", "wall", "furniture", "resource"};
    out.push_back(std::string(tier[static_cast<int>(e.tier)]) + ":" + std::to_string(e.identity));
  }
  return out;
}

TEST(YSortPassTest, LargerKeysFirstTiesInTierOrderCoalAtTheBack) {
  // Collected in component order (walls, resources, furniture, characters),
  // not tier order: ties must still come out local, remote, wall, furniture, resource.
  std::vector<YSortEntry> entries = {
      entry(SortTier::kWall, 70, 50.0),
      entry(SortTier::kResource, 80, 50.0),
      entry(SortTier::kResource, 81, ysort::resource_key("coal_ore", -5000.0, 10.0, 48.0), 0.0F, -500.0F),
      entry(SortTier::kFurniture, 90, ysort::furniture_key(66.0, 32.0)),
      entry(SortTier::kResource, 82, ysort::resource_key("tree", 100.0, 180.0, std::nullopt)),
      remote(5, 0.0F, 80.0F),
      player(0.0F, 80.0F),
      remote(4, 0.0F, 80.0F),
      entry(SortTier::kWall, 71, ysort::wall_key(30.0, 64.0, 64.0)),
  };
  gfx::SpriteBatch batch(gfx::SpriteOrder::kSubmission);
  YSortPass pass;
  // Six entries tie at key 50, so the tier settles them. The two remotes share the tier too and
  // come out as collected, 5 before 4, not by ascending identity.
  pass.run(entries, kView, batch);
  // Keys: coal 999999; tree 100 + (96 - 180) = 16; furniture 66 - 16 = 50;
  // characters 80 - 30 = 50; wall 71: 30 + (32 - 64) = -2.
  EXPECT_EQ(drawn(pass, entries),
            (std::vector<std::string>{"resource:81", "local:1", "remote:5", "remote:4", "wall:70",
                                      "furniture:90", "resource:80", "resource:82", "wall:71"}));
  EXPECT_EQ(batch.size(), entries.size());
}

TEST(YSortPassTest, KeysOfEachKindOfSprite) {
  struct Case {
    const char* name;
    double got;
    double want;
  };
  // Worked through: a key with a horizon is y + (height / 2 - horizon), so the wall gives 48 + (32
  // - 64) = 16. Without a size a rock still yields 10 + (24 - 40) = -6, as if 48 px high, and a
  // tree 10 + (96 - 180) = -74, as if 192 px high. Without a horizon the key is plain y.
  for (const Case& c : {
           Case{"feet", ysort::character_key(100.0), 70.0},
           Case{"wall with horizon at its bottom edge", ysort::wall_key(48.0, 64.0, 64.0), 16.0},
           Case{"wall without horizon", ysort::wall_key(48.0, 64.0, std::nullopt), 48.0},
           Case{"furniture bottom edge", ysort::furniture_key(48.0, 40.0), 28.0},
           Case{"rock with size", ysort::resource_key("rock", 10.0, 40.0, 48.0), -6.0},
           Case{"rock without size", ysort::resource_key("rock", 10.0, 40.0, std::nullopt), -6.0},
           Case{"tree without size", ysort::resource_key("tree", 10.0, 180.0, std::nullopt), -74.0},
           Case{"no horizon", ysort::resource_key("scrap_pile", 10.0, std::nullopt, 64.0), 10.0},
           Case{"coal anywhere", ysort::resource_key("coal_ore", -1e6, 5.0, 48.0), 999999.0},
       }) {
    EXPECT_DOUBLE_EQ(c.got, c.want) << c.name;
  }
}

TEST(YSortPassTest, ResortTriggers) {
  gfx::SpriteBatch batch(gfx::SpriteOrder::kSubmission);
  YSortPass pass;
  std::vector<YSortEntry> base = {player(0, 100), remote(7, 50, 200), entry(SortTier::kWall, 9, 120.0)};
  // Each run gets a fresh copy because the pass may write into the entries, as the see-through
  // test shows by reading the tint back.
  std::vector<YSortEntry> frame = base;
  EXPECT_TRUE(pass.run(frame, kView, batch).resorted);  // first call
  frame = base;
  EXPECT_FALSE(pass.run(frame, kView, batch).resorted);

  struct Case {
    const char* what;
    std::function<void(std::vector<YSortEntry>&)> change;
    bool resort;
  };
  // The local limit is strict: from y = 100, a move of exactly 16 px keeps the order and 16.5 px
  // sorts. A remote at y = 200 has its feet at 170, in row 10 (160 to 176); y = 199 stays there,
  // while y = 180 puts them at 150, in row 9. Swapping a wall keeps the count the same, so the
  // identities must be compared as well.
  const std::vector<Case> cases = {
      {"local player 16 px down", [](auto& v) { v[0] = player(0, 84); }, false},
      {"local player 16.5 px up", [](auto& v) { v[0] = player(0, 116.5F); }, true},
      {"remote within its 16-px feet row", [](auto& v) { v[1] = remote(7, 80, 200 - 1); }, false},
      {"remote into the next feet row", [](auto& v) { v[1] = remote(7, 50, 180); }, true},
      {"a resource more", [](auto& v) { v.push_back(entry(SortTier::kResource, 3, 0.0)); }, true},
      {"a wall swapped for another", [](auto& v) { v[2] = entry(SortTier::kWall, 10, 120.0); }, true},
      {"a wall moved (walls do not trigger)", [](auto& v) { v[2].key = -400.0; }, false},
  };
  for (const Case& c : cases) {
    // Settle on the base frame first.
    frame = base;
    // This run undoes the case before it: after the move to 116.5 the stored y is 116.5, so
    // returning to 100 is again 16.5 px and sorts. Without it a case would be measured from its
    // predecessor's state.
    pass.run(frame, kView, batch);
    frame = base;
    pass.run(frame, kView, batch);
    frame = base;
    c.change(frame);
    EXPECT_EQ(pass.run(frame, kView, batch).resorted, c.resort) << c.what;
  }
}

TEST(YSortPassTest, StoredLocalYMovesOnlyWithASort) {
  gfx::SpriteBatch batch(gfx::SpriteOrder::kSubmission);
  YSortPass pass;
  std::vector<YSortEntry> frame = {player(0, 0)};
  pass.run(frame, kView, batch);
  // 10 px, then 20 px from the last sort: the second one re-sorts though each step is small.
  frame = {player(0, 10)};
  EXPECT_FALSE(pass.run(frame, kView, batch).resorted);
  frame = {player(0, 20)};
  // Had the 10 px frame updated the stored y, this would be only 10 px away and would not sort.
  EXPECT_TRUE(pass.run(frame, kView, batch).resorted);
  frame = {player(0, 30)};
  // 30 is 10 px from the sort at 20 but 30 px from the first one, so staying unsorted shows that
  // the sort stored the new y.
  EXPECT_FALSE(pass.run(frame, kView, batch).resorted);
}

TEST(YSortPassTest, BetweenSortsTheOldOrderIsCulledButKeepsTheLocalPlayer) {
  gfx::SpriteBatch batch(gfx::SpriteOrder::kSubmission);
  YSortPass pass;
  const gfx::ViewRect small{-100.0F, 100.0F, -100.0F, 100.0F};
  std::vector<YSortEntry> frame = {player(0, 0), entry(SortTier::kWall, 5, 10.0, 500, 0),
                                   entry(SortTier::kResource, 6, 5.0, 0, 500),
                                   entry(SortTier::kResource, 8, 4.0, 50, 0)};
  pass.run(frame, small, batch);
  // On the sort, only resources are culled: the far wall stays.
  EXPECT_EQ(drawn(pass, frame), (std::vector<std::string>{"wall:5", "resource:8", "local:1"}));
  // Next frame: everything outside goes, and the player, though outside too, stays.
  const gfx::ViewRect elsewhere{40.0F, 600.0F, -100.0F, 100.0F};
  // Only the view changes from here on, so the order of the first run is reused. The player's
  // right edge is at x = 16, left of 40, yet it is kept; resource 8 spans 34 to 66 and still
  // overlaps.
  pass.run(frame, elsewhere, batch);
  EXPECT_EQ(drawn(pass, frame), (std::vector<std::string>{"wall:5", "resource:8", "local:1"}));
  const gfx::ViewRect right_only{400.0F, 600.0F, -100.0F, 100.0F};
  pass.run(frame, right_only, batch);
  EXPECT_EQ(drawn(pass, frame), (std::vector<std::string>{"wall:5", "local:1"}));
  // A resource that came into view since the sort is drawn without sorting again.
  const gfx::ViewRect up{-100.0F, 100.0F, 0.0F, 600.0F};
  EXPECT_FALSE(pass.run(frame, up, batch).resorted);
  // Resource 6 was culled on the sorting frame, but it takes its sorted place ahead of resource 8,
  // so the stored order must include culled entries.
  EXPECT_EQ(drawn(pass, frame), (std::vector<std::string>{"resource:6", "resource:8", "local:1"}));
}

TEST(YSortPassTest, WallFacesTurnSeeThroughEveryThirdFrame) {
  // A 32 x 64 wall face centred at (0, 32) with its horizon line at y = 0.
  auto wall = [](bool may, float x = 0.0F) {
    // The height set below must match the 64 given to wall_key, which yields 32 + (32 - 64) = 0,
    // the horizon line.
    YSortEntry w = entry(SortTier::kWall, 40, ysort::wall_key(32.0, 64.0, 64.0), x, 32.0F);
    w.height = 64.0F;
    w.may_see_through = may;
    return w;
  };
  struct Case {
    const char* what;
    YSortEntry wall;
    float player_x, player_y;  // feet = y - 30
    std::uint8_t alpha;
  };
  // Both limits include their end value: 0 to 64 px behind the line, and 0.75 x 32 + 6 = 30 px to
  // the side.
  const std::vector<Case> cases = {
      {"feet on the line", wall(true), 0, 30, 120},
      {"feet 64 px behind", wall(true), 0, 94, 120},
      {"feet 65 px behind", wall(true), 0, 95, 255},
      {"feet in front", wall(true), 0, 29, 255},
      {"beside, within 0.75 w + 6", wall(true), 30, 60, 120},
      {"beside, past 0.75 w + 6", wall(true), 30.5F, 60, 255},
      {"a wall top or a wall under a wall", wall(false), 0, 60, 255},
      {"far outside the view", wall(true, 1200.0F), 1200, 60, 255},
  };
  for (const Case& c : cases) {
    gfx::SpriteBatch batch(gfx::SpriteOrder::kSubmission);
    // A new pass for each case restarts the frame count; a shared one would reach its next third
    // frame at a different step of the following case.
    YSortPass pass;
    std::vector<std::uint8_t> alphas;
    for (int f = 1; f <= 4; ++f) {
      // The entries are rebuilt every frame, so the alpha seen on frame 4 can only come from what
      // the pass remembers, not from a tint left in the entry.
      std::vector<YSortEntry> frame = {player(c.player_x, c.player_y), c.wall};
      pass.run(frame, kView, batch);
      // Stands for a wall that is not drawn: the one at x = 1200 is kept on the sorting frame but
      // culled afterwards, so it reports 255.
      std::uint8_t a = 255;
      for (std::size_t i : pass.draw_order()) {
        if (frame[i].tier == SortTier::kWall) a = frame[i].tint.a;
      }
      alphas.push_back(a);
    }
    // Frames 1 and 2 run before the first see-through step; frame 4 keeps frame 3's alpha.
    EXPECT_EQ(alphas, (std::vector<std::uint8_t>{255, 255, c.alpha, c.alpha})) << c.what;
  }
}

TEST(YSortPassTest, BatchKeptWhileTheSequenceHoldsAndOnlyChangedQuadsRewritten) {
  gfx::SpriteBatch batch(gfx::SpriteOrder::kSubmission);
  YSortPass pass;
  std::vector<YSortEntry> base = {player(0, 0), remote(2, 100, 300), entry(SortTier::kResource, 3, -50.0)};
  std::vector<YSortEntry> frame = base;
  auto r = pass.run(frame, kView, batch);
  EXPECT_TRUE(r.batch_rebuilt);
  EXPECT_EQ(batch.size(), 3U);

  frame = base;
  r = pass.run(frame, kView, batch);
  EXPECT_FALSE(r.batch_rebuilt);
  EXPECT_EQ(r.quads_rewritten, 0U);

  frame = base;
  frame[1].center_x += 3.0F;    // a remote player walks along its row
  frame[0].region = region(2);  // the local player shows another frame
  // Neither change touches the sequence: x plays no part in the feet row, and the picture is no
  // part of the order. The resource is unchanged, hence two rewritten quads out of three.
  r = pass.run(frame, kView, batch);
  EXPECT_FALSE(r.resorted);
  EXPECT_FALSE(r.batch_rebuilt);
  EXPECT_EQ(r.quads_rewritten, 2U);

  frame = base;
  // The key becomes 400 - 30 = 370, above the remote's 300 - 30 = 270, so the player is now drawn
  // first.
  frame[0] = player(0, 400);  // the player walks past the remote: new order
  r = pass.run(frame, kView, batch);
  EXPECT_TRUE(r.resorted);
  EXPECT_TRUE(r.batch_rebuilt);
  EXPECT_EQ(drawn(pass, frame), (std::vector<std::string>{"local:1", "remote:2", "resource:3"}));

  // An entry without an image is never drawn and never upsets the batch.
  frame = {player(0, 400), remote(2, 100, 300), entry(SortTier::kResource, 3, -50.0),
           entry(SortTier::kResource, 4, -60.0)};
  frame[3].region = gfx::TextureRegion{};
  pass.run(frame, kView, batch);
  EXPECT_EQ(batch.size(), 3U);
  // The imageless entry is still in the frame, so comparing the batch with the number of collected
  // entries, 4 against 3, would force a rebuild each time.
  EXPECT_FALSE(pass.run(frame, kView, batch).batch_rebuilt);
}

}  // namespace
}  // namespace morevanth
