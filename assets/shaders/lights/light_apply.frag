// Program: light apply (lighting component, with fullscreen.vert) — the one
// full-screen pass that turns the finished world picture on the window into the
// lit one. It writes two colours for dual-source blending
// (destination = first + destination * second):
//   second = min(1, ambient + light) * (1 - room darkness) * (1 - tint alpha)
//   first  = tint colour * tint alpha
// which is the world times its light, then the rooms' darkness drawn over it,
// then the biome tint drawn over that, in one pass instead of five.
#version 330 core
in vec2 v_uv;

uniform float ambient;             // 0..1
uniform float use_light;           // 1 when the light buffer holds cones
uniform sampler2D light_buffer;    // half resolution, nearest
uniform float darkness_enabled;    // 1 when the darkness masks exist
uniform sampler2D dark_floor_mask; // one texel per tile
uniform sampler2D dark_wall_mask;
uniform vec2 room_origin;          // world px of texel (0, 0)
uniform vec2 room_size;            // tiles
uniform float tile_size;
uniform vec2 cam_center;           // world px at the window's middle
uniform vec2 view_size;            // world px the window spans
uniform float dark_alpha;          // 0..1
uniform vec4 tint;                 // colour and alpha, 0..1

layout(location = 0, index = 0) out vec4 add_color;
layout(location = 0, index = 1) out vec4 keep_factor;

bool mask_set(sampler2D mask, vec2 world) {
  vec2 tile = floor((world - room_origin) / tile_size);
  if (tile.x < 0.0 || tile.y < 0.0 || tile.x >= room_size.x || tile.y >= room_size.y) return false;
  return texelFetch(mask, ivec2(tile), 0).r > 0.5;
}

// Height of a world point above the bottom edge of its tile.
float height_in_tile(vec2 world) {
  return world.y - room_origin.y - floor((world.y - room_origin.y) / tile_size) * tile_size;
}

void main() {
  vec3 light = vec3(ambient);
  if (use_light > 0.5) light = min(vec3(1.0), light + texture(light_buffer, v_uv).rgb);
  float dark = 0.0;
  if (darkness_enabled > 0.5) {
    vec2 world = cam_center + (v_uv - 0.5) * view_size;
    // The room's floor tiles and the inner-facing wall tiles, whole.
    bool covered = mask_set(dark_floor_mask, world) || mask_set(dark_wall_mask, world);
    // The wall sprites rise above their tile: a band from 32 to 50 px above the
    // wall tile's bottom edge, that is the first 18 px of the tile above.
    if (!covered && height_in_tile(world) < 18.0) {
      covered = mask_set(dark_wall_mask, world - vec2(0.0, tile_size));
    }
    dark = covered ? dark_alpha : 0.0;
  }
  keep_factor = vec4(light * (1.0 - dark) * (1.0 - tint.a), 1.0);
  add_color = vec4(tint.rgb * tint.a, 0.0);
}
