/*
 * Keeps a list of borrowed cone lights and draws those near the view in a single instanced call.
 * Creation loads the shaders and fixes the vertex layout; each render then culls the lights, packs
 * the survivors as nine floats apiece, uploads them and sets the camera and mask uniforms. Lights
 * and layer point at each other, so joining, leaving and destroying the layer must keep both sides
 * in step. The GL work needs a current context.
 */
#include "client/components/lighting/cone_light.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "client/gfx/gl_garbage.h"

namespace morevanth {
namespace {

// x, y, radius, attenuation, red, green, blue (0..255), direction (radians), opening (degrees).
constexpr int kFloatsPerLight = 9;
// Counted in lights, not floats or bytes; render enlarges the buffer when more are visible.
constexpr std::size_t kInitialCapacity = 10;

constexpr float kQuad[16] = {
    // in_vert, in_uv: a full quad as a triangle strip
    -1.0F, 1.0F, 0.0F, 1.0F, -1.0F, -1.0F, 0.0F, 0.0F, 1.0F, 1.0F, 1.0F, 1.0F, 1.0F, -1.0F, 1.0F, 0.0F,
};

}  // namespace

// Checks the colour first and the mode second, and throws before a light is returned. Radius and
// angles are taken as given.
ConeLight ConeLight::make(float x, float y, float radius, const std::vector<int>& color,
                          std::string_view mode, float angle, float cone_angle) {
  if (color.size() != 3 && color.size() != 4) {
    throw std::invalid_argument("color must have three or four components");
  }
  for (int c : color) {
    // The range is tested before the narrowing to bytes below, where 256 would wrap to 0. A fourth
    // component must pass this test too, although it is then dropped.
    if (c < 0 || c > 255) throw std::invalid_argument("color components must lie between 0 and 255");
  }
  ConeLight light;
  if (mode == "hard") {
    light.attenuation = CONE_HARD;
  } else if (mode == "soft") {
    light.attenuation = CONE_SOFT;
  } else {
    throw std::invalid_argument("mode must be \"soft\" or \"hard\"");
  }
  light.x = x;
  light.y = y;
  light.radius = radius;
  light.color = {static_cast<std::uint8_t>(color[0]), static_cast<std::uint8_t>(color[1]),
                 static_cast<std::uint8_t>(color[2])};
  light.angle = angle;
  light.cone_angle = cone_angle;
  return light;
}

std::unique_ptr<ConeLightLayer> ConeLightLayer::create(const std::filesystem::path& shader_dir,
                                                       std::string* error) {
  auto program =
      gfx::ShaderProgram::from_files((shader_dir / "lights" / "cone_light_vs.glsl").string(),
                                     (shader_dir / "lights" / "cone_light_fs.glsl").string(), error);
  // Leaves before any GL object is created, so a failed load has nothing to release.
  if (!program) return nullptr;
  std::unique_ptr<ConeLightLayer> layer(new ConeLightLayer());
  layer->program_ = std::move(*program);
  layer->program_.use();
  // The samplers are tied to texture units 2 and 3 once; render must bind the masks to these same
  // units.
  layer->program_.set("room_mask", 2);
  layer->program_.set("wall_mask", 3);

  glGenVertexArrays(1, &layer->vao_);
  glGenBuffers(1, &layer->quad_vbo_);
  glGenBuffers(1, &layer->instance_vbo_);
  glBindVertexArray(layer->vao_);
  glBindBuffer(GL_ARRAY_BUFFER, layer->quad_vbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                        reinterpret_cast<const void*>(2 * sizeof(float)));
  glBindBuffer(GL_ARRAY_BUFFER, layer->instance_vbo_);
  layer->instance_capacity_ = kInitialCapacity;
  // Only reserves storage; the contents are uploaded by render.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kInitialCapacity * kFloatsPerLight * sizeof(float)),
               nullptr, GL_DYNAMIC_DRAW);
  constexpr GLsizei stride = kFloatsPerLight * sizeof(float);
  const auto at = [](int floats) { return reinterpret_cast<const void*>(floats * sizeof(float)); };
  // Location, component count and first float of each attribute. The counts 2 + 1 + 1 + 3 + 2 add
  // up to kFloatsPerLight, and the offsets follow the order in which render packs a light, so a
  // new field means changing all three places and the vertex shader.
  const struct {
    GLuint location;
    GLint size;
    int first;
  } attributes[] = {{2, 2, 0}, {3, 1, 2}, {4, 1, 3}, {5, 3, 4}, {6, 2, 7}};
  for (const auto& a : attributes) {
    glEnableVertexAttribArray(a.location);
    glVertexAttribPointer(a.location, a.size, GL_FLOAT, GL_FALSE, stride, at(a.first));
    // Advances once per light, while attributes 0 and 1 keep the default of once per vertex.
    glVertexAttribDivisor(a.location, 1);
  }
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return layer;
}

