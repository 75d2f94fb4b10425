/*
 * Sequences a frame on top of the shader programs, batches and window. Beginning a pass selects
 * the target, blending and projection; direct draws are issued at once, while scratch geometry
 * waits until the pass ends and so lands on top of them. Ending the frame closes the last pass,
 * flushes queued GL deletions and then optionally swaps. The open-pass flag ties these steps
 * together, and the counters restart with each frame.
 */
#include "client/gfx/render_core.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "client/gfx/gl_garbage.h"
#include "client/gfx/read_back.h"
#include "shared/console.h"

namespace morevanth::gfx {

namespace {

// Maps 0..255 to 0..1, so 51 becomes 0.2.
glm::vec4 to_vec4(Color c) {
  return {static_cast<float>(c.r) / 255.0F, static_cast<float>(c.g) / 255.0F,
          static_cast<float>(c.b) / 255.0F, static_cast<float>(c.a) / 255.0F};
}

}  // namespace

RenderCore::RenderCore(Window& window, std::filesystem::path assets_root)
    : window_(window), assets_root_(std::move(assets_root)), shader_dir_(assets_root_ / "shaders") {}

std::unique_ptr<RenderCore> RenderCore::create(Window& window, const std::filesystem::path& assets_root,
                                               std::string* error) {
  std::unique_ptr<RenderCore> core(new RenderCore(window, assets_root));
  const auto path = [&](const char* name) { return (core->shader_dir_ / name).string(); };
  // All three programs are attempted before the check, so each failure gets its console line;
  // `error` ends up with the reason of the last one that failed.
  auto sprite = ShaderProgram::from_files(path("sprite.vert"), path("sprite.frag"), error);
  auto shape = ShaderProgram::from_files(path("shape.vert"), path("shape.frag"), error);
  auto copy = ShaderProgram::from_files(path("fullscreen.vert"), path("copy.frag"), error);
  if (!sprite || !shape || !copy) {
    return nullptr;
  }
  core->sprite_program_ = std::move(*sprite);
  core->shape_program_ = std::move(*shape);
  core->copy_program_ = std::move(*copy);
  // A uniform belongs to its program and keeps its value, so the sampler is pointed at texture
  // unit 0 once here. The program must be in use while it is set.
  core->sprite_program_.use();
  core->sprite_program_.set("u_texture", 0);
  core->copy_program_.use();
  core->copy_program_.set("u_texture", 0);
  // The core profile refuses to draw without a bound vertex array, even when no attributes are
  // read.
  glGenVertexArrays(1, &core->empty_vao_);
  return core;
}

RenderCore::~RenderCore() {
  // If create() gave up early the id is still 0, which the queue ignores.
  gl_garbage().push(GlGarbage::Kind::kVertexArray, empty_vao_);
}

void RenderCore::set_blend(BlendMode blend) {
  switch (blend) {
    case BlendMode::kOpaque:
      glDisable(GL_BLEND);
      return;
    case BlendMode::kAlpha:
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      // Colour by the source alpha; the target's alpha accumulates coverage, so an
      // off-screen buffer composited later keeps the right opacity.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      return;
    case BlendMode::kAdditive:
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      // Adds the source colour scaled by its alpha: 0.4 at alpha 0.5 adds 0.2. The target's alpha
      // is left as it was.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      return;
    case BlendMode::kMultiply:
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      // Result is source times target colour; the source alpha plays no part and the target's
      // alpha is kept.
      glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
      return;
  }
}

void RenderCore::begin_frame(Color clear) {
  stats_ = {};
  // Marks any open pass as closed without drawing it; scratch geometry still queued stays for the
  // next end_pass().
  pass_open_ = false;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, window_.drawable_width(), window_.drawable_height());
  const glm::vec4 c = to_vec4(clear);
  glClearColor(c.r, c.g, c.b, c.a);
  glClear(GL_COLOR_BUFFER_BIT);
}

