/*
 * Collects textured quads on the CPU and draws them as runs, each run being one texture and one
 * indexed draw call. Adding or replacing a quad only edits quads_ and sets dirty_; the next draw()
 * then calls upload(), which has build_runs() lay out the vertices and fills the GL buffers. A
 * clean batch skips all that and replays the stored runs_. The order chosen at construction
 * decides whether quads are regrouped by texture or kept as submitted.
 */
#include "client/gfx/sprite_batch.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/gfx/gl_garbage.h"

namespace morevanth::gfx {

SpriteBatch::SpriteBatch(SpriteOrder order) : order_(order) {}

SpriteBatch::~SpriteBatch() {
  gl_garbage().push(GlGarbage::Kind::kVertexArray, vao_);
  gl_garbage().push(GlGarbage::Kind::kBuffer, vbo_);
  gl_garbage().push(GlGarbage::Kind::kBuffer, ibo_);
}

// runs_ and vertices_ keep their old content, which is harmless because draw() returns early on an
// empty batch and the next upload rebuilds both.
void SpriteBatch::clear() {
  quads_.clear();
  dirty_ = true;
}

void SpriteBatch::add(const TextureRegion& r, float x, float y, float w, float h, Color tint) {
  // The bottom corners take v1 and the top corners v0, because v0 is the region's top edge while y
  // grows upwards.
  add_quad(r.texture, {x, y, r.u0, r.v1, tint}, {x + w, y, r.u1, r.v1, tint},
           {x + w, y + h, r.u1, r.v0, tint}, {x, y + h, r.u0, r.v0, tint});
}

SpriteBatch::Quad SpriteBatch::centered_quad(const TextureRegion& r, float cx, float cy, float w, float h,
                                             Color tint, float rotation_deg) {
  const float hw = w * 0.5F;
  const float hh = h * 0.5F;
  if (rotation_deg == 0.0F) {
    const float x = cx - hw;
    const float y = cy - hh;
    return {r.texture,
            {{x, y, r.u0, r.v1, tint},
             {x + w, y, r.u1, r.v1, tint},
             {x + w, y + h, r.u1, r.v0, tint},
             {x, y + h, r.u0, r.v0, tint}}};
  }
  const float rad = rotation_deg * std::numbers::pi_v<float> / 180.0F;
  const float c = std::cos(rad);
  const float s = std::sin(rad);
  // Turns a corner's offset from the centre, then adds the centre. For a 10 x 6 quad at 90
  // degrees, the bottom-right offset (5, -3) becomes (3, 5).
  auto corner = [&](float lx, float ly, float u, float v) {
    return SpriteVertex{cx + lx * c - ly * s, cy + lx * s + ly * c, u, v, tint};
  };
  return {r.texture,
          {corner(-hw, -hh, r.u0, r.v1), corner(hw, -hh, r.u1, r.v1), corner(hw, hh, r.u1, r.v0),
           corner(-hw, hh, r.u0, r.v0)}};
}

void SpriteBatch::add_centered(const TextureRegion& r, float cx, float cy, float w, float h, Color tint,
                               float rotation_deg) {
  // A skipped quad takes no index, so quads added after it sit one lower than a caller counting
  // its calls would expect; this matters for replace_centered.
  if (r.texture == 0) return;
  quads_.push_back(centered_quad(r, cx, cy, w, h, tint, rotation_deg));
  dirty_ = true;
}

void SpriteBatch::replace_centered(std::size_t index, const TextureRegion& r, float cx, float cy, float w,
                                   float h, Color tint, float rotation_deg) {
  if (index >= quads_.size() || r.texture == 0) return;
  quads_[index] = centered_quad(r, cx, cy, w, h, tint, rotation_deg);
  // The new region may use another texture, so the runs are rebuilt too, and the next draw uploads
  // the whole vertex list again.
  dirty_ = true;
}

void SpriteBatch::add_quad(std::uint32_t texture, const SpriteVertex& bl, const SpriteVertex& br,
                           const SpriteVertex& tr, const SpriteVertex& tl) {
  if (texture == 0) {
    return;
  }
  quads_.push_back({texture, {bl, br, tr, tl}});
  dirty_ = true;
}

// Fills vertices_ and runs_ from quads_, which itself keeps submission order so that
// replace_centered indices stay valid even when the output is grouped.
void SpriteBatch::build_runs() {
  runs_.clear();
  vertices_.resize(quads_.size() * 4);
  if (order_ == SpriteOrder::kSubmission) {
    for (std::size_t i = 0; i < quads_.size(); ++i) {
      std::copy(std::begin(quads_[i].v), std::end(quads_[i].v),
                vertices_.begin() + static_cast<std::ptrdiff_t>(i * 4));
      // Textures A A B A give three runs, (first 0, count 2), (2, 1) and (3, 1); the second
      // stretch of A is not merged with the first.
      if (runs_.empty() || runs_.back().texture != quads_[i].texture) {
        runs_.push_back({quads_[i].texture, i, 0});
      }
      ++runs_.back().quad_count;
    }
    return;
  }
  // Counting sort by texture in first-seen order; stable within a texture.
  group_of_texture_.clear();
  group_counts_.clear();
  std::size_t last_group = 0;
  for (const Quad& q : quads_) {
    // Neighbouring quads often share a texture, so the previous group is tried before the linear
    // search. The size test covers the first quad, when no group exists yet.
    if (last_group < group_of_texture_.size() && group_of_texture_[last_group] == q.texture) {
      ++group_counts_[last_group];
      continue;
    }
    auto it = std::find(group_of_texture_.begin(), group_of_texture_.end(), q.texture);
    // For a new texture this equals the old list size, which is the slot the push_back calls then
    // fill.
    last_group = static_cast<std::size_t>(it - group_of_texture_.begin());
    if (it == group_of_texture_.end()) {
      group_of_texture_.push_back(q.texture);
      group_counts_.push_back(0);
    }
    ++group_counts_[last_group];
  }
  std::size_t first = 0;
  for (std::size_t g = 0; g < group_of_texture_.size(); ++g) {
    // Each run starts where the one before it ends: textures A B A have counts 2 and 1, so A
    // starts at quad 0 and B at quad 2.
    runs_.push_back({group_of_texture_[g], first, group_counts_[g]});
    group_counts_[g] = first;  // now the next free slot of the group
    first += runs_.back().quad_count;
  }
  last_group = 0;
  for (const Quad& q : quads_) {
    if (group_of_texture_[last_group] != q.texture) {
      last_group =
          static_cast<std::size_t>(std::find(group_of_texture_.begin(), group_of_texture_.end(), q.texture) -
                                   group_of_texture_.begin());
    }
    // Taking the slot and advancing it keeps submission order within a texture: A B A lands in
    // slots 0, 2 and 1.
    std::copy(std::begin(q.v), std::end(q.v),
              vertices_.begin() + static_cast<std::ptrdiff_t>(group_counts_[last_group]++ * 4));
  }
}

void SpriteBatch::upload() {
  if (vao_ == 0) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // This binding is stored in the vertex array object, so it must be made while vao_ is bound;
    // later draws get the index buffer back by binding vao_ alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const auto stride = static_cast<GLsizei>(sizeof(SpriteVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(SpriteVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(SpriteVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(SpriteVertex, color)));
  } else {
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  }
  // Must run before the upload below, which reads the vertices_ it fills.
  build_runs();
  const std::size_t count = quads_.size();
  if (count > vbo_capacity_quads_) {
    vbo_capacity_quads_ = std::max<std::size_t>(64, count + count / 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vbo_capacity_quads_ * 4 * sizeof(SpriteVertex)),
                 nullptr, GL_DYNAMIC_DRAW);
  }
  if (count > 0) {
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(SpriteVertex)),
                    vertices_.data());
  }
  if (count > ibo_capacity_quads_) {
    // Follows the vertex capacity, already raised above, so both buffers grow together. The
    // indices depend only on a quad's position, so they are rewritten only on growth.
    ibo_capacity_quads_ = vbo_capacity_quads_;
    std::vector<std::uint32_t> indices(ibo_capacity_quads_ * 6);
    for (std::size_t q = 0; q < ibo_capacity_quads_; ++q) {
      const auto base = static_cast<std::uint32_t>(q * 4);
      // Two triangles sharing the bottom-left to top-right diagonal; quad 1 gets 4, 5, 6, 4, 6, 7.
      const std::uint32_t pattern[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
      std::copy(std::begin(pattern), std::end(pattern), indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
  }
  dirty_ = false;
}

int SpriteBatch::draw() {
  if (quads_.empty()) {
    return 0;
  }
  if (dirty_) {
    upload();
  } else {
    glBindVertexArray(vao_);
  }
  glActiveTexture(GL_TEXTURE0);
  for (const Run& run : runs_) {
    glBindTexture(GL_TEXTURE_2D, run.texture);
    // The last argument is a byte offset into the index buffer: a run starting at quad 2 begins at
    // 2 * 6 * 4 = 48.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.quad_count * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(run.first_quad * 6 * sizeof(std::uint32_t)));
  }
  glBindVertexArray(0);
  return static_cast<int>(runs_.size());
}

}  // namespace morevanth::gfx