// Writes through every stored pointer, so the lights still listed must be alive at this point. The
// GL names are handed to the garbage list instead of being deleted here.
ConeLightLayer::~ConeLightLayer() {
  for (ConeLight* light : lights_) light->layer = nullptr;
  gfx::gl_garbage().push(gfx::GlGarbage::Kind::kVertexArray, vao_);
  gfx::gl_garbage().push(gfx::GlGarbage::Kind::kBuffer, quad_vbo_);
  gfx::gl_garbage().push(gfx::GlGarbage::Kind::kBuffer, instance_vbo_);
}

void ConeLightLayer::add(ConeLight& light) {
  // Only the address is kept: the light must not move or be destroyed while it is listed. Later
  // changes to its fields show in the next render without another call.
  lights_.push_back(&light);
  light.layer = this;
}

void ConeLightLayer::remove(ConeLight& light) {
  const auto it = std::find(lights_.begin(), lights_.end(), &light);
  // Tested first because erasing the end iterator is undefined.
  if (it == lights_.end()) throw std::invalid_argument("light is not in this layer");
  lights_.erase(it);
  light.layer = nullptr;
}

bool ConeLightLayer::contains(const ConeLight& light) const {
  return std::find(lights_.begin(), lights_.end(), &light) != lights_.end();
}

void ConeLightLayer::set_room_mask(const gfx::Texture* texture, glm::vec2 origin, glm::vec2 size,
                                   float tile_size) {
  // The texture is borrowed and read again at each render, so it has to outlive its use here or be
  // replaced by null.
  room_.texture = texture;
  room_.origin = origin;
  room_.size = size;
  room_.tile_size = tile_size > 0.0F ? tile_size : 32.0F;
}

void ConeLightLayer::set_wall_mask(const gfx::Texture* texture) {
  wall_ = texture;
}

namespace {

// Tests the square around the full circle and ignores the direction, so a cone pointing away from
// the view can still count. Edges must overlap, not just touch: with the view's left at 0, a light
// at x = -100 reaches it with radius 150 (50 > 0) but not with radius 100 (0 > 0 fails). A
// negative radius counts as 0.
bool reaches_view(const ConeLight& light, const gfx::ViewRect& view, glm::vec2 offset) {
  const float x = light.x + offset.x, y = light.y + offset.y, r = std::max(0.0F, light.radius);
  return x + r > view.left && x - r < view.right && y + r > view.bottom && y - r < view.top;
}

}  // namespace

std::size_t ConeLightLayer::visible_count(const gfx::Camera2D& camera) const {
  const gfx::ViewRect view = camera.view_rect();
  return static_cast<std::size_t>(std::count_if(lights_.begin(), lights_.end(), [&](const ConeLight* l) {
    // Counts without a shift, so the number can differ from what render returns for a non-zero
    // offset.
    return reaches_view(*l, view, {0.0F, 0.0F});
  }));
}

std::size_t ConeLightLayer::render(const gfx::Camera2D& camera, glm::vec2 offset) {
  if (lights_.empty()) return 0;
  const gfx::ViewRect view = camera.view_rect();
  instances_.clear();
  for (const ConeLight* l : lights_) {
    // The offset matters for culling here, but the packed position stays unshifted because the
    // shader receives the offset as its own uniform.
    if (!reaches_view(*l, view, offset)) continue;
    // Only the direction becomes radians, 90 degrees giving about 1.571; the opening is sent in
    // degrees.
    const float direction = l->angle * 3.14159265358979F / 180.0F;
    instances_.insert(instances_.end(), {l->x, l->y, l->radius, l->attenuation,
                                         static_cast<float>(l->color[0]), static_cast<float>(l->color[1]),
                                         static_cast<float>(l->color[2]), direction, l->cone_angle});
  }
  const std::size_t count = instances_.size() / kFloatsPerLight;
  if (count == 0) return 0;

  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
  if (count > instance_capacity_) {
    // At least doubles, so a slowly growing number of lights seldom reallocates: 11 lights raise a
    // capacity of 10 to 20, while 25 raise it straight to 25. The buffer keeps its name, so the
    // vertex array set up in create stays valid.
    instance_capacity_ = std::max(count, instance_capacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(instance_capacity_ * kFloatsPerLight * sizeof(float)), nullptr,
                 GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instances_.size() * sizeof(float)),
                  instances_.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  program_.use();
  const glm::vec2 centre = camera.position();
  const glm::vec2 size{view.right - view.left, view.top - view.bottom};
  program_.set("cam_center", centre);
  program_.set("view_size", size);
  program_.set("offset", offset);
  program_.set("ambient_brightness", ambient_);
  // A mask that is unset or not valid is switched off through its uniform, and its texture is not
  // bound.
  const bool room = room_.texture != nullptr && room_.texture->valid();
  const bool wall = wall_ != nullptr && wall_->valid();
  program_.set("room_mask_enabled", room ? 1.0F : 0.0F);
  program_.set("wall_mask_enabled", wall ? 1.0F : 0.0F);
  program_.set("room_origin", room_.origin);
  program_.set("room_size", room_.size);
  program_.set("tile_size", room_.tile_size);
  if (room) room_.texture->bind(2);
  if (wall) wall_->bind(3);
  // Makes unit 0 active again after the masks' units, for the drawing that follows.
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  // Four corners from the quad buffer, repeated for each packed light.
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
  glBindVertexArray(0);
  return count;
}

}  // namespace morevanth
