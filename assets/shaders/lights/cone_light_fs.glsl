// Program: cone light (ConeLightLayer, lighting component) — the light one cone
// adds at a world point. The amount is scaled by what the ambient leaves
// (1 - ambient_brightness), so ambient plus light never exceeds full brightness
// and the apply pass may clamp or not alike. Inside a room (room mask on),
// light reaches only the room's tiles; the wall mask marks the row just north
// of the room's south wall, which the wall's outer face covers on screen, so it
// stays unlit too.
#version 330 core
in vec2 v_world;
flat in vec2 v_apex;
flat in float v_radius;
flat in float v_attenuation;
flat in vec3 v_color;
flat in float v_direction;
flat in float v_half_angle;

uniform float ambient_brightness;
uniform float room_mask_enabled;
uniform float wall_mask_enabled;
uniform sampler2D room_mask;
uniform sampler2D wall_mask;
uniform vec2 room_origin;
uniform vec2 room_size;
uniform float tile_size;

out vec4 frag_color;

const float PI = 3.14159265358979;

bool mask_set(sampler2D mask, vec2 world) {
  vec2 tile = floor((world - room_origin) / tile_size);
  if (tile.x < 0.0 || tile.y < 0.0 || tile.x >= room_size.x || tile.y >= room_size.y) return false;
  return texelFetch(mask, ivec2(tile), 0).r > 0.5;
}

void main() {
  vec2 d = v_world - v_apex;
  float dist = length(d);
  if (dist >= v_radius) discard;
  float off_axis = abs(mod(atan(d.y, d.x) - v_direction + PI, 2.0 * PI) - PI);
  float edge;
  if (v_attenuation >= 0.5) {
    edge = off_axis <= v_half_angle ? 1.0 : 0.0;
  } else {
    edge = 1.0 - smoothstep(v_half_angle * 0.7, v_half_angle, off_axis);
  }
  if (edge <= 0.0) discard;
  if (room_mask_enabled > 0.5 && !mask_set(room_mask, v_world)) discard;
  if (wall_mask_enabled > 0.5 && room_mask_enabled > 0.5 && mask_set(wall_mask, v_world)) discard;
  float falloff = 1.0 - smoothstep(0.0, 1.0, dist / v_radius);
  float amount = falloff * edge * clamp(1.0 - ambient_brightness, 0.0, 1.0);
  frag_color = vec4(v_color * amount, 1.0);
}
