// Textured quads drawn with as few draw calls as the textures allow. The batch
// keeps its quads until clear(): a batch filled once and drawn every frame is
// uploaded once (a static cache); a batch cleared and refilled each frame
// reuses its CPU vectors and GL buffers, so a warm frame allocates nothing.
//
// Order: by default quads are grouped by texture (one draw per atlas page, the
// pages in the order they first appear; within a page, submission order). With
// SpriteOrder::kSubmission the submission order is kept exactly and a draw is
// issued per run of consecutive quads of one texture, which is what a depth-
// sorted pass spread over several pages needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/gfx/color.h"
#include "client/gfx/texture.h"

namespace morevanth::gfx {

struct SpriteVertex {
  float x = 0.0F;
  float y = 0.0F;
  float u = 0.0F;
  float v = 0.0F;
  Color color;
};

enum class SpriteOrder { kGroupByTexture, kSubmission };

class SpriteBatch {
 public:
  explicit SpriteBatch(SpriteOrder order = SpriteOrder::kGroupByTexture);
  ~SpriteBatch();
  SpriteBatch(const SpriteBatch&) = delete;
  SpriteBatch& operator=(const SpriteBatch&) = delete;

  void clear();

  // A quad with its bottom-left corner at (x, y) and size w x h (y up); the
  // region's top edge (v0) is drawn at the top.
  void add(const TextureRegion& region, float x, float y, float w, float h, Color tint = kWhite);
  // A quad centred on (cx, cy), turned `rotation_deg` degrees anti-clockwise.
  void add_centered(const TextureRegion& region, float cx, float cy, float w, float h, Color tint = kWhite,
                    float rotation_deg = 0.0F);
  // Rewrites quad `index` (in submission order) as add_centered would have
  // added it; an index past the end or an invalid region is ignored. Lets a
  // batch whose quads keep their order move a few of them without a rebuild.
  void replace_centered(std::size_t index, const TextureRegion& region, float cx, float cy, float w, float h,
                        Color tint = kWhite, float rotation_deg = 0.0F);
  // Any four corners: bottom-left, bottom-right, top-right, top-left.
  void add_quad(std::uint32_t texture, const SpriteVertex& bl, const SpriteVertex& br, const SpriteVertex& tr,
                const SpriteVertex& tl);

  std::size_t size() const { return quads_.size(); }
  bool empty() const { return quads_.empty(); }

  // Uploads when the content changed, then draws. The sprite program must be in
  // use with its projection set (RenderCore::draw does both). Returns the number
  // of draw calls issued. Main thread, context current.
  int draw();

 private:
  struct Quad {
    std::uint32_t texture;
    SpriteVertex v[4];
  };
  struct Run {
    std::uint32_t texture;
    std::size_t first_quad;
    std::size_t quad_count;
  };
  static Quad centered_quad(const TextureRegion& region, float cx, float cy, float w, float h, Color tint,
                            float rotation_deg);
  void build_runs();
  void upload();

  SpriteOrder order_;
  std::vector<Quad> quads_;
  std::vector<SpriteVertex> vertices_;
  std::vector<Run> runs_;
  std::vector<std::uint32_t> group_of_texture_;  // scratch: texture ids in first-seen order
  std::vector<std::size_t> group_counts_;
  bool dirty_ = true;

  std::uint32_t vao_ = 0;
  std::uint32_t vbo_ = 0;
  std::uint32_t ibo_ = 0;
  std::size_t vbo_capacity_quads_ = 0;
  std::size_t ibo_capacity_quads_ = 0;
};

}  // namespace morevanth::gfx
