// The frame's drawing façade. It owns the sprite, shape and copy programs, the
// glyph atlas and fonts, and two scratch batches; a frame is
//
//   core.begin_frame(clear colour);
//   core.begin_pass(world_camera, BlendMode::kAlpha);         // window
//   core.draw(cached_ground_batch); core.draw(label_batch); ...
//   core.begin_pass(light_camera, BlendMode::kAdditive, &light_buffer);
//   ...
//   core.end_frame();   // deferred deletions flushed, buffers swapped
//
// A pass only sets state (target, viewport, blending, the camera's projection in
// every program); what is drawn, and in which order, is the caller's. The
// scratch batches are a convenience for things built each frame: end_pass()
// draws the scratch shapes, then the scratch sprites, and empties both.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/gfx/camera2d.h"
#include "client/gfx/color.h"
#include "client/gfx/font_atlas.h"
#include "client/gfx/render_target.h"
#include "client/gfx/shader_program.h"
#include "client/gfx/shape_batch.h"
#include "client/gfx/sprite_batch.h"
#include "client/gfx/text_label.h"
#include "client/gfx/texture_atlas.h"
#include "client/gfx/window.h"

namespace morevanth::gfx {

enum class FontStyle { kRegular, kBold };

struct FrameStats {
  int draw_calls = 0;
  int passes = 0;
};

class RenderCore {
 public:
  // Loads the programs from `assets_root`/shaders; null (with console lines and
  // the reason) when one is missing or broken. Fonts come from
  // `assets_root`/fonts and load when first asked for.
  static std::unique_ptr<RenderCore> create(Window& window, const std::filesystem::path& assets_root,
                                            std::string* error = nullptr);
  ~RenderCore();
  RenderCore(const RenderCore&) = delete;
  RenderCore& operator=(const RenderCore&) = delete;

  // Binds the window, clears it, resets the frame's counters.
  void begin_frame(Color clear);
  // Draws into `target` (the window when null) under `camera` with `blend`. A
  // pass still open is ended first.
  void begin_pass(const Camera2D& camera, BlendMode blend, RenderTarget* target = nullptr);
  // Changes the blending inside the open pass.
  void set_blend(BlendMode blend);
  // Clears the current pass's target (used for off-screen buffers).
  void clear_target(Color color);
  void draw(SpriteBatch& batch);
  void draw(ShapeBatch& batch);
  // A full-viewport triangle with `program` (vertex stage fullscreen.vert);
  // the program is put in use, its uniforms are the caller's.
  void draw_fullscreen(ShaderProgram& program);
  // Copies `texture` over the whole viewport times `tint` with the current blending.
  void draw_texture_fullscreen(const Texture& texture, Color tint = kWhite);
  void end_pass();
  // Ends the open pass, flushes the deferred GL deletions and, when `present`,
  // swaps the window's buffers.
  void end_frame(bool present = true);

  SpriteBatch& scratch_sprites() { return scratch_sprites_; }
  ShapeBatch& scratch_shapes() { return scratch_shapes_; }

  // The font of that style and pixel size, loaded once; null when its file is
  // missing (remembered, not retried).
  FontAtlas* font(FontStyle style, int pixel_size);
  TextureAtlas& glyph_atlas() { return glyph_atlas_; }

  ShaderProgram& sprite_program() { return sprite_program_; }
  ShaderProgram& shape_program() { return shape_program_; }
  const std::filesystem::path& shader_dir() const { return shader_dir_; }

  const FrameStats& frame_stats() const { return stats_; }
  Window& window() { return window_; }

  // Tests only: pixels of the window's back buffer, rectangle in window pixels
  // from the top-left, rows top first.
  std::vector<std::uint8_t> read_pixels(int x, int y, int width, int height);

 private:
  RenderCore(Window& window, std::filesystem::path assets_root);

  Window& window_;
  std::filesystem::path assets_root_;
  std::filesystem::path shader_dir_;
  ShaderProgram sprite_program_;
  ShaderProgram shape_program_;
  ShaderProgram copy_program_;
  SpriteBatch scratch_sprites_;
  ShapeBatch scratch_shapes_;
  TextureAtlas glyph_atlas_{1024, 1};
  std::map<std::pair<FontStyle, int>, std::unique_ptr<FontAtlas>> fonts_;
  std::uint32_t empty_vao_ = 0;
  bool pass_open_ = false;
  FrameStats stats_;
};

}  // namespace morevanth::gfx