void RenderCore::begin_pass(const Camera2D& camera, BlendMode blend, RenderTarget* target) {
  if (pass_open_) {
    // This must come before any state changes: the previous pass's scratch batches still need its
    // target, blending and projection.
    end_pass();
  }
  if (target != nullptr) {
    target->bind();
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, window_.drawable_width(), window_.drawable_height());
  }
  set_blend(blend);
  const glm::mat4 projection = camera.projection();
  sprite_program_.use();
  // Uniforms are held per program, so both get the projection now and draw() can switch between
  // them without the camera.
  sprite_program_.set("u_projection", projection);
  shape_program_.use();
  shape_program_.set("u_projection", projection);
  pass_open_ = true;
  ++stats_.passes;
}

void RenderCore::clear_target(Color color) {
  const glm::vec4 c = to_vec4(color);
  glClearColor(c.r, c.g, c.b, c.a);
  glClear(GL_COLOR_BUFFER_BIT);
}

void RenderCore::draw(SpriteBatch& batch) {
  if (batch.empty()) {
    return;
  }
  sprite_program_.use();
  // Drawn immediately with the current pass state; an empty batch returns earlier and costs
  // neither a program switch nor a counted call.
  stats_.draw_calls += batch.draw();
}

void RenderCore::draw(ShapeBatch& batch) {
  if (batch.empty()) {
    return;
  }
  shape_program_.use();
  stats_.draw_calls += batch.draw();
}

void RenderCore::draw_fullscreen(ShaderProgram& program) {
  program.use();
  glBindVertexArray(empty_vao_);
  // Three vertices with no attribute data, so the vertex stage has to produce the positions from
  // the vertex index.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  ++stats_.draw_calls;
}

void RenderCore::draw_texture_fullscreen(const Texture& texture, Color tint) {
  copy_program_.use();
  // Set only after use(), since the setter acts on the program in use. Unit 0 below matches the
  // sampler value given in create().
  copy_program_.set("u_tint", to_vec4(tint));
  texture.bind(0);
  draw_fullscreen(copy_program_);
}

void RenderCore::end_pass() {
  if (!pass_open_) {
    return;
  }
  // Shapes go first, so scratch sprites cover them. Both batches are then emptied, or the next
  // pass would draw them again.
  draw(scratch_shapes_);
  draw(scratch_sprites_);
  scratch_shapes_.clear();
  scratch_sprites_.clear();
  pass_open_ = false;
}

void RenderCore::end_frame(bool present) {
  end_pass();
  // Runs after the last draws of the frame, and also when nothing is presented, so the queue does
  // not grow in frames that skip the swap.
  gl_garbage().flush();
  if (present) {
    window_.swap();
  }
}

FontAtlas* RenderCore::font(FontStyle style, int pixel_size) {
  const auto key = std::make_pair(style, pixel_size);
  if (auto it = fonts_.find(key); it != fonts_.end()) {
    return it->second.get();
  }
  const char* file = style == FontStyle::kBold ? "LiberationSans-Bold.ttf" : "LiberationSans-Regular.ttf";
  auto font = FontAtlas::load((assets_root_ / "fonts" / file).string(), pixel_size, glyph_atlas_);
  // The pointer is taken before ownership moves into the map. A failed load is stored as null, so
  // the lookup above finds it next time. Callers get a borrowed pointer that lives as long as this
  // object.
  FontAtlas* raw = font.get();
  fonts_.emplace(key, std::move(font));
  return raw;
}

std::vector<std::uint8_t> RenderCore::read_pixels(int x, int y, int width, int height) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  // Turns a top-left origin into GL's bottom-left one: in a window 600 high, y = 10 and height =
  // 20 start at row 570. Read before swapping, because the back buffer's content is undefined
  // afterwards.
  return read_bound_framebuffer(x, window_.drawable_height() - y - height, width, height);
}

}  // namespace morevanth::gfx
